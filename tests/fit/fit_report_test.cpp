// The fit report in words: outcome sentences, table cells and remarks, statistics lines.
#include "fit/fit_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kv {
namespace {

FitParameterReport free_parameter(const char* name, double value, double se) {
  FitParameterReport p;
  p.name = name;
  p.unit = "kT";
  p.value = value;
  p.low_limit = 0.0;
  p.high_limit = 20.0;
  p.standard_error = se;
  p.ci95 = std::array<double, 2>{value - 2 * se, value + 2 * se};
  return p;
}

FitReport sample_report() {
  FitReport report;
  report.model = "barrier";
  report.end = FitEnd::Converged;
  report.starts = 8;
  report.starts_finished = 8;
  report.starts_at_best = 5;
  auto ga1 = free_parameter("barrier_ga1", 8.0, 0.1);
  auto ga2 = free_parameter("barrier_ga2", 2.0, 1.46);
  ga2.is_poorly_determined = true;
  auto dd3 = free_parameter("barrier_dd3", 20.0, 0.01);
  dd3.is_on_limit = true;
  auto gb1 = free_parameter("barrier_gb1", 5.0, 0.0);
  gb1.is_determined = false;
  gb1.standard_error.reset();
  gb1.ci95.reset();
  auto gb2 = free_parameter("barrier_gb2", 4.0, 0.0);
  gb2.is_free = false;
  gb2.standard_error.reset();
  gb2.ci95.reset();
  report.parameters = {ga1, ga2, dd3, gb1, gb2};
  report.statistics.points = 63;
  report.statistics.free_parameters = 4;
  report.statistics.degrees_of_freedom = 59;
  report.statistics.sum_of_squares = 12.5;
  report.statistics.residual_sd = std::sqrt(12.5 / 59);
  report.statistics.jacobian_rank = 3;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  report.statistics.correlation = {
      {1, -0.95, 0.2, nan}, {-0.95, 1, 0.1, nan}, {0.2, 0.1, 1, nan}, {nan, nan, nan, nan}};
  return report;
}

TEST(FitReport, OutcomeNamesStartsLimitsAndUndeterminedParameters) {
  auto report = sample_report();
  EXPECT_EQ(outcome_summary(report),
            "Converged. 5 of 8 starts reached the best point. barrier_dd3 ended on its "
            "upper limit. The data cannot determine barrier_gb1.");
  report.starts = report.starts_finished = report.starts_at_best = 1;
  report.end = FitEnd::StoppedByUser;
  report.starts_finished = 0;
  report.parameters.resize(2);
  EXPECT_EQ(outcome_summary(report), "Stopped by the user.");
}

TEST(FitReport, RowsCarryTheRemarksAndFlags) {
  const auto rows = report_rows(sample_report());
  ASSERT_EQ(rows.size(), 5u);
  struct Expected {
    const char* value;
    const char* remark;
    bool is_flagged;
  };
  const Expected expected[] = {{"8", "", false},
                               {"2", "poorly determined (SE 73 %)", true},
                               {"20", "on upper limit", true},
                               {"5", "undetermined", true},
                               {"4", "held", false}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].value, expected[i].value) << i;
    EXPECT_EQ(rows[i].remark, expected[i].remark) << i;
    EXPECT_EQ(rows[i].is_flagged, expected[i].is_flagged) << i;
  }
  EXPECT_EQ(rows[0].standard_error, "0.1");
  EXPECT_EQ(rows[0].ci95, "[7.8, 8.2]");
  EXPECT_EQ(rows[3].standard_error, "");
  EXPECT_EQ(rows[3].ci95, "");
}

TEST(FitReport, StatisticsLinesNameStrongCorrelations) {
  const auto lines = statistics_lines(sample_report());
  const std::vector<std::string> expected = {"Error model: none: equal errors at every point",
                                             "Intervals: linear (from the Jacobian at the optimum)",
                                             "Points: 63",
                                             "Free parameters: 4 (degrees of freedom: 59)",
                                             "Sum of squares: 12.5 pA²",
                                             "Residual SD: 0.460287 pA",
                                             "Jacobian rank: 3 of 4",
                                             "Correlation barrier_ga1 / barrier_ga2: -0.95"};
  EXPECT_EQ(lines, expected);
}

// Relative error is judged against |value|, or against 1e-6 of the limits' range (20 kT here)
// for a value fitted to about 0, whose tiny SE is then no cause for a flag.
TEST(FitReport, PoorDeterminationIsJudgedAgainstTheValueOrTheScaleOfTheLimits) {
  struct Case {
    double value, se;
    bool poor;
    const char* remark;
  } cases[] = {
      {8.0, 3.9, false, ""},
      {8.0, 4.1, true, "poorly determined (SE 51 %)"},
      {0.0, 5e-6, false, ""},
      {0.0, 793.0, true, "poorly determined (SE > 1000 %)"},
      {-1e-9, 1e-4, true, "poorly determined (SE 500 %)"},
  };
  for (const auto& c : cases) {
    auto p = free_parameter("barrier_ga1", c.value, c.se);
    judge_determination(p);
    EXPECT_EQ(p.is_poorly_determined, c.poor) << c.value << " +/- " << c.se;
    FitReport report;
    report.parameters = {p};
    EXPECT_EQ(report_rows(report)[0].remark, c.remark) << c.value << " +/- " << c.se;
  }
}

}  // namespace
}  // namespace kv
