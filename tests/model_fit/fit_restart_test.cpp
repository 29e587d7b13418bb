// A fit whose starts all end in a false minimum: profiling meets the lower sum of squares, the
// fit goes on from there, and the report gives the best point found and says how it got there.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fit/fit_statistics.h"
#include "model_fit/fit_finish.h"
#include "test_support.h"

namespace kv::fit_restart {
namespace {

using testing::near_rel;

// y = c cos(a x) at 60 points of x in [0, 6]; generated at a = 2, c = 1 without noise but for a
// small alternating offset, so that the best fit has a sum of squares above 0 and the profile
// threshold a width. The sum of squares over a has local minima near every alias of 2.
constexpr double kTrueA = 2.0, kTrueC = 1.0;

std::vector<double> xs() {
  std::vector<double> x;
  for (int i = 0; i < 60; ++i) x.push_back(0.1 * i);
  return x;
}

class Cosine final : public ResidualFunction {
 public:
  bool residuals(const std::vector<double>& b, std::vector<double>& out) override {
    const auto x = xs();
    for (std::size_t i = 0; i < x.size(); ++i)
      out[i] = b[1] * std::cos(b[0] * x[i]) -
               (kTrueC * std::cos(kTrueA * x[i]) + (i % 2 ? 0.01 : -0.01));
    return true;
  }
};

double sum_of_squares_at(double a, double c) {
  std::vector<double> r(60);
  Cosine().residuals({a, c}, r);
  double ss = 0.0;
  for (double v : r) ss += v * v;
  return ss;
}

TEST(FitRestart, GoesOnFromTheLowerPointProfilingMet) {
  LeastSquaresProblem problem;
  problem.residual_count = 60;
  problem.lower = {0.5, -3.0};
  problem.upper = {3.5, 3.0};
  problem.initial = {1.2, 0.3};
  problem.make_residuals = [] { return std::make_unique<Cosine>(); };
  ModelFitSettings settings;
  settings.starts = 1;
  settings.threads = 1;
  settings.free = {true, true};
  CurveWeights weights;
  weights.weights.assign(60, 1.0);
  weights.curve_of_point.assign(60, 0);
  weights.weighted_scale = 1.0;
  // The single start alone: a false minimum, far above the true one.
  const LeastSquaresResult alone = solve_least_squares(problem, {.starts = 1, .threads = 1});
  ASSERT_EQ(alone.best.size(), 2u);
  ASSERT_GT(alone.sum_of_squares, 10.0 * sum_of_squares_at(kTrueA, kTrueC));

  const ModelFitRun run =
      solve_and_finish_model_fit(problem, settings, weights, nullptr, [](const LeastSquaresResult& s) {
        ModelFitRun built;
        built.report.end = s.end;
        built.report.starts = s.starts;
        built.report.starts_finished = s.starts_finished;
        const auto statistics = compute_fit_statistics(s.residuals, s.jacobian, s.best);
        built.report.statistics = statistics.statistics;
        for (std::size_t j = 0; j < s.best.size(); ++j) {
          FitParameterReport p;
          p.name = j == 0 ? "a" : "c";
          p.value = s.best[j];
          p.low_limit = j == 0 ? 0.5 : -3.0;
          p.high_limit = j == 0 ? 3.5 : 3.0;
          p.standard_error = statistics.parameters[j].standard_error;
          p.ci95 = statistics.parameters[j].ci95;
          built.report.parameters.push_back(p);
        }
        built.values = s.best;
        return built;
      });
  const FitReport& r = run.report;
  EXPECT_GE(r.restarts, 1);
  EXPECT_LE(r.restarts, kMaxFitRestarts);
  EXPECT_EQ(r.end, FitEnd::Converged) << outcome_summary(r);
  // The best point: the true one within 1e-3, its sum of squares that of the offset alone.
  EXPECT_NEAR(run.values[0], kTrueA, 1e-3);
  EXPECT_NEAR(run.values[1], kTrueC, 1e-3);
  EXPECT_TRUE(near_rel(r.statistics.sum_of_squares, sum_of_squares_at(kTrueA, kTrueC), 1e-2));
  EXPECT_NE(outcome_summary(r).find("went on from a lower sum of squares"), std::string::npos)
      << outcome_summary(r);
}

}  // namespace
}  // namespace kv::fit_restart
