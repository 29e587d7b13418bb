/*
 * Checks the starting values of the model state and the rules applied to its curves: what is
 * carried over when a simulated curve becomes the previous one, which measured and simulated kinds
 * clash, and what erasing the measured curve leaves behind. Each test that needs a state takes its
 * own from fresh_state and reads the results back from it, so no test depends on another having
 * run.
 */
#include "state/curve_rules.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace kv {
namespace {

TEST(ModelState, StartsWithTheInitialValues) {
  auto s = testing::fresh_state();
  EXPECT_EQ(s->active_model, ModelKind::Ghk);
  EXPECT_EQ(s->current_parameter, 1);
  EXPECT_DOUBLE_EQ(s->temperature, 296.0);
  EXPECT_EQ(s->FITLIMITS, 1);
  EXPECT_EQ(s->woodhull_permeant_ion_name, "Na+");
  EXPECT_EQ(s->woodhull_block_ion_name, "spermine4+");
  EXPECT_DOUBLE_EQ(s->kdzero, 1e-05);
  EXPECT_EQ(s->woodhull_internal_external, EXTERNAL_BLOCK);
  EXPECT_DOUBLE_EQ(s->barrier_valence2, 2.0);
  EXPECT_DOUBLE_EQ(s->barrier_valence3, -1.0);
  EXPECT_EQ(s->woodhull_num_iv_pts, 10);
  EXPECT_EQ(s->numiterations, 2300);
  EXPECT_DOUBLE_EQ(s->fractolerance, 1e-06);
  EXPECT_EQ(s->numsmoothpts, 7);
  EXPECT_EQ(s->smooth_type, 1);
  // Parameter lists are numbered from 1 up to and including kNumParamLists, and use_paramlist is
  // indexed by the same number.
  for (int k = 1; k <= kNumParamLists; ++k) {
    EXPECT_EQ(s->use_paramlist[k], 0);
    EXPECT_DOUBLE_EQ(s->list(k).ion1_internal_conc, 0.0);
    EXPECT_DOUBLE_EQ(s->list(k).voltage_step, 0.0);
    EXPECT_TRUE(s->list(k).charge_file.empty());
  }
}

TEST(ModelState, FirstUsedFitlist) {
  auto s = testing::fresh_state();
  // With no list marked the answer falls back to 1. With 7 and 4 marked the lowest number wins,
  // whatever the order of marking.
  EXPECT_EQ(first_used_fitlist(*s), 1);
  s->use_paramlist[7] = 1;
  s->use_paramlist[4] = 1;
  EXPECT_EQ(first_used_fitlist(*s), 4);
}

TEST(FixedText, TruncatesToItsCapacity) {
  NameText name(std::string(200, 'a'));
  EXPECT_EQ(name.size(), 29u);
  name = "K+";
  EXPECT_EQ(name, "K+");
}

TEST(KeepPreviousCurve, FullFormCopiesBlockedCurrentOnlyFromAWoodhullCurve) {
  auto s = testing::fresh_state();
  s->num_simulated_pts = 2;
  s->x = {1, 2};
  s->current = {3, 4};
  s->blocked_current = {5, 6};
  s->flux3 = {7, 8};
  s->DATATYPE = CURVE_WOODHULL;
  keep_previous_curve(*s, KeepForm::Full);
  EXPECT_EQ(s->LASTDATATYPE, CURVE_WOODHULL);
  EXPECT_DOUBLE_EQ(s->last_blocked_current[1], 6);
  EXPECT_DOUBLE_EQ(s->last_flux3[1], 0.0);

  s->DATATYPE = CURVE_FLUX3;
  keep_previous_curve(*s, KeepForm::Full);
  // The first call left 6 here, so 0 shows that a column which does not belong to the new curve is
  // cleared, not left over.
  EXPECT_DOUBLE_EQ(s->last_blocked_current[1], 0.0);
  EXPECT_DOUBLE_EQ(s->last_flux3[1], 8);
  EXPECT_EQ(s->last_num_simulated_pts, 2);
}

TEST(KeepPreviousCurve, FluxFormLeavesTheCurrentColumns) {
  auto s = testing::fresh_state();
  s->num_simulated_pts = 1;
  s->current = {9};
  s->flux1 = {2};
  // The -1 is a marker: had the flux form copied the currents, it would have become 9.
  s->last_current = {-1};
  s->DATATYPE = CURVE_FLUX2;
  keep_previous_curve(*s, KeepForm::Flux);
  EXPECT_DOUBLE_EQ(s->last_current[0], -1);
  EXPECT_DOUBLE_EQ(s->last_flux1[0], 2);
}

TEST(CurveRules, KindCheck) {
  struct Case {
    std::uint8_t raw, sim;
    bool incompatible;
  };
  // RAW_MULTWOOD goes with CURVE_FLUX2 although RAW_WOOD does not, and CURVE_NONE does not clash
  // with the flux kind tried here.
  const Case cases[] = {{RAW_WOOD, CURVE_FLUX2, true},      {RAW_MVPA, CURVE_FLUX3, true},
                        {RAW_FLX3, CURVE_CURRENT, true},    {RAW_FLX4, CURVE_WOODHULL, true},
                        {RAW_WOOD, CURVE_CURRENT, false},   {RAW_FLX3, CURVE_FLUX3, false},
                        {RAW_MULTWOOD, CURVE_FLUX2, false}, {RAW_FLX4, CURVE_NONE, false}};
  for (const auto& c : cases) {
    // The kinds are cast to int because a std::uint8_t would be streamed as a character.
    EXPECT_EQ(is_incompatible_kind(c.raw, c.sim), c.incompatible)
        << int(c.raw) << " over " << int(c.sim);
  }
}

TEST(CurveRules, EraseKeepsTypeBlockedCurrentAndConcentrations) {
  auto s = testing::fresh_state();
  s->num_data_points = 3;
  s->RAWDATAIV = 1;
  s->RAWDATATYPE = RAW_MULTWOOD;
  s->data_voltage[0] = 5;
  s->data_blocked_current[0] = 6;
  s->data_conc_external[0] = 7;
  erase_measured_curve(*s);
  EXPECT_EQ(s->num_data_points, 0);
  EXPECT_EQ(s->RAWDATAIV, 0);
  EXPECT_EQ(s->RAWDATATYPE, RAW_MULTWOOD);
  // An erased file name is a single newline, not an empty string.
  EXPECT_EQ(s->data_filename, "\n");
  EXPECT_EQ(s->data_voltage[0], 0.0f);
  EXPECT_EQ(s->data_blocked_current[0], 6.0f);
  EXPECT_EQ(s->data_conc_external[0], 7.0f);
}

}  // namespace
}  // namespace kv
