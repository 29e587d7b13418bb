// The PNP ramp with 2, 3 and 4 ion species: a 4 Å by 25 Å pore with -4 e of wall charge in
// 0.1 M KCl, with 1 mM CaCl2 and then 1 mM MgCl2 added on both sides, -100 .. +100 mV by 1 mV
// (201 voltages) on 400 intervals. The two-ion solver on the KCl pore is the baseline; goals:
// 3 species within 2x and 4 species within 3x of it. Instructions by callgrind (one ramp):
// two-ion 62 M; species solver with 2 species 89 M, 3 species 151 M (2.4x), 4 species 212 M
// (3.4x). Minimum process time of three repetitions on 2 shared cores under load: two-ion
// 4.9-5.8 ms, 3 species 8.8-11.1 ms (1.8-1.9x), 4 species 18.9 ms (3.3x).
#include <benchmark/benchmark.h>

#include <vector>

#include "pnp_model/pnp_ramp.h"
#include "pnp_model/mixture_ramp.h"

namespace {

kv::pnp::PnpInputs kcl_pore() {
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

std::vector<kv::PoreSpecies> species(int count) {
  const kv::pnp::PnpInputs in = kcl_pore();
  std::vector<kv::PoreSpecies> all = kv::pnp::list_species(in, {});
  if (count >= 3) all.push_back({kv::NameText("Ca2+"), 2, 0.792e-5, 0.001, 0.001});
  if (count >= 4) all.push_back({kv::NameText("Mg2+"), 2, 0.706e-5, 0.001, 0.001});
  const double added_chloride_M = 0.002 * (count - 2);
  all[1].internal_M += added_chloride_M;
  all[1].external_M += added_chloride_M;
  return all;
}

void BM_TwoIonSolver(benchmark::State& bench) {
  const kv::pnp::PnpInputs inputs = kcl_pore();
  kv::pnp::PnpResult result;
  for (auto _ : bench) result = kv::pnp::solve_pnp(inputs);
  if (result.iv.size() != 201) bench.SkipWithError("not converged at every voltage");
}
BENCHMARK(BM_TwoIonSolver)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_SpeciesSolver(benchmark::State& bench) {
  const kv::pnp::PnpInputs inputs = kcl_pore();
  const auto table = species(static_cast<int>(bench.range(0)));
  kv::pnp::SpeciesPnpResult result;
  for (auto _ : bench) result = kv::pnp::solve_species_pnp(inputs, table);
  if (result.iv.size() != 201) bench.SkipWithError("not converged at every voltage");
}
BENCHMARK(BM_SpeciesSolver)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
