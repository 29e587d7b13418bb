// Error models of the Woodhull fit: external block measured at four blocker concentrations with
// noise proportional to the current. Relative weights give intervals that hold the truth as
// often as they claim; equal weights let the large currents dominate and claim too much. And sd
// weights refuse a curve without standard deviations, naming the point.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "model_fit/woodhull_fit.h"
#include "test_support.h"
#include "woodhull_reference.h"

namespace kv {
namespace {

constexpr double kKd_M = 1e-4, kZdelta = 0.8;
constexpr double kRelativeNoise = 0.05;  // SD of each blocked current: 5 % of its size
constexpr double kConcentrations_M[] = {3e-5, 1e-4, 3e-4, 1e-3};

// A MULTWOOD curve: 21 voltages from -100 to +100 mV at each of the four concentrations.
void load_curve(ModelState& s, unsigned seed) {
  s.use_paramlist[1] = 1;
  s.woodhull_internal_external = EXTERNAL_BLOCK;
  s.woodhull_kdzero_min = 1e-7, s.woodhull_kdzero_max = 1e-1;
  s.woodhull_zdelta_min = 0.0, s.woodhull_zdelta_max = 3.0;
  s.woodhull_scale_min = 0.1, s.woodhull_scale_max = 10.0;
  s.FITLIMITS = 1;
  s.RAWDATATYPE = RAW_MULTWOOD;
  s.RAWDATAIV = 1;
  std::mt19937 generator(seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  int n = 0;
  for (double c : kConcentrations_M) {
    for (int i = 0; i < 21; ++i, ++n) {
      const auto at = static_cast<std::size_t>(n);
      const double v = -100.0 + 10.0 * i;
      const double blocked =
          testing::unblocked_pA(v) * testing::one_side_fraction(kKd_M, kZdelta, 1.0, c, v);
      s.data_voltage[at] = static_cast<float>(v);
      s.data_current[at] = static_cast<float>(testing::unblocked_pA(v));
      s.data_blocked_current[at] =
          static_cast<float>(blocked * (1.0 + kRelativeNoise * gauss(generator)));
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

struct Coverage {
  int kd = 0, zdelta = 0, scale = 0;
};

Coverage coverage(FitWeighting weighting, int draws) {
  Coverage covered;
  for (int draw = 0; draw < draws; ++draw) {
    auto s = testing::fresh_state();
    load_curve(*s, 500u + static_cast<unsigned>(draw));
    WoodhullFitSettings settings;
    settings.seeds = woodhull_seeds(*s);
    settings.weighting = weighting;
    const WoodhullFitRun fit = fit_woodhull(*s, settings, nullptr);
    const auto holds = [&](std::size_t j, double truth) {
      const auto& ci = fit.report.parameters.at(j).ci95;
      return ci && (*ci)[0] <= truth && truth <= (*ci)[1];
    };
    covered.kd += holds(0, kKd_M);
    covered.zdelta += holds(1, kZdelta);
    covered.scale += holds(2, 1.0);
  }
  return covered;
}

// Over 100 draws: relative weights hold each true value in 85 to 99 % of the draws; equal weights
// hold the scale in far fewer (about 60 %).
TEST(WoodhullWeights, RelativeWeightsGiveHonestIntervalsUnderProportionalNoise) {
  constexpr int kDraws = 100;
  const Coverage relative = coverage(FitWeighting::Relative, kDraws);
  RecordProperty("relative_kd", relative.kd);
  RecordProperty("relative_zdelta", relative.zdelta);
  RecordProperty("relative_scale", relative.scale);
  for (int hits : {relative.kd, relative.zdelta, relative.scale}) {
    EXPECT_GE(hits, 85);
    EXPECT_LE(hits, 99);
  }
  const Coverage equal = coverage(FitWeighting::None, kDraws);
  RecordProperty("none_kd", equal.kd);
  RecordProperty("none_zdelta", equal.zdelta);
  RecordProperty("none_scale", equal.scale);
  EXPECT_LT(equal.scale, 80);
}

TEST(WoodhullWeights, ReportNamesTheErrorModelAndSdWeightsNeedSds) {
  auto s = testing::fresh_state();
  load_curve(*s, 1);
  WoodhullFitSettings settings;
  settings.seeds = woodhull_seeds(*s);
  settings.weighting = FitWeighting::Relative;
  const WoodhullFitRun relative = fit_woodhull(*s, settings, nullptr);
  EXPECT_EQ(relative.report.weighting, FitWeighting::Relative);
  EXPECT_FALSE(relative.report.statistics.chi_square);

  settings.weighting = FitWeighting::Sd;
  const WoodhullFitRun refused = fit_woodhull(*s, settings, nullptr);
  ASSERT_TRUE(refused.refusal);
  EXPECT_NE(refused.refusal->find("point 1 (-100 mV)"), std::string::npos) << *refused.refusal;

  // With the true SDs the weighted sum of squares is chi-square with 81 degrees of freedom.
  s->RAWDATASD = 1;
  for (int i = 0; i < s->num_data_points; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const double v = s->data_voltage[at], c = s->data_conc_external[at];
    const double blocked =
        testing::unblocked_pA(v) * testing::one_side_fraction(kKd_M, kZdelta, 1.0, c, v);
    s->data_blocked_current_sd[at] =
        static_cast<float>(std::max(kRelativeNoise * std::abs(blocked), 1e-3));
  }
  const WoodhullFitRun weighted = fit_woodhull(*s, settings, nullptr);
  ASSERT_FALSE(weighted.refusal);
  const FitStatistics& st = weighted.report.statistics;
  ASSERT_TRUE(st.chi_square && st.chi_square_p_value);
  EXPECT_EQ(st.degrees_of_freedom, 81);
  EXPECT_GT(*st.chi_square_p_value, 0.001);
  EXPECT_LT(*st.chi_square, 81 + 5 * std::sqrt(2.0 * 81));
}

}  // namespace
}  // namespace kv
