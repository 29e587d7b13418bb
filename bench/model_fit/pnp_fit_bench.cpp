// The PNP fit on one synthetic curve of 21 voltages (-100 .. +100 mV) with 1 % noise, on a grid
// of 400 intervals, 8 starts on 2 threads: three variables free (baseline, radius, step height;
// goal 0.3 s) and all eight free (goal 2 s). Wall-clock and process CPU time; the counters give
// the model evaluations, the starts that reached the best point, and its sum of squares.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "model_fit/pnp_fit.h"

namespace kv {
namespace {

// A 4 Å by 25 Å pore, -0.5 e baseline and a -1 e step over 0.3 .. 0.6 of the pore, 0.1 M KCl
// outside and 0.02 M inside.
std::unique_ptr<ModelState> pore_state() {
  auto s = std::make_unique<ModelState>();
  ParamList& l = s->list(1);
  l.grid_intervals = 400;
  l.pore_radius = 4.0;
  l.pore_length = 25.0;
  l.relative_permittivity = 80.0;
  l.temperature_K = 296.15;
  l.newton_tolerance = 1e-10;
  l.max_newton_iterations = 200;
  l.num_charge_points = 101;
  l.ion1_external_conc = l.ion2_external_conc = 0.1;
  l.ion1_internal_conc = l.ion2_internal_conc = 0.02;
  s->use_paramlist[1] = 1;
  s->step_baseline = -0.5;
  s->step_startx1 = 0.3;
  s->step_endx1 = 0.6;
  s->step_height1 = -1.0;
  const std::array<std::array<double, 2>, 8> limits{
      {{-3, 3}, {2, 8}, {0, 1}, {0, 1}, {-3, 3}, {0, 1}, {0, 1}, {-3, 3}}};
  for (std::size_t row = 1; row <= 8; ++row) s->fitlimits_pnp[row] = limits[row - 1];
  return s;
}

std::vector<FitPair> noisy_curve(const ModelState& s) {
  std::vector<double> voltage_mV;
  for (int i = 0; i <= 20; ++i) voltage_mV.push_back(-100.0 + 10.0 * i);
  std::vector<double> current_pA = *pnp_model_current(s, 1, voltage_mV);
  double largest_pA = 0.0;
  for (double i : current_pA) largest_pA = std::max(largest_pA, std::abs(i));
  std::mt19937 engine(7);
  std::normal_distribution<double> normal;
  for (double& i : current_pA) i += 0.01 * largest_pA * normal(engine);
  return {FitPair{{"synthetic", voltage_mV, current_pA, {}}, 1}};
}

void run_fit(benchmark::State& bench, std::vector<bool> free) {
  auto s = pore_state();
  const std::vector<FitPair> pairs = noisy_curve(*s);
  // The fit starts away from the truth.
  s->step_baseline = -0.2;
  s->list(1).pore_radius = 5.0;
  s->step_height1 = -0.5;
  ModelFitSettings settings;
  settings.free = std::move(free);
  settings.intervals = IntervalMethod::Linear;  // the fit alone; profiles have their bench
  ModelFitRun run;
  for (auto _ : bench) run = fit_pnp(*s, pairs, settings, nullptr);
  bench.counters["evaluations"] = run.report.evaluations;
  bench.counters["starts_at_best"] = run.report.starts_at_best;
  bench.counters["sum_of_squares"] = run.report.statistics.sum_of_squares;
  if (run.report.end == FitEnd::Failed) bench.SkipWithError("the fit failed");
}

void BM_PnpFitThreeFree(benchmark::State& bench) {
  run_fit(bench, {true, true, false, false, true, false, false, false});
}
BENCHMARK(BM_PnpFitThreeFree)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(3);

void BM_PnpFitAllFree(benchmark::State& bench) { run_fit(bench, std::vector<bool>(8, true)); }
BENCHMARK(BM_PnpFitAllFree)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
}  // namespace kv
