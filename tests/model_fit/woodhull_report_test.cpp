// The report of a Woodhull fit: standard errors against the spread of fitted values over noise
// draws, parameters the curve cannot determine, a parameter held on its limit, and the entries,
// residuals and statistics of the table.
#include "model_fit/woodhull_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fit/fit_statistics.h"
#include "model_fit/woodhull_fit.h"
#include "test_support.h"
#include "woodhull_block_curve.h"

namespace kv {
namespace {

using testing::BlockTruth;

constexpr double kNoise_pA = 2.6;  // 1 % of the largest unblocked current

WoodhullFitRun fit_curve(ModelState& s, const BlockTruth& truth, unsigned noise_seed) {
  testing::load_block_curve(s, truth, kNoise_pA, noise_seed);
  testing::seed_state(s, truth, 1.5);
  WoodhullFitSettings settings;
  settings.seeds = woodhull_seeds(s);
  settings.rng_seed = 2024u;
  settings.starts = 2;
  return fit_woodhull(s, settings, nullptr);
}

double mean(const std::vector<double>& x) {
  double sum = 0.0;
  for (double v : x) sum += v;
  return sum / static_cast<double>(x.size());
}

double standard_deviation(const std::vector<double>& x) {
  const double m = mean(x);
  double sum = 0.0;
  for (double v : x) sum += (v - m) * (v - m);
  return std::sqrt(sum / static_cast<double>(x.size() - 1));
}

// Over 50 noise draws the reported standard errors match the spread of the fitted values within
// 25 %, and the 95 % intervals hold the true value in 85 to 99 % of the draws.
TEST(WoodhullReport, StandardErrorsMatchTheSpreadOverNoiseDraws) {
  constexpr int kDraws = 50;
  for (const BlockTruth& truth : {BlockTruth{EXTERNAL_BLOCK}, BlockTruth{INTERNAL_BLOCK}}) {
    SCOPED_TRACE(truth.side == EXTERNAL_BLOCK ? "external block" : "internal block");
    const double true_values[] = {truth.kd_M, truth.zdelta, 1.0};
    std::vector<std::vector<double>> fitted(3), errors(3);
    std::vector<int> covered(3, 0);
    for (unsigned draw = 1; draw <= kDraws; ++draw) {
      auto s = testing::fresh_state();
      const WoodhullFitRun fit = fit_curve(*s, truth, 100 + draw);
      ASSERT_EQ(fit.report.parameters.size(), 3u);
      for (std::size_t j = 0; j < 3; ++j) {
        const FitParameterReport& p = fit.report.parameters[j];
        ASSERT_TRUE(p.standard_error && p.ci95) << p.name;
        fitted[j].push_back(p.value);
        errors[j].push_back(*p.standard_error);
        if ((*p.ci95)[0] <= true_values[j] && true_values[j] <= (*p.ci95)[1]) ++covered[j];
      }
    }
    for (std::size_t j = 0; j < 3; ++j) {
      SCOPED_TRACE(j);
      EXPECT_TRUE(testing::near_rel(mean(errors[j]), standard_deviation(fitted[j]), 0.25));
      EXPECT_GE(100 * covered[j], 85 * kDraws);
      EXPECT_LE(100 * covered[j], 99 * kDraws);
    }
  }
}

TEST(WoodhullReport, EntriesResidualsAndStatisticsOfTheBestVertex) {
  auto s = testing::fresh_state();
  const WoodhullFitRun fit = fit_curve(*s, BlockTruth{PERMEANT_BLOCK}, 1);
  const FitReport& report = fit.report;
  EXPECT_EQ(report.model, "woodhull");
  const char* names[] = {"kd", "kd2", "z", "delta", "scale"};
  const char* units[] = {"M", "M", "", "fraction", ""};
  const double values[] = {fit.values.kd_M, fit.values.kd2_M, fit.values.z, fit.values.delta,
                           fit.values.scale};
  ASSERT_EQ(report.parameters.size(), 5u);
  for (std::size_t j = 0; j < 5; ++j) {
    EXPECT_EQ(report.parameters[j].name, names[j]);
    EXPECT_EQ(report.parameters[j].unit, units[j]);
    EXPECT_EQ(report.parameters[j].value, values[j]);
    EXPECT_TRUE(report.parameters[j].is_free);
  }
  EXPECT_EQ(report.parameters[1].low_limit, 1e-3);
  EXPECT_EQ(report.parameters[1].high_limit, 1e3);

  EXPECT_EQ(report.statistics.points, testing::kCurvePoints);
  EXPECT_EQ(report.statistics.free_parameters, 5);
  EXPECT_TRUE(testing::near_rel(report.statistics.sum_of_squares, fit.sum_of_squares, 1e-12));
  ASSERT_EQ(report.residuals.size(), static_cast<std::size_t>(testing::kCurvePoints));
  for (std::size_t i = 0; i < report.residuals.size(); ++i) {
    const FitResidual& r = report.residuals[i];
    EXPECT_EQ(r.curve, 0);
    EXPECT_EQ(r.voltage_mV, s->fitarray[0][i]);
    EXPECT_EQ(r.measured_pA, s->fitarray[1][i]);
    EXPECT_EQ(r.model_pA, s->fitarray[2][i]) << "the fit arrays hold the best vertex's curve";
  }
  // Every model curve counts, the minimiser's rejected trials and probes among them.
  EXPECT_GT(report.evaluations, fit.evaluations);
}

// Without blocker the curve says nothing of Kd and z*delta: they are reported undetermined,
// with no standard error, while the scale keeps its.
TEST(WoodhullReport, ACurveWithoutBlockCannotDetermineKdOrZdelta) {
  auto s = testing::fresh_state();
  testing::load_block_curve(*s, BlockTruth{EXTERNAL_BLOCK}, kNoise_pA, 3);
  s->woodhull_external_conc = 0.0;
  for (int i = 0; i < testing::kCurvePoints; ++i) {
    const auto at = static_cast<std::size_t>(i);
    s->fitarray[1][at] = 0.9 * s->data_current[at] + (i % 2 == 0 ? 1.0 : -1.0);
  }
  testing::seed_state(*s, BlockTruth{EXTERNAL_BLOCK}, 1.0);
  WoodhullFitSettings settings;
  settings.seeds = woodhull_seeds(*s);
  settings.rng_seed = 1u;
  const WoodhullFitRun fit = fit_woodhull(*s, settings, nullptr);
  const auto& p = fit.report.parameters;
  ASSERT_EQ(p.size(), 3u);
  for (std::size_t j : {0u, 1u}) {
    EXPECT_FALSE(p[j].is_determined) << p[j].name;
    EXPECT_FALSE(p[j].standard_error) << p[j].name;
    EXPECT_FALSE(p[j].ci95) << p[j].name;
  }
  EXPECT_TRUE(p[2].is_determined);
  ASSERT_TRUE(p[2].standard_error);
  EXPECT_TRUE(testing::near_rel(p[2].value, 0.9, 1e-3));
  EXPECT_NE(outcome_summary(fit.report).find("cannot determine kd and zdelta"), std::string::npos)
      << outcome_summary(fit.report);
}

// An erased curve (no fit points) or a curve of no more points than free parameters leaves no
// degrees of freedom: the fit runs and the report gives no standard errors.
TEST(WoodhullReport, TooFewPointsGiveNoStandardErrors) {
  for (int points : {0, 2, 3}) {
    SCOPED_TRACE(points);
    auto s = testing::fresh_state();
    testing::load_block_curve(*s, BlockTruth{EXTERNAL_BLOCK}, kNoise_pA, 3);
    s->numfitpts = points;
    testing::seed_state(*s, BlockTruth{EXTERNAL_BLOCK}, 1.0);
    WoodhullFitSettings settings;
    settings.seeds = woodhull_seeds(*s);
    settings.rng_seed = 1u;
    settings.starts = 2;
    const WoodhullFitRun fit = fit_woodhull(*s, settings, nullptr);
    EXPECT_EQ(fit.report.statistics.points, points);
    EXPECT_EQ(fit.report.residuals.size(), static_cast<std::size_t>(points));
    EXPECT_FALSE(fit.report.statistics.residual_sd);
    for (const FitParameterReport& p : fit.report.parameters) EXPECT_FALSE(p.standard_error);
  }
}

// A Kd limit below the true Kd holds the fit on it: the report and the outcome say so, and the
// standard errors come from differences on the inner side of the limit.
TEST(WoodhullReport, AParameterHeldOnItsLimitIsNamed) {
  auto s = testing::fresh_state();
  testing::load_block_curve(*s, BlockTruth{EXTERNAL_BLOCK}, kNoise_pA, 3);
  s->woodhull_kdzero_max = 5e-5;
  testing::seed_state(*s, BlockTruth{EXTERNAL_BLOCK}, 0.3);
  WoodhullFitSettings settings;
  settings.seeds = woodhull_seeds(*s);
  settings.rng_seed = 1u;
  settings.starts = 4;
  const WoodhullFitRun fit = fit_woodhull(*s, settings, nullptr);
  const FitParameterReport& kd = fit.report.parameters[0];
  EXPECT_TRUE(kd.is_on_limit) << kd.value << " " << fit.report.parameters[1].value << " "
                              << fit.report.parameters[2].value;
  EXPECT_LE(kd.value, 5e-5);
  EXPECT_FALSE(fit.report.parameters[1].is_on_limit);
  ASSERT_TRUE(kd.standard_error);
  EXPECT_TRUE(std::isfinite(*kd.standard_error));
  EXPECT_NE(outcome_summary(fit.report).find("kd ended on its upper limit"), std::string::npos)
      << outcome_summary(fit.report);
}

// A Kd of 0.5 uM between limits of 1e-12 and 1 M lies six decades from either limit on the
// logarithmic scale the fit searches Kd on: it is not on a limit.
TEST(WoodhullReport, AKdFarFromItsLimitsInDecadesIsNotOnALimit) {
  auto s = testing::fresh_state();
  const BlockTruth truth{EXTERNAL_BLOCK, 5e-7};
  testing::load_block_curve(*s, truth, 0.02, 5);
  s->woodhull_kdzero_min = 1e-12;
  s->woodhull_kdzero_max = 1.0;
  testing::seed_state(*s, truth, 3.0);
  WoodhullFitSettings settings;
  settings.seeds = woodhull_seeds(*s);
  const WoodhullFitRun fit = fit_woodhull(*s, settings, nullptr);
  const FitParameterReport& kd = fit.report.parameters[0];
  EXPECT_FALSE(kd.is_on_limit);
  EXPECT_TRUE(testing::near_rel(kd.value, 5e-7, 0.05)) << kd.value;
  EXPECT_EQ(outcome_summary(fit.report).find("limit"), std::string::npos)
      << outcome_summary(fit.report);
}

// Scale held at its true value: two free parameters, 19 degrees of freedom, no standard error or
// interval for the held one, and standard errors s^2 (J'J)^-1 of the two-parameter problem, J
// taken here by central differences of the block relation written out in the test.
TEST(WoodhullReport, AHeldParameterLeavesTheReducedProblemsStatistics) {
  auto s = testing::fresh_state();
  const BlockTruth truth{EXTERNAL_BLOCK};
  testing::load_block_curve(*s, truth, kNoise_pA, 11);
  testing::seed_state(*s, truth, 1.5);
  WoodhullFitSettings settings;
  settings.seeds = woodhull_seeds(*s);
  settings.held = {"scale"};
  const WoodhullFitRun fit = fit_woodhull(*s, settings, nullptr);
  const FitReport& r = fit.report;
  ASSERT_EQ(r.parameters.size(), 3u);
  const FitParameterReport &kd = r.parameters[0], &zd = r.parameters[1], &scale = r.parameters[2];
  EXPECT_FALSE(scale.is_free);
  EXPECT_EQ(scale.value, 1.0);
  EXPECT_FALSE(scale.standard_error.has_value());
  EXPECT_FALSE(scale.ci95.has_value());
  EXPECT_EQ(r.statistics.free_parameters, 2);
  EXPECT_EQ(r.statistics.degrees_of_freedom, testing::kCurvePoints - 2);

  // The reduced problem's J'J and residuals at the fitted point.
  const auto model = [&](double k, double z, double v_mV) {
    return testing::unblocked_pA(v_mV) * testing::one_side_fraction(k, z, 1, testing::kBlocker_M, v_mV);
  };
  double a = 0, b = 0, c = 0, ss = 0;  // J'J = [[a, b], [b, c]]
  for (int i = 0; i < testing::kCurvePoints; ++i) {
    const double v = s->data_voltage[static_cast<std::size_t>(i)];
    const double hk = 1e-6 * kd.value, hz = 1e-6;
    const double dk = (model(kd.value + hk, zd.value, v) - model(kd.value - hk, zd.value, v)) / (2 * hk);
    const double dz = (model(kd.value, zd.value + hz, v) - model(kd.value, zd.value - hz, v)) / (2 * hz);
    a += dk * dk, b += dk * dz, c += dz * dz;
    const double residual = model(kd.value, zd.value, v) - s->data_blocked_current[static_cast<std::size_t>(i)];
    ss += residual * residual;
  }
  const double variance = ss / (testing::kCurvePoints - 2);
  const double determinant = a * c - b * b;
  ASSERT_TRUE(kd.standard_error && zd.standard_error);
  EXPECT_TRUE(testing::near_rel(*kd.standard_error, std::sqrt(variance * c / determinant), 1e-3));
  EXPECT_TRUE(testing::near_rel(*zd.standard_error, std::sqrt(variance * a / determinant), 1e-3));
  ASSERT_TRUE(kd.ci95);
  const double half = student_t_975(testing::kCurvePoints - 2) * *kd.standard_error;
  EXPECT_TRUE(testing::near_rel((*kd.ci95)[1] - kd.value, half, 1e-6));
}

}  // namespace
}  // namespace kv
