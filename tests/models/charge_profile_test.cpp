/*
 * Builds a charge profile along positions 0 to 1 from a baseline plus rectangular steps, and
 * checks grid, charges and smoothing against values worked out by hand. The tests set step,
 * smoothing and point-count fields on a shared model state, then call redistribute_charge_x to lay
 * out the positions and, where charges matter, compute_charge_profile to fill them in that order.
 * The last test compares this path with charge_profile_from_steps, which returns its own vector.
 */
#include "models/charge_profile.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace kv {
namespace {

class ChargeProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s->list(1).num_charge_points = 11;
    s->numsmoothpts = 1;  // width 1: smoothing changes nothing
    s->step_baseline = -0.5;
  }
  // GoogleTest builds a new fixture for each test, so settings do not carry over between tests,
  // though they do between the cases looped over inside one.
  std::unique_ptr<ModelState> s = testing::fresh_state();
};

TEST_F(ChargeProfileTest, StepIncludesBothEnds) {
  s->step_startx1 = 0.2;
  s->step_endx1 = 0.4;
  s->step_height1 = -1;
  redistribute_charge_x(*s);
  compute_charge_profile(*s);
  for (int i = 0; i < 11; ++i) {
    EXPECT_NEAR(s->chargepoints[i].position, i * 0.1, 1e-12);
    // The grid positions 0.2 and 0.4 are computed as i * (1/10), exactly at or inside the ends.
    const bool in_step = i >= 2 && i <= 4;
    EXPECT_DOUBLE_EQ(s->chargepoints[i].charge, in_step ? -1.5 : -0.5) << i;
  }
}

TEST_F(ChargeProfileTest, OverlappingStepsAddAndTheThirdStepIsIgnored) {
  // The 1e-9 margins put grid points 0.3 and 0.5 clearly inside their steps, whatever the rounding
  // of i * 0.1.
  s->step_startx1 = 0.3 - 1e-9;
  s->step_endx1 = 0.7;
  s->step_height1 = -1;
  s->step_startx2 = 0.1;
  s->step_endx2 = 0.5 + 1e-9;
  s->step_height2 = -2;
  s->step_startx3 = 0.0;
  s->step_endx3 = 1.0;
  s->step_height3 = 100;
  redistribute_charge_x(*s);
  compute_charge_profile(*s);
  // Position 0.4 lies in both steps: -0.5 - 1 - 2 = -3.5. Position 0.6 is only in the first, 0.2
  // only in the second.
  EXPECT_DOUBLE_EQ(s->chargepoints[4].charge, -3.5);
  EXPECT_DOUBLE_EQ(s->chargepoints[6].charge, -1.5);
  EXPECT_DOUBLE_EQ(s->chargepoints[2].charge, -2.5);
  // Step 3 spans the whole profile, so if it counted this would be 99.5.
  EXPECT_DOUBLE_EQ(s->chargepoints[10].charge, -0.5);
}

TEST_F(ChargeProfileTest, PointCountIsKeptWithinTwoAndFiveHundred) {
  struct Case {
    int requested, used;
  };
  for (const Case c : {Case{2, 2}, Case{1, 2}, Case{0, 2}, Case{-5, 2}, Case{900, 500}}) {
    s->list(1).num_charge_points = c.requested;
    redistribute_charge_x(*s);
    EXPECT_EQ(charge_point_count(*s), c.used);
    EXPECT_DOUBLE_EQ(s->chargepoints[0].position, 0.0);
    EXPECT_DOUBLE_EQ(s->chargepoints[c.used - 1].position, 1.0);
  }
}

TEST_F(ChargeProfileTest, SmoothingNeverReachesPastTheProfile) {
  // List 1 holds more points than the first list in use; the extra entries are stale.
  s->use_paramlist[2] = 1;
  s->list(2).num_charge_points = 5;
  s->list(1).num_charge_points = 9;
  s->numsmoothpts = 3;
  s->smooth_type = 0;
  // A window of 3 centred on point 4 would reach point 5; its 1000 would then show up in the
  // result.
  for (auto& p : s->chargepoints) p.charge = 1000.0;
  redistribute_charge_x(*s);
  compute_charge_profile(*s);
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(s->chargepoints[i].charge, -0.5) << i;
}

// A fit rebuilds the profile many times without a state; it must be the profile the state's own
// computation gives, to the last bit, whatever the smoothing and the counts.
TEST_F(ChargeProfileTest, ProfileFromStepsIsTheStatesProfile) {
  struct Case {
    int smooth_type, width, list1_points, used_list_points;
  };
  s->step_startx1 = 0.25;
  s->step_endx1 = 0.55;
  s->step_height1 = -1.3;
  s->step_startx2 = 0.5;
  s->step_endx2 = 0.9;
  s->step_height2 = 0.7;
  for (const Case c :
       {Case{1, 7, 101, 101}, Case{0, 5, 101, 101}, Case{1, 9, 40, 60}, Case{0, 3, 80, 31}}) {
    SCOPED_TRACE(c.used_list_points);
    s->smooth_type = c.smooth_type;
    s->numsmoothpts = c.width;
    s->list(1).num_charge_points = c.list1_points;
    // Clearing the flags makes list 3 the first in use, so its count must win whether list 1 holds
    // fewer points (40 against 60) or more (80 against 31).
    s->use_paramlist = {};
    s->use_paramlist[3] = 1;
    s->list(3).num_charge_points = c.used_list_points;
    redistribute_charge_x(*s);
    compute_charge_profile(*s);
    const auto profile =
        charge_profile_from_steps(step_description(*s), c.used_list_points, charge_smoothing(*s));
    ASSERT_EQ(profile.size(), static_cast<std::size_t>(c.used_list_points));
    for (std::size_t i = 0; i < profile.size(); ++i) {
      // Exact comparison, without the few-ulp allowance of EXPECT_DOUBLE_EQ.
      EXPECT_EQ(profile[i].position, s->chargepoints[i].position) << i;
      EXPECT_EQ(profile[i].charge, s->chargepoints[i].charge) << i;
    }
  }
}

}  // namespace
}  // namespace kv
