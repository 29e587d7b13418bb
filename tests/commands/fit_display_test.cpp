// What the fit panels show of a report: a row for every variable, the flagged rows marked with
// the sign and a note, held and undetermined variables without numbers, and the residuals as
// measured minus model.
#include "commands/fit_display.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

// Builds a free parameter with limits of -20 and 20 and derives its interval and flag from `se`.
// With no standard error, ci95 stays empty and the poorly determined flag is false, so the callers
// below set the other flags themselves.
FitParameterReport parameter(std::string name, double value, std::optional<double> se) {
  FitParameterReport p;
  p.name = std::move(name);
  p.unit = "kT";
  p.value = value;
  p.low_limit = -20.0;
  p.high_limit = 20.0;
  p.standard_error = se;
  // The interval is two standard errors to each side: 7.0 with an SE of 0.05 gives 6.9 to 7.1.
  if (se) p.ci95 = std::array<double, 2>{value - 2 * *se, value + 2 * *se};
  // Flagged when the SE exceeds half the size of the value. For -4.0 the bound is 2.0, so an SE of
  // 2.92 is flagged; for 20.0 it is 10.0, so 0.4 is not. The absolute value matters because a
  // well's energy is negative and would otherwise be flagged at any SE.
  p.is_poorly_determined = se && *se > 0.5 * std::abs(value);
  return p;
}

// One barrier curve: the outer barrier well determined, the well poorly, the inner barrier not
// at all, the ion 2 outer barrier on its limit, the rest held.
FitReport single_curve_report() {
  FitReport r;
  r.model = "barrier";
  r.end = FitEnd::Converged;
  r.starts = r.starts_finished = r.starts_at_best = 1;
  r.parameters = {parameter("barrier_ga1", 7.0, 0.05), parameter("barrier_ga2", -4.0, 2.92),
                  parameter("barrier_ga3", 8.0, std::nullopt), parameter("barrier_gb1", 20.0, 0.4)};
  // Leaving out the standard error does not touch is_determined, so it is cleared here.
  r.parameters[2].is_determined = false;
  r.parameters[3].is_on_limit = true;
  // The five held parameters follow the four free ones and bring the report to nine, in the order
  // in which the table test indexes its rows: barrier_gb2 becomes row 4.
  for (const char* held :
       {"barrier_gb2", "barrier_gb3", "barrier_dd2", "barrier_dd3", "barrier_dd4"}) {
    FitParameterReport p = parameter(held, 0.5, std::nullopt);
    p.is_free = false;
    r.parameters.push_back(p);
  }
  r.statistics.points = 21;
  r.statistics.free_parameters = 4;
  // The last two numbers are the measured and the model current, so measured minus model gives
  // 0.25 for the first point and 0.5 for the second.
  r.residuals = {{0, -50.0, -1.0, -1.25}, {0, 50.0, 2.0, 1.5}};
  return r;
}

TEST(FitDisplay, ModelFitTableMarksPoorlyDeterminedUndeterminedAndLimitedRows) {
  const FitReport report = single_curve_report();
  ModelFitTableInput in;
  in.model = FitModel::Barrier;
  // The free flags have to agree with the report row by row: the first four are free there and the
  // other five held.
  in.free = {true, true, true, true, false, false, false, false, false};
  in.values = std::vector<double>(9, 1.0);
  in.limits = std::vector<std::array<double, 2>>(9, {-20.0, 20.0});
  in.report = &report;
  const TableContent table = model_fit_table(in);
  ASSERT_EQ(table.rows.size(), 9u);
  ASSERT_EQ(table.headers.size(), 10u);
  const auto remark = [&](std::size_t r) { return table.rows[r].cells[9]; };
  const std::string sign(kFlagSign);

  EXPECT_FALSE(table.rows[0].is_flagged);
  EXPECT_FALSE(table.rows[0].cells[7].empty()) << "standard error shown";

  EXPECT_TRUE(table.rows[1].is_flagged);  // SE 2.92 of 4: 73 %
  // rfind with position 0 matches at the start only, so the remark has to begin with the sign, not
  // merely contain it.
  EXPECT_EQ(remark(1).rfind(sign, 0), 0u) << remark(1);
  EXPECT_NE(remark(1).find("poorly determined"), std::string::npos);
  // The percentage is the SE relative to the size of the value: 2.92 / 4.0 = 0.73.
  EXPECT_NE(remark(1).find("73 %"), std::string::npos) << remark(1);
  EXPECT_FALSE(table.rows[1].cells[8].empty()) << "its interval stays in view";

  EXPECT_TRUE(table.rows[2].is_flagged);
  EXPECT_NE(remark(2).find("undetermined"), std::string::npos);
  EXPECT_EQ(table.rows[2].cells[7], "") << "no number for what the data cannot determine";
  EXPECT_EQ(table.rows[2].cells[8], "");
  EXPECT_NE(table.rows[2].note.find("cannot determine"), std::string::npos);

  EXPECT_TRUE(table.rows[3].is_flagged);
  EXPECT_NE(remark(3).find("upper limit"), std::string::npos) << remark(3);

  EXPECT_FALSE(table.rows[4].is_flagged);
  EXPECT_EQ(remark(4), "held");
  EXPECT_EQ(table.rows[4].checked, false);
  EXPECT_EQ(table.rows[0].checked, true);
}

TEST(FitDisplay, WithoutAReportTheTableShowsValuesAndLimitsOnlyAndResidualsAreMeasuredMinusModel) {
  ModelFitTableInput in;
  in.model = FitModel::Pnp;
  in.free = std::vector<bool>(8, true);
  // Whole values come out without a decimal point: 4.0 is expected as "4", and the high limit 10.0
  // as "10".
  in.values = {1.5, 4.0, 0.1, 0.2, -1.0, 0.6, 0.7, 0.5};
  in.limits = std::vector<std::array<double, 2>>(8, {-5.0, 10.0});
  const TableContent table = model_fit_table(in);
  ASSERT_EQ(table.rows.size(), 8u);
  EXPECT_EQ(table.rows[1].cells[1], "pore_radius");
  EXPECT_EQ(table.rows[1].cells[3], "4");
  EXPECT_EQ(table.rows[1].cells[5], "10");
  for (const TableRow& row : table.rows) {
    EXPECT_EQ(row.cells[6], "");
    EXPECT_FALSE(row.is_flagged);
  }

  const std::vector<ResidualPoint> points = residual_points(single_curve_report());
  ASSERT_EQ(points.size(), 2u);
  EXPECT_DOUBLE_EQ(points[0].residual_pA, 0.25);
  EXPECT_DOUBLE_EQ(points[1].residual_pA, 0.5);
}

}  // namespace
}  // namespace kv
