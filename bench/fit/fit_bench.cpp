// External-block Woodhull fits on 500 measured points, from seeds off by a factor of 3: one
// start, reporting the minimiser's evaluation count (numeval) and the objective evaluations
// made, and eight starts with the report of the best vertex.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "model_fit/woodhull_fit.h"

namespace kv {
namespace {

constexpr int kPoints = 500;

// External block with Kd(0) = 1e-4 M, z delta = 0.8 and 1e-4 M blocker, on an ohmic current
// reversing at -30 mV, over -100 .. +99.6 mV.
void load_external_block(ModelState& s) {
  constexpr double kF = 96485.0, kR = 8.315;  // C/mol, J/(mol K)
  s.RAWDATATYPE = RAW_WOOD;
  s.RAWDATAIV = 1;
  s.num_data_points = kPoints;
  for (int i = 0; i < kPoints; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const double v_mV = -100.0 + 0.4 * i;
    const double current_pA = 2.0 * (v_mV + 30.0);
    // Woodhull: f = 1 / (1 + [B]o / (Kd(0) exp(z delta F V / RT))).
    const double kd = 1e-4 * std::exp(0.8 * kF * v_mV / (1000.0 * kR * s.temperature));
    s.data_voltage[at] = static_cast<float>(v_mV);
    s.data_current[at] = static_cast<float>(current_pA);
    s.data_blocked_current[at] = static_cast<float>(current_pA / (1.0 + 1e-4 / kd));
  }
}

// Counts the objective evaluations of a fit.
class CountingProblem final : public FitProblem {
 public:
  explicit CountingProblem(FitProblem& fit) : fit_(fit) {}
  void exp_seeds() override { fit_.exp_seeds(); }
  void sumofsquares(int k) override {
    ++evaluations;
    fit_.sumofsquares(k);
  }
  long evaluations = 0;

 private:
  FitProblem& fit_;
};

void BM_ExternalBlockFit500Points(benchmark::State& bench) {
  auto s = std::make_unique<ModelState>();
  s->woodhull_internal_external = EXTERNAL_BLOCK;
  s->woodhull_external_conc = 1e-4;
  s->woodhull_vrev = -30.0;
  s->use_paramlist[1] = 1;
  s->kdzero = 3e-4;
  s->woodhull_z = 3.0;
  s->woodhull_delta = 0.8;
  s->woodhull_kdzero_min = 1e-7;
  s->woodhull_kdzero_max = 1e-2;
  s->woodhull_zdelta_max = 3.0;
  s->woodhull_scale_min = 0.1;
  s->woodhull_scale_max = 10.0;
  s->FITLIMITS = 1;
  load_external_block(*s);
  load_woodhull_fit_points(*s);
  WoodhullFitProblem woodhull(*s, woodhull_seeds(*s), nullptr);
  CountingProblem problem(woodhull);
  std::uint32_t rng_seed = 1;
  double numeval = 0.0;
  int converged = 0;
  for (auto _ : bench) {
    init_seeds(*s, rng_seed++);
    firstvertex(*s, problem);
    converged += simplex(*s, problem, {}, nullptr).result == FitEnd::Converged ? 1 : 0;
    numeval += s->numeval;
  }
  bench.counters["numeval"] = benchmark::Counter(numeval, benchmark::Counter::kAvgIterations);
  bench.counters["objective_calls"] = benchmark::Counter(static_cast<double>(problem.evaluations),
                                                         benchmark::Counter::kAvgIterations);
  bench.counters["converged"] = benchmark::Counter(converged, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ExternalBlockFit500Points)->Unit(benchmark::kMillisecond);

// The same fit from 8 starts, the first from the seeds and seven scattered inside the limits,
// with the report of the best vertex (its Jacobian by differences) included.
void BM_ExternalBlockFit500PointsEightStarts(benchmark::State& bench) {
  auto s = std::make_unique<ModelState>();
  s->woodhull_internal_external = EXTERNAL_BLOCK;
  s->woodhull_external_conc = 1e-4;
  s->woodhull_vrev = -30.0;
  s->use_paramlist[1] = 1;
  s->kdzero = 3e-4;
  s->woodhull_z = 3.0;
  s->woodhull_delta = 0.8;
  s->woodhull_kdzero_min = 1e-7;
  s->woodhull_kdzero_max = 1e-2;
  s->woodhull_zdelta_max = 3.0;
  s->woodhull_scale_min = 0.1;
  s->woodhull_scale_max = 10.0;
  s->FITLIMITS = 1;
  load_external_block(*s);
  load_woodhull_fit_points(*s);
  WoodhullFitSettings settings;
  settings.seeds = woodhull_seeds(*s);
  settings.starts = 8;
  std::uint32_t rng_seed = 1;
  double curves = 0.0;
  double starts_at_best = 0.0;
  for (auto _ : bench) {
    settings.rng_seed = rng_seed++;
    const WoodhullFitRun fit = fit_woodhull(*s, settings, nullptr);
    curves += fit.report.evaluations;
    starts_at_best += fit.report.starts_at_best;
  }
  bench.counters["model_curves"] = benchmark::Counter(curves, benchmark::Counter::kAvgIterations);
  bench.counters["starts_at_best"] =
      benchmark::Counter(starts_at_best, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ExternalBlockFit500PointsEightStarts)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
