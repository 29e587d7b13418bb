// The minimiser on simple objectives: its generator, first simplex, moves, probes, penalty,
// convergence test, cap and the ways a run ends.
#include "fit/simplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <vector>

#include "test_support.h"

namespace kv {
namespace {

// An objective of the free parameters 1..nvar, with seeds, limits and steps of its own.
struct FunctionProblem final : FitProblem {
  ModelState& s;
  std::vector<double> seeds, low, high;
  std::vector<float> steps;
  std::function<double(const std::vector<double>&)> f;
  int evaluations = 0;

  FunctionProblem(ModelState& state, std::vector<double> seed_values, double limit_low,
                  double limit_high, std::function<double(const std::vector<double>&)> objective)
      : s(state),
        seeds(std::move(seed_values)),
        low(seeds.size(), limit_low),
        high(seeds.size(), limit_high),
        steps(seeds.size(), 2.0f),
        f(std::move(objective)) {}

  void exp_seeds() override {
    s.nvar = static_cast<int>(seeds.size());
    for (int j = 1; j <= s.nvar; ++j) {
      const auto i = static_cast<std::size_t>(j - 1);
      s.vertex[static_cast<std::size_t>(j)][0] = seeds[i];
      s.hiloparameter[static_cast<std::size_t>(j)] = {low[i], high[i]};
      s.step[static_cast<std::size_t>(j)] = steps[i];
    }
    s.ndim = s.nvar + 1;
  }
  std::vector<double> column(int k) const {
    std::vector<double> p;
    for (int j = 1; j <= s.nvar; ++j) {
      p.push_back(s.vertex[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)]);
    }
    return p;
  }
  void sumofsquares(int k) override {
    ++evaluations;
    s.vertex[0][static_cast<std::size_t>(k)] = apply_limit_penalty(s, k, f(column(k)));
  }
};

// Sum of squares with its minimum 0 at (2, 0.5, 7).
double bowl(const std::vector<double>& p) {
  const double target[] = {2.0, 0.5, 7.0};
  double sum = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) sum += (p[i] - target[i]) * (p[i] - target[i]);
  return sum;
}

// Counts the progress reports of a run and asks for a stop at the report given (0: never).
struct Watcher {
  int reports = 0;
  int stop_at = 0;
  RunControl control{[this](const RunProgress&) {
    if (++reports == stop_at) control.request_stop();
  }};
};

SimplexRun run(ModelState& s, FitProblem& problem, Watcher* watcher = nullptr,
               SimplexOptions options = {}) {
  init_seeds(s, 7);
  firstvertex(s, problem);
  return simplex(s, problem, options, watcher ? &watcher->control : nullptr);
}

