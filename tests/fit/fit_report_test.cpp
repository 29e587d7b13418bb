// The fit report in words: outcome sentences, table cells and remarks, statistics lines.
#include "fit/fit_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace kv {
namespace {

// Builds a free parameter between the limits 0 and 20 with every flag at its default, so a caller
// sets the flags its case needs. The interval is the value plus and minus twice the SE, not a
// Student's t factor, which lets expected cells be worked out by hand. It is not clipped: 2.0 with
// an SE of 1.46 gives [-0.92, 4.92].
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

// One parameter for each kind of table row: plain, poorly determined, on a limit, undetermined and
// held. The counts agree with them: the held one is not among the 4 free, 63 - 4 leaves 59 degrees
// of freedom, and the undetermined one lowers the rank to 3.
FitReport sample_report() {
  FitReport report;
  report.model = "barrier";
  report.end = FitEnd::Converged;
  report.starts = 8;
  report.starts_finished = 8;
  report.starts_at_best = 5;
  auto ga1 = free_parameter("barrier_ga1", 8.0, 0.1);
  auto ga2 = free_parameter("barrier_ga2", 2.0, 1.46);
  // Set by hand because nothing here calls judge_determination; the remark's percentage is 1.46 /
  // 2.0 = 73 %.
  ga2.is_poorly_determined = true;
  auto dd3 = free_parameter("barrier_dd3", 20.0, 0.01);
  dd3.is_on_limit = true;
  auto gb1 = free_parameter("barrier_gb1", 5.0, 0.0);
  gb1.is_determined = false;
  // free_parameter has already filled in an SE of 0 and the interval [5, 5]. Both are emptied, as
  // an undetermined parameter must show blank cells, not zeros.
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
  // Rows and columns follow the four free parameters in order, so the held barrier_gb2 has none.
  // The undetermined barrier_gb1 has NaN throughout, its diagonal included.
  report.statistics.correlation = {
      {1, -0.95, 0.2, nan}, {-0.95, 1, 0.1, nan}, {0.2, 0.1, 1, nan}, {nan, nan, nan, nan}};
  return report;
}

TEST(FitReport, OutcomeNamesStartsLimitsAndUndeterminedParameters) {
  auto report = sample_report();
  EXPECT_EQ(outcome_summary(report),
            "Converged. 5 of 8 starts reached the best point. barrier_dd3 ended on its "
            "upper limit. The data cannot determine barrier_gb1.");
  // With one start the sentence about starts goes away. Cutting the list to two parameters drops
  // the one on its limit and the undetermined one, so only the ending is left to tell; the poorly
  // determined barrier_ga2 that stays adds no sentence.
  report.starts = report.starts_finished = report.starts_at_best = 1;
  report.end = FitEnd::StoppedByUser;
  report.starts_finished = 0;
  report.parameters.resize(2);
  EXPECT_EQ(outcome_summary(report), "Stopped by the user.");
}

TEST(FitReport, RowsCarryTheRemarksAndFlags) {
  const auto rows = report_rows(sample_report());
  // Must end the test on a mismatch, because the loop below uses the row number to index the five
  // expected entries.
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
  // The whole list is compared, so order and count matter too: the weak pairs (0.2 and 0.1) and
  // the NaN pairs must give no line. sample_report sets neither an error model nor a kind of
  // interval, so the first two lines are what a report says by default.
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
  // The first two cases lie on either side of 50 %: 3.9 / 8 is 49 % and 4.1 / 8 is 51 %. Near 0
  // the divisor is 1e-6 * 20 = 2e-5, so an SE of 5e-6 counts as 25 %, and 1e-4 as 500 % even
  // though the value is -1e-9. Percentages beyond 1000 are shown only as a bound.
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
    // Has to come before p is put into the report, which takes a copy; the remark is written from
    // the flag set here.
    judge_determination(p);
    EXPECT_EQ(p.is_poorly_determined, c.poor) << c.value << " +/- " << c.se;
    FitReport report;
    report.parameters = {p};
    EXPECT_EQ(report_rows(report)[0].remark, c.remark) << c.value << " +/- " << c.se;
  }
}

// Published numbers: the SE with two significant digits, the value to the same decimal place.
TEST(FitReport, ValuesAreRoundedToTheSecondSignificantDigitOfTheirStandardError) {
  // The decimal place comes from the SE after its rounding: 0.09961 becomes 0.10, which ends at
  // the second decimal, so the value is 0.99 and not 0.991. In scientific form the place is
  // counted in the mantissa: an SE of 31000 ends at the thousands, hence three decimals in
  // 2.500e+06.
  const struct {
    double value;
    std::optional<double> se;
    const char* shown_value;
    const char* shown_se;
  } cases[] = {
      {0.875528, 0.0334222, "0.876", "0.033"},
      {8.61276e-05, 9.9404e-06, "8.61e-05", "9.9e-06"},  // below 1e-4: scientific
      {3.54, 28.4, "4", "28"},                           // an SE larger than the value
      {-5.13271, 0.5961, "-5.13", "0.60"},               // a kept trailing zero
      {0.99123, 0.09961, "0.99", "0.10"},                // 0.0996 rounds up a decade
      {123456.7, 1234.0, "123500", "1200"},              // places left of the point
      {-0.0004, 0.0123, "0.000", "0.012"},               // no "-0.000"
      {2.5e6, 3.1e4, "2.500e+06", "31000"},              // 1e6 and above: scientific
      {7.25, std::nullopt, "7.25", ""},                  // held or undetermined: 6 digits
      {1.0 / 3.0, 0.0, "0.333333", "0"},                 // a perfect fit's SE of 0
  };
  for (const auto& c : cases) {
    const RoundedNumbers r = rounded_to_error(c.value, c.se);
    EXPECT_EQ(r.value, c.shown_value) << c.value;
    EXPECT_EQ(r.standard_error, c.shown_se) << c.value;
  }

  // The table rounds the interval's ends as the value; the command line's table keeps 6 digits.
  FitReport report;
  // The ends are 0.875528 -/+ 0.0668444, that is 0.80868 and 0.94237, cut to the three decimals
  // that the SE of 0.033 sets.
  report.parameters = {free_parameter("barrier_ga1", 0.875528, 0.0334222)};
  report.parameters[0].label = "Ion 1 outer barrier";
  const ReportRow rounded = report_rows(report, ReportDigits::ByStandardError)[0];
  EXPECT_EQ(rounded.label, "Ion 1 outer barrier");
  EXPECT_EQ(rounded.ci95, "[0.809, 0.942]");
  EXPECT_EQ(rounded.ci95_low, "0.809");
  EXPECT_EQ(report_rows(report)[0].value, "0.875528");
  EXPECT_EQ(report_rows(report)[0].label, "Ion 1 outer barrier");
}

}  // namespace
}  // namespace kv
