// Profile-likelihood intervals of the Woodhull fit against an independent computation: the
// profile of Kd with z*delta and the scale refitted apart from the fit's code (the scale in closed
// form, z*delta by golden-section search), and the crossings of the F-test threshold found by
// bisection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "fit/fit_statistics.h"
#include "model_fit/woodhull_fit.h"
#include "test_support.h"
#include "woodhull_reference.h"

namespace kv {
namespace {

constexpr double kProfileKd_M = 1e-4, kProfileZdelta = 0.8;

// External block at two blocker concentrations, 21 voltages each, 5 % noise on each blocked
// current; relative weights.
void load_profile_curve(ModelState& s) {
  s.use_paramlist[1] = 1;
  s.woodhull_internal_external = EXTERNAL_BLOCK;
  s.woodhull_kdzero_min = 1e-7, s.woodhull_kdzero_max = 1e-1;
  s.woodhull_zdelta_min = 0.0, s.woodhull_zdelta_max = 3.0;
  s.woodhull_scale_min = 0.1, s.woodhull_scale_max = 10.0;
  s.FITLIMITS = 1;
  s.RAWDATATYPE = RAW_MULTWOOD;
  s.RAWDATAIV = 1;
  std::mt19937 generator(11);
  std::normal_distribution<double> gauss(0.0, 1.0);
  int n = 0;
  for (double c : {1e-4, 1e-3}) {
    for (int i = 0; i < 21; ++i, ++n) {
      const auto at = static_cast<std::size_t>(n);
      const double v = -100.0 + 10.0 * i;
      const double blocked = testing::unblocked_pA(v) *
                             testing::one_side_fraction(kProfileKd_M, kProfileZdelta, 1.0, c, v);
      s.data_voltage[at] = static_cast<float>(v);
      s.data_current[at] = static_cast<float>(testing::unblocked_pA(v));
      s.data_blocked_current[at] = static_cast<float>(blocked * (1.0 + 0.05 * gauss(generator)));
      s.data_conc_external[at] = static_cast<float>(c);
      s.data_conc_internal[at] = 0.0f;
    }
  }
  s.num_data_points = n;
  load_woodhull_fit_points(s);
  s.kdzero = 3e-4;
  s.woodhull_z = 1.0;
  s.woodhull_delta = 0.5;
}

WoodhullFitRun fit_profile_curve(ModelState& s, IntervalMethod intervals) {
  WoodhullFitSettings settings;
  settings.seeds = woodhull_seeds(s);
  settings.weighting = FitWeighting::Relative;
  settings.intervals = intervals;
  settings.starts = 3;
  s.fractolerance = 1e-10;
  return fit_woodhull(s, settings, nullptr);
}

// The weighted sum of squares with Kd held at kd_M and the others refitted, computed apart from
// the fit: for a given z*delta the best scale is that of a linear least-squares fit (closed
// form), and z*delta is found by golden-section search about `zdelta`. Relative weights
// 1/max(|I|, 1 % of the largest |I|). The constants of the exponent only rescale z*delta, so
// the profile in Kd does not depend on them.
double sum_of_squares_with_kd(const ModelState& s, double kd_M, double zdelta) {
  const auto n = static_cast<std::size_t>(s.numfitpts);
  double largest = 0.0;
  for (std::size_t i = 0; i < n; ++i) largest = std::max(largest, std::abs(s.fitarray[1][i]));
  const auto at_zdelta = [&](double zd) {
    double mm = 0.0, my = 0.0, yy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double y = s.fitarray[1][i];
      const double w = 1.0 / std::max(std::abs(y), 0.01 * largest);
      const double m =
          s.data_current[i] *
          testing::one_side_fraction(kd_M, zd, 1.0, s.data_conc_external[i], s.fitarray[0][i]);
      mm += w * w * m * m, my += w * w * m * y, yy += w * w * y * y;
    }
    return yy - my * my / mm;  // at the best scale my / mm
  };
  const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
  double a = zdelta - 0.5, b = zdelta + 0.5;
  for (int i = 0; i < 100; ++i) {
    const double c = b - golden * (b - a), d = a + golden * (b - a);
    if (at_zdelta(c) < at_zdelta(d)) {
      b = d;
    } else {
      a = c;
    }
  }
  return at_zdelta(0.5 * (a + b));
}

TEST(WoodhullProfile, KdIntervalMatchesAnIndependentProfile) {
  auto s = testing::fresh_state();
  load_profile_curve(*s);
  const WoodhullFitRun fit = fit_profile_curve(*s, IntervalMethod::Profile);
  ASSERT_EQ(fit.result, FitEnd::Converged);
  const FitReport& report = fit.report;
  EXPECT_EQ(report.interval_method, IntervalMethod::Profile);
  EXPECT_TRUE(report.interval_notes.empty()) << report.interval_notes.front();
  const FitParameterReport& kd = report.parameters.at(0);
  ASSERT_TRUE(kd.ci95);
  const double zdelta = report.parameters.at(1).value;
  const double best = sum_of_squares_with_kd(*s, kd.value, zdelta);
  EXPECT_NEAR(best, report.statistics.sum_of_squares, 1e-6 * best) << "the same objective";
  const double threshold = profile_threshold(best, report.statistics.degrees_of_freedom);
  // Bisection on log Kd between the optimum and a point beyond the threshold, on each side.
  const auto crossing = [&](double outside_M) {
    double inside = std::log(kd.value), outside = std::log(outside_M);
    EXPECT_GT(sum_of_squares_with_kd(*s, outside_M, zdelta), threshold);
    for (int i = 0; i < 50; ++i) {
      const double middle = 0.5 * (inside + outside);
      (sum_of_squares_with_kd(*s, std::exp(middle), zdelta) > threshold ? outside : inside) =
          middle;
    }
    return std::exp(0.5 * (inside + outside));
  };
  const double low = crossing(kd.value / 3.0), high = crossing(kd.value * 3.0);
  // Within 1 % of the interval's width.
  const double width = high - low;
  EXPECT_NEAR((*kd.ci95)[0], low, 0.01 * width);
  EXPECT_NEAR((*kd.ci95)[1], high, 0.01 * width);
  // Kd acts on a logarithmic scale: its profile interval leans upwards, unlike the linear one.
  EXPECT_GT(high - kd.value, kd.value - low);
}

}  // namespace
}  // namespace kv
