// The PNP ramp in process through the model library, no files: a 4 Å by 25 Å pore with -4 e of
// wall charge in 0.1 M KCl, -100 .. +100 mV by 1 mV on 400 intervals (goal: under 30 ms of
// process time), from nothing and from the solution of a previous call.
#include <benchmark/benchmark.h>

#include "pnp_model/pnp_ramp.h"

namespace {

kv::pnp::PnpInputs ramp_inputs() {
  kv::pnp::PnpInputs in;
  in.grid_intervals = 400;
  in.pore_radius_A = 4.0;
  in.pore_length_A = 25.0;
  in.relative_permittivity = 80.0;
  in.temperature_K = 296.15;
  in.cation_internal_M = in.anion_internal_M = 0.1;
  in.cation_external_M = in.anion_external_M = 0.1;
  in.initial_voltage_V = -0.1;
  in.final_voltage_V = 0.1;
  in.voltage_step_V = 0.001;
  in.tolerance = 1e-10;
  in.max_iterations = 200;
  in.wall_charge = {{0.0, -4.0}, {1.0, -4.0}};
  return in;
}

void check(benchmark::State& bench, const kv::pnp::PnpResult& result) {
  bench.counters["voltages"] = static_cast<double>(result.iv.size());
  if (result.iv.size() != 201) bench.SkipWithError("not converged at every voltage");
}

void BM_PnpRampInProcess(benchmark::State& bench) {
  const kv::pnp::PnpInputs inputs = ramp_inputs();
  kv::pnp::PnpResult result;
  for (auto _ : bench) result = kv::pnp::solve_pnp(inputs);
  check(bench, result);
}
BENCHMARK(BM_PnpRampInProcess)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// A fit's next call: the wall charge changed by 1 %, started from the last call's solution.
void BM_PnpRampWarmStart(benchmark::State& bench) {
  const kv::pnp::PnpInputs previous_inputs = ramp_inputs();
  const auto previous = kv::pnp::solve_pnp(previous_inputs);
  kv::pnp::PnpInputs inputs = previous_inputs;
  for (auto& point : inputs.wall_charge) point.charge *= 1.01;
  kv::pnp::PnpResult result;
  for (auto _ : bench) result = kv::pnp::solve_pnp(inputs, &*previous.first_state);
  check(bench, result);
}
BENCHMARK(BM_PnpRampWarmStart)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
