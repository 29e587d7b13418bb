// The PNP ramp as the Run button runs it: the request taken from the state, the lists solved in
// process and the three result files written. A 4 Å by 25 Å pore with -4 e of wall charge in
// 0.1 M KCl, -100 .. +100 mV by 1 mV, 400 intervals. Wall-clock time per ramp.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "runs/output_files.h"
#include "runs/pnp_run.h"
#include "state/model_state.h"

namespace {

std::unique_ptr<kv::ModelState> ramp_state() {
  auto owner = std::make_unique<kv::ModelState>();
  kv::ModelState& state = *owner;
  state.use_paramlist[1] = 1;
  kv::ParamList& list = state.list(1);
  list.grid_intervals = 400;
  list.pore_radius = 4.0;
  list.pore_length = 25.0;
  list.relative_permittivity = 80.0;
  list.temperature_K = 296.15;
  list.ion1_internal_conc = list.ion2_internal_conc = 0.1;
  list.ion1_external_conc = list.ion2_external_conc = 0.1;
  list.initial_voltage = -0.1;
  list.final_voltage = 0.1;
  list.voltage_step = 0.001;
  list.newton_tolerance = 1e-10;
  list.max_newton_iterations = 200;
  list.num_charge_points = 11;
  list.charge_file = "charge";
  list.iv_result_name = "ivfile";
  list.px_result_name = "pxfile";
  list.cx_result_name = "cxfile";
  for (std::size_t i = 0; i <= 10; ++i) state.chargepoints[i] = {static_cast<double>(i) / 10, -4.0};
  return owner;
}

void BM_PnpRunPath(benchmark::State& bench) {
  const auto previous = std::filesystem::current_path();
  const auto dir = std::filesystem::temp_directory_path() / "kv-pnp-run-bench";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  const auto state = ramp_state();
  std::size_t points = 0;
  bool ok = true;
  for (auto _ : bench) {
    const kv::PnpRequest request = kv::pnp_request(*state, true);
    const kv::RunControl control;
    const auto began = std::filesystem::file_time_type::clock::now();
    const kv::PnpRunResult run = kv::run_pnp(request, control);
    ok = ok && kv::write_pnp_outputs(request, run, control, began).is_written;
    points = run.lists.empty() ? 0 : run.lists.front().result.iv.size();
  }
  bench.counters["voltages"] = static_cast<double>(points);
  if (!ok || points != 201) bench.SkipWithError("the run did not give 201 voltages");
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PnpRunPath)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