TEST(Generator, ThreeZeroSeedsAreDrawnAgain) {
  auto s = testing::fresh_state();
  std::deque<std::uint32_t> draws = {100, 200, 300, 0, 0, 0, 401, 500, 600};
  seed_generator(*s, [&draws] {
    const std::uint32_t next = draws.front();
    draws.pop_front();
    return next;
  });
  EXPECT_EQ(s->seed1, 1.0f);
  EXPECT_EQ(s->seed2, 0.0f);
  EXPECT_EQ(s->seed3, 0.0f);
  EXPECT_TRUE(draws.empty());
  // One non-zero component is enough for deviates strictly inside (0, 1).
  for (int i = 0; i < 1000; ++i) {
    const double r = strandom(*s);
    ASSERT_GT(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
}

TEST(Generator, WichmannHillSequenceIsRepeatableAndUniform) {
  auto a = testing::fresh_state();
  auto b = testing::fresh_state();
  init_seeds(*a, 12345);
  init_seeds(*b, 12345);
  EXPECT_FALSE(a->seed1 == 0.0f && a->seed2 == 0.0f && a->seed3 == 0.0f);
  EXPECT_LT(a->seed1, 100.0f);

  // AS 183 by hand from seeds 1, 2, 3: the first deviate is 171/30269 + 344/30307 + 510/30323.
  a->seed1 = 1.0f;
  a->seed2 = 2.0f;
  a->seed3 = 3.0f;
  EXPECT_NEAR(strandom(*a), 171.0 / 30269 + 344.0 / 30307 + 510.0 / 30323, 1e-15);

  double sum = 0.0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const double r = strandom(*b);
    ASSERT_GT(r, 0.0);
    ASSERT_LT(r, 1.0);
    sum += r;
  }
  // The mean of n uniform deviates has standard deviation 1/sqrt(12 n) = 0.002.
  EXPECT_NEAR(sum / n, 0.5, 0.01);
}

TEST(LimitPenalty, FactorThousandUpToOneThenOnePlusHundredTimesTheExcess) {
  auto s = testing::fresh_state();
  s->nvar = 2;
  s->hiloparameter[1] = {0.0, 10.0};
  s->hiloparameter[2] = {-1.0, 1.0};
  struct Case {
    double p1, p2;
    double factor;
  };
  const Case cases[] = {
      {5.0, 0.0, 1.0},                                 // inside
      {10.0, -1.0, 1.0},                               // exactly at the limits
      {10.5, 0.0, 1000.0},                             // 0.5 above
      {-1.0, 0.0, 1000.0},                             // 1 below: still the flat factor
      {12.0, 0.0, 201.0},                              // 2 above: 1 + 100 * 2
      {11.0 + 1e-9, 0.0, 1.0 + 100.0 * (1.0 + 1e-9)},  // just beyond 1 costs less than 1
      {10.5, 3.0, 1000.0 * 201.0},                     // penalties compound
  };
  for (const Case& c : cases) {
    s->vertex[1][0] = c.p1;
    s->vertex[2][0] = c.p2;
    EXPECT_TRUE(testing::near_rel(apply_limit_penalty(*s, 0, 2.0), 2.0 * c.factor, 1e-12))
        << c.p1 << ", " << c.p2;
    EXPECT_EQ(apply_limit_penalty(*s, 0, 0.0), 0.0);
  }
  s->FITLIMITS = 0;
  s->vertex[1][0] = 50.0;
  EXPECT_EQ(apply_limit_penalty(*s, 0, 2.0), 2.0);
}

TEST(FirstVertex, SeedOutsideLimitsStartsAtMidpointAndEveryVertexStaysInside) {
  auto s = testing::fresh_state();
  FunctionProblem problem(*s, {50.0, 0.3, 0.0}, 0.0, 10.0, bowl);
  problem.low[1] = 0.2;
  problem.high[1] = 0.4;
  init_seeds(*s, 3);
  firstvertex(*s, problem);
  EXPECT_EQ(s->ndim, 4);
  EXPECT_DOUBLE_EQ(s->vertex[1][0], 5.0);  // midpoint of 0 .. 10
  EXPECT_DOUBLE_EQ(s->vertex[2][0], 0.3);
  for (int k = 0; k < s->ndim; ++k) {
    const auto col = static_cast<std::size_t>(k);
    EXPECT_GE(s->vertex[1][col], 0.0);
    EXPECT_LE(s->vertex[1][col], 10.0);
    EXPECT_GE(s->vertex[2][col], 0.2);
    EXPECT_LE(s->vertex[2][col], 0.4);
    EXPECT_EQ(s->vertex[3][col], 0.0) << "a seed of 0 stays 0 in every vertex";
    EXPECT_DOUBLE_EQ(s->vertex[0][col], bowl(problem.column(k)));
  }
  EXPECT_EQ(problem.evaluations, 4);
}

TEST(Moves, RejectedTrialChangesNothingAndAcceptedTrialKeepsTheSums) {
  auto s = testing::fresh_state();
  FunctionProblem problem(*s, {0.0, 0.0}, -100.0, 100.0, bowl);
  problem.exp_seeds();
  const double start[3][2] = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}};
  for (std::size_t k = 0; k < 3; ++k) {
    s->vertex[1][k] = start[k][0];
    s->vertex[2][k] = start[k][1];
    problem.sumofsquares(static_cast<int>(k));
  }
  s->vertex[1][3] = 1.0;  // sums column
  s->vertex[2][3] = 1.0;
  s->numeval = 1;
  const auto before = s->vertex;

  // Vertex 1 is the best: its reflection (-1, 1) through the centroid (0, 0.5) is worse.
  refcon(*s, problem, 1, -1.0f);
  EXPECT_EQ(s->vertex[1][4], -1.0);
  EXPECT_EQ(s->vertex[2][4], 1.0);
  for (std::size_t j = 0; j <= 2; ++j) {
    for (std::size_t k = 0; k <= 3; ++k) EXPECT_EQ(s->vertex[j][k], before[j][k]) << j << k;
  }
  EXPECT_EQ(s->numeval, 1);

  // Vertex 0 reflected through (0.5, 0.5) lands on (1, 1), closer to the minimum (2, 0.5).
  refcon(*s, problem, 0, -1.0f);
  EXPECT_EQ(s->vertex[1][0], 1.0);
  EXPECT_EQ(s->vertex[2][0], 1.0);
  EXPECT_EQ(s->vertex[0][0], bowl({1.0, 1.0}));
  EXPECT_EQ(s->numeval, 2);
  EXPECT_EQ(s->vertex[1][3], 2.0);
  EXPECT_EQ(s->vertex[2][3], 2.0);
}

