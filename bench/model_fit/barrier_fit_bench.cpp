// The barrier fit with all nine variables free, 8 starts on two threads, from a start away from
// the profile that made the curves: on one curve of 41 voltages, and on three curves of 41
// voltages at three external concentrations. Wall-clock and process CPU time.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "model_fit/barrier_fit.h"
#include "state/model_state.h"

namespace {

// Times fit_barrier on synthetic data: barrier_model_current turns a known profile into curves,
// seeded Gaussian noise is added, and the fit starts from a displaced copy of that profile.
// channel_state supplies the true state, so its limits, valences and concentrations are shared by
// data and start. Everything except the fit call stays outside the timed loop, and the fixed
// generator seed gives the same data on every run.
std::unique_ptr<kv::ModelState> channel_state() {
  auto s = std::make_unique<kv::ModelState>();
  s->barrier_ga1 = 8, s->barrier_ga2 = -3, s->barrier_ga3 = 9;
  s->barrier_gb1 = 9, s->barrier_gb2 = -1, s->barrier_gb3 = 10;
  s->barrier_dd2 = 0.25, s->barrier_dd3 = 0.5, s->barrier_dd4 = 0.75;
  s->barrier_valence1 = 1, s->barrier_valence2 = 1;
  // Limit rows count from 1: rows 1 to 6 bound the energies, and both the true values (-3 to 10)
  // and the displaced starts lie inside.
  for (int row = 1; row <= 6; ++row)
    s->fitlimits_barrier[static_cast<std::size_t>(row)] = {-15, 20};
  for (int row = 7; row <= 9; ++row)
    s->fitlimits_barrier[static_cast<std::size_t>(row)] = {0.05, 0.95};
  s->list(1).ion1_external_conc = 0.1;
  s->list(1).ion1_internal_conc = 0.1;
  s->list(1).ion2_external_conc = 0.05;
  s->list(1).ion2_internal_conc = 0.02;
  return s;
}

void BM_BarrierFitAllFree(benchmark::State& bench) {
  const auto truth = channel_state();
  kv::FitPair pair;
  for (int i = 0; i < 41; ++i) pair.curve.voltage_mV.push_back(-100.0 + 5.0 * i);
  pair.curve.current_pA = *kv::barrier_model_current(*truth, 1, pair.curve.voltage_mV);
  std::mt19937 generator(1);
  std::normal_distribution<double> noise(0.0, 0.05);  // pA
  for (double& i : pair.curve.current_pA) i += noise(generator);
  // The other six variables begin at their true values, but they are free too, so the fit may move
  // them.
  auto start = channel_state();
  start->barrier_ga1 = 6, start->barrier_ga2 = -1, start->barrier_ga3 = 7;
  start->barrier_dd3 = 0.4;
  kv::ModelFitSettings settings;
  settings.free.assign(9, true);
  settings.starts = 8;
  settings.threads = 2;
  settings.intervals = kv::IntervalMethod::Linear;  // the fit alone; profiles have their bench
  int evaluations = 0;
  for (auto _ : bench) {
    const auto run = kv::fit_barrier(*start, {pair}, settings, nullptr);
    // Overwritten on each pass, so the counter shows the last fit, not a sum or a mean.
    evaluations = run.report.evaluations;
    benchmark::DoNotOptimize(run.values.data());
  }
  bench.counters["evaluations"] = evaluations;
}
// The fit spreads its starts over threads, so CPU time is taken for the whole process; the main
// thread's alone would miss the workers' share.
BENCHMARK(BM_BarrierFitAllFree)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_BarrierFitAllFreeThreeCurves(benchmark::State& bench) {
  auto truth = channel_state();
  const double external_M[] = {0.03, 0.1, 0.3};
  for (int k = 1; k <= 3; ++k) {
    // Copying list 1 first keeps the other concentrations equal, so the curves differ only in
    // external ion 1 and in noise.
    truth->list(k) = truth->list(1);
    truth->list(k).ion1_external_conc = external_M[k - 1];
  }
  std::vector<kv::FitPair> pairs;
  std::mt19937 generator(1);
  std::normal_distribution<double> noise(0.0, 0.05);  // pA
  for (int k = 1; k <= 3; ++k) {
    kv::FitPair pair;
    // Ties the curve to the list it was computed from; another number would fit it at the wrong
    // concentrations.
    pair.list = k;
    for (int i = 0; i < 41; ++i) pair.curve.voltage_mV.push_back(-100.0 + 5.0 * i);
    pair.curve.current_pA = *kv::barrier_model_current(*truth, k, pair.curve.voltage_mV);
    for (double& i : pair.curve.current_pA) i += noise(generator);
    pairs.push_back(std::move(pair));
  }
  // Copied from truth after its lists are filled, because channel_state sets concentrations in
  // list 1 only.
  auto start = std::make_unique<kv::ModelState>(*truth);
  start->barrier_ga1 = 6, start->barrier_ga2 = -1, start->barrier_ga3 = 7;
  start->barrier_dd3 = 0.4;
  kv::ModelFitSettings settings;
  settings.free.assign(9, true);
  settings.starts = 8;
  settings.threads = 2;
  settings.intervals = kv::IntervalMethod::Linear;  // the fit alone; profiles have their bench
  int evaluations = 0;
  for (auto _ : bench) {
    const auto run = kv::fit_barrier(*start, pairs, settings, nullptr);
    evaluations = run.report.evaluations;
    benchmark::DoNotOptimize(run.values.data());
  }
  bench.counters["evaluations"] = evaluations;
}
BENCHMARK(BM_BarrierFitAllFreeThreeCurves)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
