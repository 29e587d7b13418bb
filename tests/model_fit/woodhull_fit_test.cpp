// The Woodhull fit: the model function, the fit points and seeds, recovery of known block
// parameters from synthetic blocked currents, progress and stop.
#include "model_fit/woodhull_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"
#include "woodhull_reference.h"

namespace kv {
namespace {

using testing::one_side_fraction;
using testing::permeant_fraction;
using testing::unblocked_pA;

// Each test runs on its own fixture object, so changes to the model state do not carry over from
// one test to the next.
class WoodhullFit : public ::testing::Test {
 protected:
  std::unique_ptr<ModelState> s = testing::fresh_state();

  void SetUp() override {
    // The fit point test expects this value back in fit_vrev_mV after loading.
    s->woodhull_vrev = -30.0;
    s->use_paramlist[1] = 1;
  }

  // n measured points from v0 in steps of dv (mV) with the blocked current of f(v).
  void load_measured(int n, double v0_mV, double dv_mV, const std::function<double(double)>& f,
                     std::uint8_t type = RAW_WOOD) {
    // Fills only the measured arrays. Fit points come from load_woodhull_fit_points afterwards, or
    // are set by hand where a test calls woodhull_func directly.
    s->RAWDATATYPE = type;
    s->RAWDATAIV = 1;
    s->num_data_points = n;
    for (int i = 0; i < n; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const double v = v0_mV + dv_mV * i;
      s->data_voltage[at] = static_cast<float>(v);
      s->data_current[at] = static_cast<float>(unblocked_pA(v));
      s->data_blocked_current[at] = static_cast<float>(unblocked_pA(v) * f(v));
    }
  }

