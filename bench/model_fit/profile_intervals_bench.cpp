// Profile-likelihood intervals against linear ones. Barrier: three variables free (outer barrier,
// well, well position) on three curves of 21 voltages at 30, 100 and 300 mM, 1 % noise, 8 starts
// on 2 threads (goal: the profiled fit within 1 s). PNP: baseline and radius free on two curves
// (100 and 20 mM inside), 1 % noise (goal: within 10 s). Wall-clock time; the counters give the
// model evaluations.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "model_fit/barrier_fit.h"
#include "model_fit/pnp_fit.h"

namespace kv {
namespace {

// Runs the same fit twice for each of two models, changing only the interval method, so the
// difference between paired timings is the cost of the profiles. barrier and pnp each compute
// curves from a true state, add noise from a fixed seed, move the free variables away from the
// truth and then time the fit alone. Both methods therefore see identical data and the same start.
std::unique_ptr<ModelState> channel_state() {
  auto s = std::make_unique<ModelState>();
  s->barrier_ga1 = 8, s->barrier_ga2 = -3, s->barrier_ga3 = 9;
  s->barrier_gb1 = 9, s->barrier_gb2 = -1, s->barrier_gb3 = 9;
  s->barrier_dd2 = 0.25, s->barrier_dd3 = 0.5, s->barrier_dd4 = 0.75;
  s->barrier_valence1 = 1, s->barrier_valence2 = 1;
  s->barrier_num_channels = 1;
  for (int row = 1; row <= 6; ++row)
    s->fitlimits_barrier[static_cast<std::size_t>(row)] = {-15, 20};
  for (int row = 7; row <= 9; ++row)
    s->fitlimits_barrier[static_cast<std::size_t>(row)] = {0.05, 0.95};
  // External ion 1 lies below, at and above the internal 0.1 M.
  const double external_M[] = {0.03, 0.1, 0.3};
  for (int k = 1; k <= 3; ++k) {
    s->list(k).ion1_external_conc = external_M[k - 1];
    s->list(k).ion1_internal_conc = 0.1;
  }
  return s;
}

void barrier(benchmark::State& bench, IntervalMethod intervals) {
  const auto truth = channel_state();
  std::vector<FitPair> pairs;
  std::mt19937 generator(1);
  std::normal_distribution<double> noise(0.0, 1.0);
  for (int k = 1; k <= 3; ++k) {
    FitPair pair;
    pair.list = k;
    for (int i = 0; i <= 20; ++i) pair.curve.voltage_mV.push_back(-100.0 + 10.0 * i);
    pair.curve.current_pA = *barrier_model_current(*truth, k, pair.curve.voltage_mV);
    pairs.push_back(std::move(pair));
  }
  // One maximum is taken over all three curves before any noise is added, so they share one
  // absolute noise level: a largest current of 10 pA would give a deviation of 0.1 pA everywhere,
  // relatively more on the smaller curves.
  double largest = 0;
  for (const auto& pair : pairs)
    for (double i : pair.curve.current_pA) largest = std::max(largest, std::abs(i));
  for (auto& pair : pairs)
    for (double& i : pair.curve.current_pA) i += 0.01 * largest * noise(generator);
  auto start = channel_state();
  // The three values moved here are exactly the ones freed below. A moved variable left fixed
  // would hold the fit at a wrong value.
  start->barrier_ga1 = 6, start->barrier_ga2 = -1, start->barrier_dd3 = 0.4;
  ModelFitSettings settings;
  settings.free.assign(9, false);
  // Flags count from 0 while limit rows count from 1, so flag 7 is row 8, barrier_dd3.
  settings.free[0] = settings.free[1] = settings.free[7] = true;
  settings.intervals = intervals;
  ModelFitRun run;
  for (auto _ : bench) run = fit_barrier(*start, pairs, settings, nullptr);
  bench.counters["evaluations"] = run.report.evaluations;
}

void BM_BarrierLinear(benchmark::State& bench) { barrier(bench, IntervalMethod::Linear); }
void BM_BarrierProfile(benchmark::State& bench) { barrier(bench, IntervalMethod::Profile); }
BENCHMARK(BM_BarrierLinear)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarrierProfile)->UseRealTime()->Unit(benchmark::kMillisecond);

std::unique_ptr<ModelState> pore_state() {
  auto s = std::make_unique<ModelState>();
  for (int k = 1; k <= 2; ++k) {
    ParamList& l = s->list(k);
    l.grid_intervals = 400;
    l.pore_radius = 4.0;
    l.pore_length = 25.0;
    l.relative_permittivity = 80.0;
    l.temperature_K = 296.15;
    l.newton_tolerance = 1e-10;
    l.max_newton_iterations = 200;
    l.num_charge_points = 101;
    l.ion1_external_conc = l.ion2_external_conc = 0.1;
    // The comparison is evaluated before the assignments, so both ions get 0.02 M in list 1 and
    // 0.1 M in list 2. The lists are otherwise the same pore.
    l.ion1_internal_conc = l.ion2_internal_conc = k == 1 ? 0.02 : 0.1;
    s->use_paramlist[static_cast<std::size_t>(k)] = 1;
  }
  s->step_baseline = -0.5;
  s->step_startx1 = 0.3;
  s->step_endx1 = 0.6;
  s->step_height1 = -1.0;
  const std::array<std::array<double, 2>, 8> limits{
      {{-3, 3}, {2, 8}, {0, 1}, {0, 1}, {-3, 3}, {0, 1}, {0, 1}, {-3, 3}}};
  // The table starts at 0 and the limit rows at 1, so row 2 takes {2, 8}, which brackets both the
  // true radius of 4 and the start of 5.
  for (std::size_t row = 1; row <= 8; ++row) s->fitlimits_pnp[row] = limits[row - 1];
  return s;
}

void pnp(benchmark::State& bench, IntervalMethod intervals) {
  auto s = pore_state();
  std::vector<FitPair> pairs;
  std::mt19937 engine(7);
  std::normal_distribution<double> normal;
  for (int k = 1; k <= 2; ++k) {
    std::vector<double> voltage_mV;
    for (int i = 0; i <= 20; ++i) voltage_mV.push_back(-100.0 + 10.0 * i);
    std::vector<double> current_pA = *pnp_model_current(*s, k, voltage_mV);
    // Unlike in barrier, the noise is scaled to each curve's own largest current, found before the
    // noise is added.
    double largest_pA = 0.0;
    for (double i : current_pA) largest_pA = std::max(largest_pA, std::abs(i));
    for (double& i : current_pA) i += 0.01 * largest_pA * normal(engine);
    pairs.push_back(FitPair{{"synthetic", voltage_mV, current_pA, {}}, k});
  }
  // The state that made the curves now becomes the start, so these changes must come after the
  // loop above; made earlier, they would alter the data instead.
  s->step_baseline = -0.2;
  s->list(1).pore_radius = 5.0;
  ModelFitSettings settings;
  // Same order as the limit rows: baseline first, then radius. The step's edges and height stay at
  // their true values.
  settings.free = {true, true, false, false, false, false, false, false};
  settings.intervals = intervals;
  ModelFitRun run;
  for (auto _ : bench) run = fit_pnp(*s, pairs, settings, nullptr);
  bench.counters["evaluations"] = run.report.evaluations;
  // Checked once after the loop, so it judges the last fit; a failed one is reported as an error
  // instead of a timing.
  if (run.report.end == FitEnd::Failed) bench.SkipWithError("the fit failed");
}

void BM_PnpLinear(benchmark::State& bench) { pnp(bench, IntervalMethod::Linear); }
void BM_PnpProfile(benchmark::State& bench) { pnp(bench, IntervalMethod::Profile); }
// The iteration count is fixed at one, so the evaluations counter describes the very fit that was
// timed.
BENCHMARK(BM_PnpLinear)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_PnpProfile)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace kv