TEST(Moves, ProbeKeepsAMoveWithAnEqualSumOfSquaresAndUndoesAWorseOne) {
  auto s = testing::fresh_state();
  // Flat in parameter 1, a bowl in parameter 2 with its minimum at 0.
  FunctionProblem problem(*s, {0.0, 0.0}, -100.0, 100.0,
                          [](const std::vector<double>& p) { return p[1] * p[1]; });
  problem.exp_seeds();  // steps 2
  s->vertex[1][0] = 1.0;
  s->vertex[2][0] = 0.0;
  s->vertex[1][3] = 1.0;
  s->vertex[2][3] = 0.0;
  problem.sumofsquares(0);
  localsearch(*s, problem, 0, 1, 0.5f);  // step * s^2 = 0.5
  EXPECT_DOUBLE_EQ(s->vertex[1][0], 1.5);
  EXPECT_DOUBLE_EQ(s->vertex[1][3], 1.5);
  localsearch(*s, problem, 0, 2, 0.5f);
  EXPECT_DOUBLE_EQ(s->vertex[2][0], 0.0);
  EXPECT_DOUBLE_EQ(s->vertex[0][0], 0.0);
  EXPECT_DOUBLE_EQ(s->vertex[2][3], 0.0);
  EXPECT_EQ(problem.evaluations, 1 + 1 + 2);
}

TEST(Simplex, FindsTheMinimumOfABowlAndReportsConvergence) {
  auto s = testing::fresh_state();
  Watcher watcher;
  s->fractolerance = 1e-10;
  FunctionProblem problem(*s, {1.0, 1.0, 1.0}, -20.0, 20.0, bowl);
  const SimplexRun result = run(*s, problem, &watcher);
  EXPECT_EQ(result.result, FitEnd::Converged);
  EXPECT_EQ(s->CONVERGE, 1);
  const auto best = problem.column(result.best_column);
  // Sum of squares below 1e-10 puts every parameter within 1e-5 of the minimum.
  EXPECT_NEAR(best[0], 2.0, 1e-4);
  EXPECT_NEAR(best[1], 0.5, 1e-4);
  EXPECT_NEAR(best[2], 7.0, 1e-4);
  EXPECT_EQ(result.evaluations, s->numeval);
  EXPECT_DOUBLE_EQ(result.sum_of_squares,
                   s->vertex[0][static_cast<std::size_t>(result.best_column)]);
  EXPECT_LT(s->numeval, s->numiterations);
  EXPECT_TRUE(result.messages.empty());
  EXPECT_GT(watcher.reports, 2);
}