  // External block of Kd 1e-4 M and z*delta 0.8 at 21 voltages from -100 to +100 mV, fit
  // points loaded, seeds off by a factor of 3.
  WoodhullFitSettings external_block_fit() {
    s->woodhull_internal_external = EXTERNAL_BLOCK;
    s->woodhull_external_conc = 1e-4;
    s->kdzero = 3e-4;
    // The one-sided seed is z times delta, here 3.0 * 0.8 = 2.4, three times the true 0.8 and
    // still below the upper limit of 3.0.
    s->woodhull_z = 3.0;
    s->woodhull_delta = 0.8;
    s->woodhull_kdzero_min = 1e-7;
    s->woodhull_kdzero_max = 1e-2;
    s->woodhull_zdelta_max = 3.0;
    s->woodhull_scale_min = 0.1;
    s->woodhull_scale_max = 10.0;
    s->FITLIMITS = 1;
    load_measured(21, -100.0, 10.0,
                  [](double v) { return one_side_fraction(1e-4, 0.8, 1, 1e-4, v); });
    // Must follow load_measured, since it copies the blocked currents into the fit arrays.
    load_woodhull_fit_points(*s);
    WoodhullFitSettings settings;
    // Read after the state is complete: the seeds depend on z, delta and the blocking side.
    settings.seeds = woodhull_seeds(*s);
    settings.rng_seed = 2024u;
    settings.starts = 1;
    return settings;
  }
};

// Each case evaluates one point with the parameters in column 2 of vertex (row 1 Kd, row 2
// z*delta, row 3 scale) and reads the model current from fitarray[2]. No minimiser runs.
TEST_F(WoodhullFit, ModelFunctionCases) {
  struct Case {
    const char* name;
    int side;
    double kd_row;     // row 1 as the minimiser leaves it
    double blocker_M;  // on the blocking side
    double v_mV;
    double vrev_mV;      // reversal potential of the measured unblocked curve
    double expected_pA;  // model blocked current
  };
  const double zd = 0.8;
  // Kept in double while the measured array holds float, so the 1e-12 tolerance below needs a
  // current that float stores exactly. Another voltage may need a wider one.
  const double at_50 = unblocked_pA(50.0);
  const Case cases[] = {
      {"external block", EXTERNAL_BLOCK, 1e-4, 1e-4, 50.0, -30.0,
       at_50 * one_side_fraction(1e-4, zd, +1, 1e-4, 50.0)},
      {"internal block", INTERNAL_BLOCK, 1e-4, 1e-4, 50.0, -30.0,
       at_50 * one_side_fraction(1e-4, zd, -1, 1e-4, 50.0)},
      {"negative Kd counts as its magnitude", EXTERNAL_BLOCK, -1e-4, 1e-4, 50.0, -30.0,
       at_50 * one_side_fraction(1e-4, zd, +1, 1e-4, 50.0)},
      {"Kd 0 blocks every channel", EXTERNAL_BLOCK, 0.0, 1e-4, 50.0, -30.0, 0.0},
      {"Kd 0 without blocker blocks nothing", EXTERNAL_BLOCK, 0.0, 0.0, 50.0, -30.0, at_50},
      {"point at the reversal potential", EXTERNAL_BLOCK, 1e-4, 1e-4, 50.0, 50.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s->woodhull_internal_external = c.side;
    s->fit_vrev_mV = c.vrev_mV;
    // The side that does not block gets 1 M, 10,000 times the usual 1e-4 M, so a mix-up of the
    // sides shows in the current.
    s->woodhull_internal_conc = c.side == INTERNAL_BLOCK ? c.blocker_M : 1.0;
    s->woodhull_external_conc = c.side == EXTERNAL_BLOCK ? c.blocker_M : 1.0;
    load_measured(1, c.v_mV, 0.0, [](double) { return 0.0; });
    s->numfitpts = 1;
    s->fitarray[0][0] = c.v_mV;
    s->vertex[1][2] = c.kd_row;
    s->vertex[2][2] = zd;
    // A scale other than 1 shows that the model applies it: the expected current is halved.
    s->vertex[3][2] = 0.5;  // scale
    woodhull_func(*s, 2);
    EXPECT_TRUE(testing::near_rel(s->fitarray[2][0], 0.5 * c.expected_pA, 1e-12, 1e-12));
    // The function also rewrites row 1 in place, so the trial Kd of -1e-4 must not stay negative
    // in the vertex.
    EXPECT_GE(s->vertex[1][2], 0.0);
  }
}

TEST_F(WoodhullFit, MultwoodTakesTheBlockerConcentrationOfEveryPoint) {
  load_measured(
      3, -50.0, 50.0, [](double) { return 0.0; }, RAW_MULTWOOD);
  const float external[] = {1e-5f, 1e-4f, 1e-3f};
  for (std::size_t i = 0; i < 3; ++i) {
    s->data_conc_external[i] = external[i];
    // Twice the external value, so that the two sides cannot be confused.
    s->data_conc_internal[i] = 2.0f * external[i];
    s->fitarray[0][i] = s->data_voltage[i];
  }
  s->numfitpts = 3;
  s->woodhull_internal_external = EXTERNAL_BLOCK;
  s->vertex[1][0] = 1e-4;
  s->vertex[2][0] = 0.8;
  s->vertex[3][0] = 1.0;
  woodhull_func(*s, 0);
  // The measured values are floats, good to about 6e-8 relative, hence the tolerance of 1e-6.
  for (std::size_t i = 0; i < 3; ++i) {
    const double v = s->data_voltage[i];
    EXPECT_TRUE(testing::near_rel(
        s->fitarray[2][i], unblocked_pA(v) * one_side_fraction(1e-4, 0.8, +1, external[i], v),
        1e-6));
  }

  // A permeant fit leaves the last point's concentrations in the model state.
  s->woodhull_internal_external = PERMEANT_BLOCK;
  // Rows 1 to 5 in a permeant fit: Kd, second Kd, z, delta, scale. Row 0 is skipped.
  const double k[] = {1e-4, 0.5, 2.0, 0.6, 1.0};
  for (std::size_t j = 0; j < 5; ++j) s->vertex[j + 1][0] = k[j];
  woodhull_func(*s, 0);
  // Exact comparison works because a float widens to double without rounding.
  EXPECT_EQ(s->woodhull_external_conc, static_cast<double>(external[2]));
  EXPECT_EQ(s->woodhull_internal_conc, static_cast<double>(2.0f * external[2]));
  const double v0 = s->data_voltage[0];
  EXPECT_TRUE(testing::near_rel(
      s->fitarray[2][0],
      unblocked_pA(v0) * permeant_fraction(1e-4, 0.5, 2.0, 0.6, s->data_conc_internal[0],
                                           s->data_conc_external[0], v0),
      1e-6));
}

TEST_F(WoodhullFit, FitPointsAndSeedsComeFromTheMeasuredCurveAndTheModelState) {
  // Data of another type are refused silently, while a Woodhull curve of 501 points is refused
  // with an error message.
  load_measured(
      21, -100.0, 10.0, [](double) { return 0.5; }, RAW_MVPA);
  EXPECT_FALSE(check_woodhull_fit_data(*s).can_fit);
  EXPECT_TRUE(check_woodhull_fit_data(*s).messages.empty());
  load_measured(501, -100.0, 0.4, [](double) { return 0.5; });
  const FitDataCheck too_long = check_woodhull_fit_data(*s);
  EXPECT_FALSE(too_long.can_fit);
  ASSERT_EQ(too_long.messages.items().size(), 1u);
  EXPECT_EQ(too_long.messages.items()[0].title, "! Error");

  // Reloaded because the earlier calls left 501 points in the state.
  load_measured(21, -100.0, 10.0, [](double) { return 0.5; });
  ASSERT_TRUE(check_woodhull_fit_data(*s).can_fit);
  load_woodhull_fit_points(*s);
  EXPECT_EQ(s->numfitpts, 21);
  EXPECT_EQ(s->fitarray[1][20], static_cast<double>(s->data_blocked_current[20]));
  EXPECT_EQ(s->fit_vrev_mV, -30.0);

  s->woodhull_z = 2.0;
  s->woodhull_delta = 0.3;
  s->woodhull_internal_external = INTERNAL_BLOCK;
  // Internal block counts the distance from the other side: 2.0 * (1 - 0.3) = 1.4. External block
  // gives 2.0 * 0.3 = 0.6.
  EXPECT_DOUBLE_EQ(woodhull_seeds(*s).zdelta, 1.4);
  s->woodhull_internal_external = EXTERNAL_BLOCK;
  EXPECT_DOUBLE_EQ(woodhull_seeds(*s).zdelta, 0.6);
  EXPECT_EQ(woodhull_seeds(*s).scale, 1.0);
}

TEST_F(WoodhullFit, RecoversOneSidedBlockWithoutAWindow) {
  const WoodhullFitSettings settings = external_block_fit();
  const WoodhullFitRun fit = fit_woodhull(*s, settings, nullptr);
  EXPECT_EQ(fit.result, FitEnd::Converged);
  // The curve has no noise beyond float rounding, so 1 % is reachable from seeds three times too
  // high.
  EXPECT_TRUE(testing::near_rel(fit.values.kd_M, 1e-4, 0.01));
  EXPECT_TRUE(testing::near_rel(fit.values.zdelta, 0.8, 0.01));
  EXPECT_TRUE(testing::near_rel(fit.values.scale, 1.0, 0.01));
  EXPECT_EQ(fit.values.z, settings.seeds.z) << "not fitted in one-sided block";
  EXPECT_EQ(fit.evaluations, s->numeval);
  // Equals a root mean square misfit below 0.007 pA per point.
  EXPECT_LT(fit.sum_of_squares, 1e-3);  // pA^2 over 21 points
  EXPECT_TRUE(fit.messages.empty());
  EXPECT_EQ(s->kdzero, 3e-4) << "the model state keeps its seeds";
}

TEST_F(WoodhullFit, ProgressIsReportedAndAStopEndsTheFitWithInterrupt) {
  WoodhullFitSettings settings = external_block_fit();
  s->fractolerance = 0.0;  // never converges
  s->numiterations = 100000000;
  int reports = 0;
  RunProgress last;
  // The callback needs the control that is built from it, so it goes through this pointer, which
  // must be set before the fit starts.
  RunControl* control_in_use = nullptr;
  RunControl control([&](const RunProgress& progress) {
    last = progress;
    // Equality makes the request once, on report 500.
    if (++reports == 500) control_in_use->request_stop();
  });
  control_in_use = &control;
  const WoodhullFitRun fit = fit_woodhull(*s, settings, &control);
  EXPECT_EQ(fit.result, FitEnd::StoppedByUser);
  EXPECT_LT(reports, 600) << "the stop is seen within an iteration";
  EXPECT_EQ(last.total, 100000000);
  // The last report carries the final count, even when the fit was stopped.
  EXPECT_EQ(last.done, fit.evaluations);
}

}  // namespace
}  // namespace kv
