// Fit statistics against closed forms: Student's t quantiles from tables, a straight line's
// standard errors and correlation, and Jacobians that cannot determine every parameter.
#include "fit/fit_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "test_support.h"

namespace kv {
namespace {

using testing::near_rel;

// The 0.975 quantile is the two-sided 95 % value, as 2.5 % lies in each tail. The tolerance
// matches the four decimals of the tables, and the cases run from the heavy tail at 1 degree of
// freedom to nearly the normal 1.96.
TEST(StudentT, MatchesTableQuantiles) {
  struct Case {
    int dof;
    double t;  // two-sided 95 % critical value, statistical tables
  };
  const Case cases[] = {{1, 12.7062}, {2, 4.3027},  {3, 3.1824},   {4, 2.7764},
                        {5, 2.5706},  {7, 2.3646},  {10, 2.2281},  {18, 2.1009},
                        {30, 2.0423}, {60, 2.0003}, {120, 1.9799}, {1000, 1.9623}};
  for (const auto& c : cases) EXPECT_NEAR(student_t_975(c.dof), c.t, 1e-4) << c.dof;
}

// y = a + b x: SE(b) = s / sqrt(Sxx), SE(a) = s sqrt(1/n + xbar^2 / Sxx),
// corr(a, b) = -xbar / sqrt(mean(x^2)).
TEST(FitStatistics, StraightLineMatchesClosedForm) {
  const std::vector<double> x = {0.5, 1.0, 2.0, 3.5, 4.0, 6.0};
  // No fit is run: the statistics are computed from whatever residuals and Jacobian they are
  // given. a and b only centre the intervals and scale the relative errors.
  const std::vector<double> residuals = {0.3, -0.2, -0.4, 0.5, -0.1, -0.1};
  const double a = 1.5, b = -0.8;
  std::vector<double> jacobian;
  // The Jacobian is flat, one row per point: dy/da = 1, then dy/db = x. The order within a row
  // must match that of the parameter values.
  for (double xi : x) jacobian.insert(jacobian.end(), {1.0, xi});
  const auto result = compute_fit_statistics(residuals, jacobian, {a, b});

  const double n = static_cast<double>(x.size());
  double ss = 0, mean = 0, mean_square = 0;
  for (double r : residuals) ss += r * r;
  for (double xi : x) mean += xi / n, mean_square += xi * xi / n;
  // Equals the sum of (x - mean)^2; here 69.5 - 48.17 = 21.33.
  const double sxx = n * (mean_square - mean * mean);
  const double s = std::sqrt(ss / (n - 2));
  const double se_a = s * std::sqrt(1 / n + mean * mean / sxx), se_b = s / std::sqrt(sxx);

  const auto& stats = result.statistics;
  EXPECT_EQ(stats.points, 6);
  EXPECT_EQ(stats.free_parameters, 2);
  EXPECT_EQ(stats.degrees_of_freedom, 4);
  EXPECT_EQ(stats.jacobian_rank, 2);
  EXPECT_TRUE(near_rel(stats.sum_of_squares, ss, 1e-12));
  EXPECT_TRUE(near_rel(*stats.residual_sd, s, 1e-12));
  // The optionals are dereferenced below, which is undefined when they are empty, so the test must
  // stop here if either is missing.
  ASSERT_TRUE(result.parameters[0].standard_error && result.parameters[1].standard_error);
  EXPECT_TRUE(near_rel(*result.parameters[0].standard_error, se_a, 1e-10));
  EXPECT_TRUE(near_rel(*result.parameters[1].standard_error, se_b, 1e-10));
  EXPECT_TRUE(near_rel(stats.correlation[0][1], -mean / std::sqrt(mean_square), 1e-10));
  EXPECT_EQ(stats.correlation[1][0], stats.correlation[0][1]);
  // The same function that the intervals are expected to use, so this checks how they are put
  // together; the quantile itself is checked against the tables above. Here b is -0.8 -/+ 2.7764 *
  // 0.081, about [-1.025, -0.575].
  const double t = student_t_975(4);
  EXPECT_TRUE(near_rel((*result.parameters[1].ci95)[0], b - t * se_b, 1e-12));
  EXPECT_TRUE(near_rel((*result.parameters[1].ci95)[1], b + t * se_b, 1e-12));
  // b's relative error is small, a's is above 50 %.
  EXPECT_FALSE(result.parameters[1].is_poorly_determined);
  // The expectation is worked out from the numbers: se_a is about 0.276, or 18 % of a, so the flag
  // is expected to be false.
  EXPECT_EQ(result.parameters[0].is_poorly_determined, se_a > 0.5 * a);
}

TEST(FitStatistics, DirectionsTheDataCannotSeeAreUndetermined) {
  const std::vector<double> x = {1, 2, 3, 4, 5};
  const std::vector<double> residuals = {0.1, -0.2, 0.05, 0.1, -0.05};
  struct Case {
    const char* what;
    std::vector<double> columns;  // per point: d/dp of each of the three parameters
    std::vector<bool> determined;
  };
  // With identical columns only the sum of the two slopes affects the model, so neither slope is
  // determined, while the intercept still is. A zero column leaves just its own parameter
  // undetermined.
  std::vector<double> duplicated, zero;
  for (double xi : x) duplicated.insert(duplicated.end(), {1.0, xi, xi});
  for (double xi : x) zero.insert(zero.end(), {1.0, xi, 0.0});
  const Case cases[] = {{"two identical columns", duplicated, {true, false, false}},
                        {"a column of zeros", zero, {true, true, false}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = compute_fit_statistics(residuals, c.columns, {2.0, 1.0, 1.0});
    // The rank is expected to equal the number of determined parameters. For the identical columns
    // that is 1, although they and the column of ones span two directions.
    EXPECT_EQ(result.statistics.jacobian_rank,
              std::count(c.determined.begin(), c.determined.end(), true));
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_EQ(result.parameters[j].is_determined, c.determined[j]) << j;
      EXPECT_EQ(result.parameters[j].standard_error.has_value(), c.determined[j]) << j;
      // A NaN on the diagonal marks an undetermined parameter in the correlation matrix, in step
      // with its missing SE.
      EXPECT_EQ(std::isnan(result.statistics.correlation[j][j]), !c.determined[j]) << j;
    }
  }
  // The intercept is then conditional on the held slope: SE = s / sqrt(n).
  const auto result = compute_fit_statistics(residuals, duplicated, {2.0, 1.0, 1.0});
  double ss = 0;
  for (double r : residuals) ss += r * r;
  EXPECT_TRUE(
      near_rel(*result.parameters[0].standard_error, std::sqrt(ss / 2) / std::sqrt(5.0), 1e-10));
}

TEST(FitStatistics, NoDegreesOfFreedomGivesNoErrors) {
  // Two points and two parameters: the rows (1, 1) and (1, 2) are independent, so both parameters
  // are determined, but the residual variance would be 0 / 0. The SD, SEs and intervals must then
  // be empty, not 0 or NaN, so is_determined alone does not promise that an SE exists.
  const auto result = compute_fit_statistics({0.0, 0.0}, {1.0, 1.0, 1.0, 2.0}, {1.0, 1.0});
  EXPECT_EQ(result.statistics.degrees_of_freedom, 0);
  EXPECT_FALSE(result.statistics.residual_sd);
  for (const auto& p : result.parameters) {
    EXPECT_TRUE(p.is_determined);
    EXPECT_FALSE(p.standard_error);
    EXPECT_FALSE(p.ci95);
  }
}

}  // namespace
}  // namespace kv
