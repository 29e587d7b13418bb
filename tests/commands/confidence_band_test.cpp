// The 95 % band of a fitted barrier curve against the delta method computed here with the
// model's own analytic derivatives: half-width t(0.975, dof) * sqrt(g' C g), C the covariance
// of the free variables from their standard errors and correlations.
#include "commands/confidence_band.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "fit/fit_statistics.h"
#include "io/param_file.h"
#include "model_fit/barrier_fit.h"
#include "requests/fit_request.h"
#include "test_support.h"

namespace kv {
namespace {

TEST(ConfidenceBand, BarrierBandIsTheDeltaMethodOfTheFit) {
  auto s = testing::fresh_state();
  ASSERT_TRUE(load_param_file(*s, std::string(KV_EXAMPLES_DIR) + "/param.def").is_read);
  // A curve of the model itself with a known alternating scatter of 1 %.
  std::vector<double> voltage_mV;
  for (int i = 0; i <= 16; ++i) voltage_mV.push_back(-80.0 + 10.0 * i);
  const auto truth = barrier_model_current(*s, 1, voltage_mV);
  ASSERT_TRUE(truth.has_value());
  FitPair pair{{"synthetic", voltage_mV, *truth, {}}, 1};
  for (std::size_t i = 0; i < truth->size(); ++i) {
    pair.curve.current_pA[i] *= 1.0 + (i % 2 == 0 ? 0.01 : -0.01);
  }
  ModelFitSettings settings;
  settings.free = {true, true, false, false, false, false, false, false, false};  // ga1, ga2
  settings.starts = 2;
  settings.intervals = IntervalMethod::Linear;
  const ModelFitRun run = run_model_fit(*s, FitModel::Barrier, {pair}, settings, nullptr);
  ASSERT_NE(run.report.end, FitEnd::Failed);

  const auto bands = confidence_bands(*s, FitModel::Barrier, {pair}, run.values, run.report);
  ASSERT_TRUE(bands.has_value());
  ASSERT_EQ(bands->size(), 1u);

  auto fitted = std::make_unique<ModelState>(*s);
  fitted->barrier_ga1 = run.values[0];
  fitted->barrier_ga2 = run.values[1];
  const auto center = barrier_model_current(*fitted, 1, voltage_mV);
  const auto gradient = barrier_model_current_derivatives(*fitted, 1, voltage_mV);
  ASSERT_TRUE(center && gradient);
  const double se[2] = {*run.report.parameters[0].standard_error,
                        *run.report.parameters[1].standard_error};
  const double r = run.report.statistics.correlation[0][1];
  const double t = student_t_975(run.report.statistics.degrees_of_freedom);
  for (std::size_t j = 0; j < voltage_mV.size(); ++j) {
    const double g0 = (*gradient)[j][0], g1 = (*gradient)[j][1];
    const double variance = g0 * g0 * se[0] * se[0] + g1 * g1 * se[1] * se[1] +
                            2.0 * g0 * g1 * r * se[0] * se[1];
    const double half = t * std::sqrt(variance);
    const double got = ((*bands)[0].high_pA[j] - (*bands)[0].low_pA[j]) / 2.0;
    // Central differences against dual numbers: agreement to 1e-5 of the half-width.
    EXPECT_NEAR(got, half, 1e-5 * half + 1e-15) << "at " << voltage_mV[j] << " mV";
    EXPECT_NEAR(((*bands)[0].high_pA[j] + (*bands)[0].low_pA[j]) / 2.0, (*center)[j],
                1e-12 * std::abs((*center)[j]) + 1e-15);
  }
}

}  // namespace
}  // namespace kv