TEST(Simplex, EndingsOfARun) {
  struct Case {
    const char* name;
    bool is_flat;  // every sum of squares 0, as with no fit points
    int numiterations;
    bool stop_at_convergence;
    FitEnd expected;
    std::string console;
  };
  const Case cases[] = {
      {"no fit points converge at once", true, 2300, false, FitEnd::Converged, ""},
      {"cap below 1", false, 0, false, FitEnd::IterationCap, ""},
      {"cap passed", false, 5, false, FitEnd::IterationCap, ""},
      {"stop at convergence", true, 2300, true, FitEnd::IterationCap, "stopswitch set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = testing::fresh_state();
    Watcher watcher;
    s->numiterations = c.numiterations;
    SimplexOptions options;
    options.stop_at_convergence = c.stop_at_convergence;
    FunctionProblem problem(*s, {1.0, 1.0}, -20.0, 20.0,
                            c.is_flat ? std::function<double(const std::vector<double>&)>(
                                            [](const std::vector<double>&) { return 0.0; })
                                      : bowl);
    const SimplexRun result = run(*s, problem, &watcher, options);
    EXPECT_EQ(result.result, c.expected);
    std::string console;
    for (const Message& m : result.messages.items()) console += m.text;
    EXPECT_EQ(console, c.console);
    if (c.is_flat) {
      EXPECT_EQ(s->numeval, 1);
      EXPECT_EQ(watcher.reports, 2) << "a single iteration";
    } else {
      // The iteration that passes the cap still makes its moves: at most two accepted
      // trials and a shrink.
      EXPECT_GT(s->numeval, c.numiterations);
      EXPECT_LE(s->numeval, c.numiterations + 2 * (s->ndim + 2));
    }
  }
}

TEST(Simplex, StopEndsTheRunWithInterrupt) {
  auto s = testing::fresh_state();
  Watcher watcher;
  watcher.stop_at = 40;
  s->fractolerance = 0.0;  // would never converge
  s->numiterations = 1000000;
  FunctionProblem problem(*s, {1.0, 1.0}, -20.0, 20.0, bowl);
  const SimplexRun result = run(*s, problem, &watcher);
  EXPECT_EQ(result.result, FitEnd::StoppedByUser);
  EXPECT_EQ(watcher.reports, 41) << "stop is seen at the start of the next iteration";
  EXPECT_EQ(result.evaluations, s->numeval);
  EXPECT_GE(result.best_column, 0);
  EXPECT_LT(result.best_column, s->ndim);
}

TEST(Simplex, ObjectiveThatOverflowsIsAvoidedInsteadOfFreezingTheSimplex) {
  auto s = testing::fresh_state();
  s->fractolerance = 1e-10;
  // Not a number beyond 5 in the first parameter: such vertices count as the worst.
  FunctionProblem problem(*s, {4.0, 1.0}, -20.0, 20.0, [](const std::vector<double>& p) {
    return p[0] > 5.0 ? std::numeric_limits<double>::quiet_NaN()
                      : (p[0] - 1) * (p[0] - 1) + (p[1] - 2) * (p[1] - 2);
  });
  const SimplexRun result = run(*s, problem);
  EXPECT_EQ(result.result, FitEnd::Converged);
  const auto best = problem.column(result.best_column);
  EXPECT_NEAR(best[0], 1.0, 1e-4);
  EXPECT_NEAR(best[1], 2.0, 1e-4);
}

TEST(Simplex, ObjectiveThatIsNeverANumberDoesNotConverge) {
  auto s = testing::fresh_state();
  s->fractolerance = 1e-6;
  s->numiterations = 200;
  // Every vertex counts as the worst value: they all tie, no trial can move them, and the tie
  // is no minimum found.
  FunctionProblem problem(*s, {1.0, 1.0}, -20.0, 20.0, [](const std::vector<double>&) {
    return std::numeric_limits<double>::quiet_NaN();
  });
  EXPECT_EQ(run(*s, problem).result, FitEnd::IterationCap);
  EXPECT_FALSE(s->CONVERGE);
  EXPECT_LT(problem.evaluations, 50) << "the run ends in its first iteration";
}

TEST(Simplex, AToleranceThatNoSpreadCanPassStillEnds) {
  // A flat objective accepts no move, so the evaluation count never reaches the cap; with a
  // tolerance that is not a number, convergence is never seen either.
  auto s = testing::fresh_state();
  Watcher watcher;
  s->fractolerance = std::numeric_limits<double>::quiet_NaN();
  s->numiterations = 50;
  FunctionProblem problem(*s, {1.0, 1.0}, -20.0, 20.0,
                          [](const std::vector<double>&) { return 1.0; });
  EXPECT_EQ(run(*s, problem, &watcher).result, FitEnd::IterationCap);
  EXPECT_FALSE(s->CONVERGE);
  EXPECT_LT(watcher.reports, 2 * (20 * 50 + 1000) + 4);
}

}  // namespace
}  // namespace kv
