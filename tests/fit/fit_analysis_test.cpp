// What the end of a fit says beyond its optimum, on small models with known answers: a mirrored
// minimum (y = b^2 x cannot tell b from -b) found as two distinct points and as a profile region
// of two pieces; systematic residuals; intervals clipped to the limits; chi-square tails; the
// starts spread one to a stratum.
#include "fit/fit_analysis.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fit/fit_statistics.h"
#include "fit/least_squares.h"
#include "fit/profile_intervals.h"
#include "test_support.h"

namespace kv {
namespace {

class Mirrored final : public ResidualFunction {
 public:
  explicit Mirrored(const std::vector<double>& y) : y_(y) {}
  bool residuals(const std::vector<double>& b, std::vector<double>& out) override {
    for (std::size_t i = 0; i < y_.size(); ++i) out[i] = b[0] * b[0] * (i + 1.0) - y_[i];
    return true;
  }

 private:
  const std::vector<double>& y_;
};

TEST(FitAnalysis, AMirroredMinimumIsTwoDistinctPointsAndAProfileOfTwoPieces) {
  std::vector<double> y;
  std::mt19937 generator(3);
  std::normal_distribution<double> noise(0.0, 0.2);
  for (int i = 0; i < 10; ++i) y.push_back(4.0 * (i + 1.0) + noise(generator));
  LeastSquaresProblem problem;
  problem.residual_count = 10;
  problem.lower = {-5.0};
  problem.upper = {5.0};
  problem.initial = {1.0};
  problem.make_residuals = [&y] { return std::make_unique<Mirrored>(y); };
  const auto solved = solve_least_squares(problem, {.starts = 8, .rng_seed = 1});
  const auto stats = compute_fit_statistics(solved.residuals, solved.jacobian, solved.best);

  FitReport report;
  report.model = "test";
  report.end = solved.end;
  report.starts = 8;
  report.statistics = stats.statistics;
  FitParameterReport b;
  b.name = "b";
  b.value = solved.best[0];
  b.low_limit = -5.0, b.high_limit = 5.0;
  b.standard_error = stats.parameters[0].standard_error;
  b.ci95 = stats.parameters[0].ci95;
  report.parameters.push_back(b);
  find_distinct_minima(report, solved);
  ASSERT_EQ(report.distinct_minima.size(), 1u);
  EXPECT_NEAR(report.distinct_minima[0].values[0], -solved.best[0], 1e-4);
  EXPECT_GT(report.starts_at_best, 0);
  EXPECT_EQ(report.starts_at_best + report.distinct_minima[0].starts, 8);
  EXPECT_NE(outcome_summary(report).find("The data are met equally well at 2 distinct points"),
            std::string::npos)
      << outcome_summary(report);

  ProfileRequest request;
  request.problem = &problem;
  request.best = solved.best;
  request.best_sum_of_squares = solved.sum_of_squares;
  request.degrees_of_freedom = 9;
  request.standard_errors = {b.standard_error};
  // Walked from the optimum alone, the narrow region about the mirrored point would be stepped
  // over; the distinct minimum of the starts is walked from too.
  request.other_minima = {report.distinct_minima[0].values};
  request.evaluation_budget = 100000;
  const auto profile = profile_intervals(request);
  ASSERT_TRUE(profile.intervals[0].is_complete);
  const auto& pieces = profile.intervals[0].pieces;
  ASSERT_EQ(pieces.size(), 2u);
  const double magnitude = std::abs(solved.best[0]);
  EXPECT_LT(pieces[0][0], -magnitude);
  EXPECT_GT(pieces[0][1], -magnitude);
  EXPECT_LT(pieces[1][0], magnitude);
  EXPECT_GT(pieces[1][1], magnitude);
  EXPECT_LT(pieces[0][1], 0.0);  // the two regions are apart
  // Each piece is as wide as the linear interval (the model is nearly linear near each point).
  const double linear = (*b.ci95)[1] - (*b.ci95)[0];
  EXPECT_TRUE(testing::near_rel(pieces[1][1] - pieces[1][0], linear, 0.05));
}

TEST(FitAnalysis, ResidualsWithATrendAreSystematicNoiseIsNot) {
  std::vector<double> trend, noise;
  std::mt19937 generator(11);
  std::normal_distribution<double> gauss(0.0, 1.0);
  for (int i = 0; i < 40; ++i) {
    trend.push_back(std::sin(i / 6.0) + 0.1 * gauss(generator));
    noise.push_back(gauss(generator));
  }
  const std::vector<int> one_curve(40, 0);
  const ResidualPattern systematic = residual_pattern(trend, one_curve, 10.0);
  EXPECT_TRUE(systematic.is_systematic);
  EXPECT_LT(systematic.runs, systematic.expected_runs);
  EXPECT_FALSE(residual_pattern(noise, one_curve, 10.0).is_systematic);
  // A fit that meets its data to rounding is not judged.
  std::vector<double> rounding = trend;
  for (double& r : rounding) r *= 1e-14;
  EXPECT_FALSE(residual_pattern(rounding, one_curve, 10.0).is_systematic);
}

TEST(FitAnalysis, IntervalsAreClippedToTheLimitsAndMarked) {
  FitReport report;
  FitParameterReport p;
  p.name = "barrier_ga1";
  p.value = 3.54;
  p.low_limit = 0.0, p.high_limit = 20.0;
  p.standard_error = 28.4;
  p.ci95 = std::array<double, 2>{-54.0, 61.1};
  report.parameters.push_back(p);
  clip_intervals_to_limits(report);
  EXPECT_EQ(*report.parameters[0].ci95, (std::array<double, 2>{0.0, 20.0}));
  EXPECT_TRUE(report.parameters[0].is_ci_cut_low && report.parameters[0].is_ci_cut_high);
  EXPECT_NE(report_rows(report)[0].remark.find("interval cut at both limits"), std::string::npos);
}

TEST(FitAnalysis, ChiSquareTailsAndTheProfileThreshold) {
  struct Case {
    double chi2;
    int dof;
    double p;
  };
  for (const Case& c : {Case{3.841459, 1, 0.05}, Case{18.307038, 10, 0.05},
                        Case{10.0, 10, 0.4404933}, Case{124.342113, 100, 0.05}}) {
    EXPECT_TRUE(testing::near_rel(chi_square_upper_tail(c.chi2, c.dof), c.p, 1e-5)) << c.chi2;
  }
  // t(0.975, 10) = 2.228139: SS_min (1 + t^2 / 10).
  EXPECT_TRUE(
      testing::near_rel(profile_threshold(2.0, 10), 2.0 * (1 + 2.228139 * 2.228139 / 10), 1e-6));
}

// Starts 1..8 of nine take one stratum each of every parameter's range; start 0 is the initial
// point; a start number far out costs no more than any other.
TEST(FitAnalysis, StartsTakeOneStratumEach) {
  LeastSquaresProblem problem;
  problem.lower = {0.0, -1.0};
  problem.upper = {8.0, 1.0};
  problem.initial = {9.0, 0.5};
  EXPECT_EQ(starting_point(problem, 9, 0, 1), (std::vector<double>{8.0, 0.5}));
  for (std::size_t j = 0; j < 2; ++j) {
    std::set<int> strata;
    for (int s = 1; s < 9; ++s) {
      const double u = (starting_point(problem, 9, s, 1)[j] - problem.lower[j]) /
                       (problem.upper[j] - problem.lower[j]);
      strata.insert(static_cast<int>(u * 8));
    }
    EXPECT_EQ(strata.size(), 8u);
  }
  EXPECT_NE(starting_point(problem, 9, 3, 1), starting_point(problem, 9, 3, 2));
  const auto far = starting_point(problem, kMaxFitStarts, kMaxFitStarts - 1, 7);
  EXPECT_GE(far[0], 0.0);
  EXPECT_LE(far[0], 8.0);
}

// The step of written numbers, read back through floats as the measured store keeps them.
TEST(FitAnalysis, PrintedResolutionOfMeasuredValues) {
  struct Case {
    std::vector<double> values;
    double resolution;
  };
  const auto as_float = [](std::vector<double> v) {
    for (double& x : v) x = static_cast<float>(x);
    return v;
  };
  const Case cases[] = {
      {as_float({-2.997162, -2.855962, 0.000001, 1.5}), 1e-6},
      {as_float({120.0, -40.0, 3000.0}), 10.0},
      {as_float({0.25, 0.5, -1.75}), 1e-2},
      {{0.1234567891234, 1.0}, 1e-7},  // no more digits than a float holds
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(printed_resolution(c.values), c.resolution);
}

// Data that the model meets to their last written digit: the rounding leaves runs, but no
// trend is named; the same runs with residuals ten times the digit are a trend.
TEST(FitAnalysis, ATrendWithinThePrintedDigitIsNoTrend) {
  for (const double size : {4e-7, 4e-5}) {
    FitReport report;
    report.residual_pattern.is_systematic = true;
    for (int i = 0; i < 20; ++i) {
      const double measured = std::round(1e6 * std::sin(0.3 * i)) / 1e6;
      report.residuals.push_back({0, 10.0 * i, measured, measured + (i < 10 ? size : -size)});
    }
    judge_trend_against_resolution(report);
    EXPECT_EQ(report.residual_pattern.is_systematic, size > 1e-6) << size;
  }
}

// Linear intervals with a distinct minimum: the region about the mirrored value joins the
// interval about the best one, overlapping pieces merged.
TEST(FitAnalysis, LinearIntervalsCarryTheMirroredRegion) {
  FitReport report;
  FitParameterReport a, b;
  a.value = 1.0, a.ci95 = std::array<double, 2>{0.9, 1.1};
  b.value = 5.0, b.ci95 = std::array<double, 2>{4.0, 6.0};
  report.parameters = {a, b};
  report.distinct_minima.push_back({1.0, {-1.0, 5.5}, 3});
  add_mirrored_regions(report);
  const auto& pa = report.parameters[0];
  ASSERT_EQ(pa.ci95_pieces.size(), 2u);
  EXPECT_DOUBLE_EQ(pa.ci95_pieces[0][0], -1.1);
  EXPECT_DOUBLE_EQ(pa.ci95_pieces[0][1], -0.9);
  EXPECT_DOUBLE_EQ((*pa.ci95)[1], 1.1);
  const auto& pb = report.parameters[1];
  EXPECT_TRUE(pb.ci95_pieces.empty());
  EXPECT_DOUBLE_EQ((*pb.ci95)[0], 4.0);
  EXPECT_DOUBLE_EQ((*pb.ci95)[1], 6.5);
  EXPECT_NE(report_rows(report)[0].remark.find("2 separate regions"), std::string::npos);
}

}  // namespace
}  // namespace kv
