// The multi-start bounded least squares on models with known answers: exact recovery, limits,
// repeatability, starts that find different minima, points without a model result, and a stop.
#include "fit/least_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>

#include "test_support.h"

namespace kv {
namespace {

using testing::near_rel;
using Model = std::function<bool(const std::vector<double>&, std::vector<double>&)>;

class FunctionResiduals final : public ResidualFunction {
 public:
  explicit FunctionResiduals(Model model) : model_(std::move(model)) {}
  bool residuals(const std::vector<double>& x, std::vector<double>& out) override {
    return model_(x, out);
  }

 private:
  Model model_;
};

LeastSquaresProblem problem_of(int residual_count, std::vector<double> lower,
                               std::vector<double> upper, std::vector<double> initial,
                               Model model) {
  LeastSquaresProblem problem;
  problem.residual_count = residual_count;
  problem.lower = std::move(lower);
  problem.upper = std::move(upper);
  problem.initial = std::move(initial);
  problem.make_residuals = [model] { return std::make_unique<FunctionResiduals>(model); };
  return problem;
}

// y = A exp(-k t) + c on 20 times, noise-free.
Model exponential_decay(double a, double k, double c) {
  return [=](const std::vector<double>& x, std::vector<double>& out) {
    for (int i = 0; i < 20; ++i) {
      const double t = 0.25 * i;
      out[static_cast<std::size_t>(i)] =
          x[0] * std::exp(-x[1] * t) + x[2] - (a * std::exp(-k * t) + c);
    }
    return true;
  };
}

TEST(LeastSquares, RecoversAnExponentialDecayExactly) {
  const auto problem = problem_of(20, {0.1, 0.01, -5.0}, {10.0, 5.0, 5.0}, {1.0, 1.0, 0.0},
                                  exponential_decay(3.0, 0.7, -0.4));
  const auto result = solve_least_squares(problem, {.starts = 6, .rng_seed = 3});
  EXPECT_EQ(result.end, FitEnd::Converged);
  ASSERT_EQ(result.best.size(), 3u);
  EXPECT_TRUE(near_rel(result.best[0], 3.0, 1e-7));
  EXPECT_TRUE(near_rel(result.best[1], 0.7, 1e-7));
  EXPECT_TRUE(near_rel(result.best[2], -0.4, 1e-7));
  EXPECT_EQ(result.starts, 6);
  EXPECT_EQ(result.starts_finished, 6);
  EXPECT_EQ(result.starts_at_best, 6);
  EXPECT_EQ(result.jacobian.size(), 60u);
  EXPECT_EQ(result.residuals.size(), 20u);
  // d r / d A at t = 1 is exp(-k).
  EXPECT_TRUE(near_rel(result.jacobian[4 * 3 + 0], std::exp(-0.7), 1e-6));
}

TEST(LeastSquares, SameSeedGivesTheSameFit) {
  const auto problem = problem_of(20, {0.1, 0.01, -5.0}, {10.0, 5.0, 5.0}, {9.0, 4.0, 4.0},
                                  exponential_decay(3.0, 0.7, -0.4));
  const LeastSquaresOptions options{.starts = 8, .rng_seed = 42, .threads = 2, .max_iterations = 4};
  const auto first = solve_least_squares(problem, options);
  const auto second = solve_least_squares(problem, options);
  EXPECT_EQ(first.best, second.best);
  EXPECT_EQ(first.start_sums_of_squares, second.start_sums_of_squares);
  EXPECT_EQ(first.end, FitEnd::IterationCap);
}

// A line y = 1 + 2 x whose slope may not pass 1.5: the slope ends on the limit and the intercept
// is the least-squares one for that slope, the mean of y - 1.5 x.
TEST(LeastSquares, KeepsALinearModelInsideItsLimits) {
  const std::vector<double> xs = {0, 1, 2, 3, 4};
  const auto problem = problem_of(5, {-10.0, -10.0}, {10.0, 1.5}, {0.0, 0.0},
                                  [&](const std::vector<double>& x, std::vector<double>& out) {
                                    for (std::size_t i = 0; i < xs.size(); ++i)
                                      out[i] = x[0] + x[1] * xs[i] - (1.0 + 2.0 * xs[i]);
                                    return true;
                                  });
  const auto result = solve_least_squares(problem, {.starts = 3});
  EXPECT_DOUBLE_EQ(result.best[1], 1.5);
  EXPECT_TRUE(near_rel(result.best[0], 2.0, 1e-8));
}

// r = ((x - 1)(x + 2), 0.1 (x - 1)): the global minimum x = 1 and a local one near x = -2.
TEST(LeastSquares, CountsTheStartsThatReachTheBestMinimum) {
  const auto problem = problem_of(2, {-3.0}, {3.0}, {-2.5},
                                  [](const std::vector<double>& x, std::vector<double>& out) {
                                    out[0] = (x[0] - 1.0) * (x[0] + 2.0);
                                    out[1] = 0.1 * (x[0] - 1.0);
                                    return true;
                                  });
  const auto result = solve_least_squares(problem, {.starts = 8, .rng_seed = 5});
  EXPECT_TRUE(near_rel(result.best[0], 1.0, 1e-8));
  EXPECT_GT(result.starts_at_best, 0);
  EXPECT_LT(result.starts_at_best, 8);
  EXPECT_EQ(result.start_sums_of_squares.size(), 8u);
}

// The model has no result where x0 > x1 (like barrier positions out of order): starts drawn
// there move, and steps there are refused. The optimiser learns of that edge only by refusals,
// so it ends near the optimum on the edge, not exactly on it.
TEST(LeastSquares, AvoidsPointsWithoutAModelResult) {
  const auto problem = problem_of(3, {0.0, 0.0}, {1.0, 1.0}, {0.2, 0.9},
                                  [](const std::vector<double>& x, std::vector<double>& out) {
                                    if (x[0] > x[1]) return false;
                                    out = {x[0] - 0.7, x[1] - 0.6, 0.0};
                                    return true;
                                  });
  const auto result = solve_least_squares(problem, {.starts = 8, .rng_seed = 9});
  EXPECT_EQ(result.starts_finished, 8);
  ASSERT_EQ(result.best.size(), 2u);
  EXPECT_LE(result.best[0], result.best[1]);
  EXPECT_NEAR(result.best[0], 0.65, 0.01);  // the constrained optimum x0 = x1 = 0.65
  EXPECT_NEAR(result.best[1], 0.65, 0.01);
}

TEST(LeastSquares, StopKeepsTheBestPointSoFar) {
  RunControl control;
  std::mutex mutex;
  int evaluations = 0;
  double lowest_ss = std::numeric_limits<double>::infinity();
  const auto decay = exponential_decay(3.0, 0.7, -0.4);
  const auto problem = problem_of(20, {0.1, 0.01, -5.0}, {10.0, 5.0, 5.0}, {9.0, 4.0, 4.0},
                                  [&](const std::vector<double>& x, std::vector<double>& out) {
                                    decay(x, out);
                                    double ss = 0;
                                    for (double r : out) ss += r * r;
                                    std::lock_guard lock(mutex);
                                    lowest_ss = std::min(lowest_ss, ss);
                                    if (++evaluations == 40) control.request_stop();
                                    return true;
                                  });
  const auto result =
      solve_least_squares(problem, {.starts = 8, .threads = 2, .control = &control});
  EXPECT_EQ(result.end, FitEnd::StoppedByUser);
  EXPECT_LT(evaluations, 60);
  EXPECT_LT(result.starts_finished, 8);
  ASSERT_EQ(result.best.size(), 3u);
  EXPECT_DOUBLE_EQ(result.sum_of_squares, lowest_ss);
  EXPECT_EQ(result.residuals.size(), 20u);
}

}  // namespace
}  // namespace kv
