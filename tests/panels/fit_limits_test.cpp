/*
 * Checks the fit limits in both directions: update_fit_panel shows the state's limits and dims the
 * controls the chosen block side does not fit, and update_fit_array copies controls back into the
 * state. The two are not mirror images, because the Woodhull limits are shown but not stored back.
 * Array entries are used from index 1, each a pair of minimum and maximum, and the bool given to
 * the control lookups selects the maximum when true.
 */
#include "panels/fit_limits.h"

#include <gtest/gtest.h>

#include "test_support.h"
#include "ui_port/memory_ui.h"

namespace kv {
namespace {

TEST(FitLimits, ThePanelShowsEveryLimit) {
  auto s = testing::fresh_state();
  MemoryPanels p;
  s->woodhull_kdzero_min = 1e-7;
  s->woodhull_scale_max = 2.0;
  s->woodhull_delta_max = 1.0;
  for (int k = 1; k <= 9; ++k) {
    // Each pair gets its own numbers, so a control tied to the wrong entry is noticed: entry 3 is
    // -3 and 3 here but -30 and 30 for the barrier.
    s->fitlimits_pnp[static_cast<std::size_t>(k)] = {-k * 1.0, k * 1.0};
    s->fitlimits_barrier[static_cast<std::size_t>(k)] = {-k * 10.0, k * 10.0};
  }
  update_fit_panel(*s, p);
  EXPECT_DOUBLE_EQ(p.get_number(Ctl::LimKdZeroMin), 1e-7);
  EXPECT_DOUBLE_EQ(p.get_number(Ctl::LimScaleMax), 2.0);
  EXPECT_DOUBLE_EQ(p.get_number(Ctl::LimDeltaMax), 1.0);
  for (int k = 1; k <= 8; ++k) {
    EXPECT_DOUBLE_EQ(p.get_number(pnp_limit_control(k, false)), -k * 1.0);
    EXPECT_DOUBLE_EQ(p.get_number(pnp_limit_control(k, true)), k * 1.0);
  }
  for (int k = 1; k <= 9; ++k) {
    EXPECT_DOUBLE_EQ(p.get_number(barrier_limit_control(k, false)), -k * 10.0);
    EXPECT_DOUBLE_EQ(p.get_number(barrier_limit_control(k, true)), k * 10.0);
  }
}

TEST(FitLimits, TheBlockSideEnablesTheLimitsItFits) {
  struct Case {
    int side;
    bool kd2, zdelta, z, delta;  // dimmed
  };
  // Internal and external block fit the product z*delta; permeant block fits z and delta
  // separately, plus a second Kd. The zdelta flag is therefore the opposite of the other three.
  const Case cases[] = {{INTERNAL_BLOCK, true, false, true, true},
                        {EXTERNAL_BLOCK, true, false, true, true},
                        {PERMEANT_BLOCK, false, true, false, false}};
  for (const Case& c : cases) {
    auto s = testing::fresh_state();
    MemoryPanels p;
    // Starting dimmed makes the update visible: this control must be enabled, while the scale
    // minimum must stay dimmed.
    p.set_dimmed(Ctl::LimKdZeroMin, true);
    p.set_dimmed(Ctl::LimScaleMin, true);  // the scale pair is left as it is
    s->woodhull_internal_external = c.side;
    update_fit_panel(*s, p);
    EXPECT_FALSE(p.is_dimmed(Ctl::LimKdZeroMin));
    EXPECT_TRUE(p.is_dimmed(Ctl::LimScaleMin));
    EXPECT_FALSE(p.is_dimmed(Ctl::LimScaleMax));
    // Each tuple holds a minimum control, its maximum control and the dimming expected of both.
    for (auto [low, high, dimmed] : {std::tuple{Ctl::LimKdZero2Min, Ctl::LimKdZero2Max, c.kd2},
                                     std::tuple{Ctl::LimZDeltaMin, Ctl::LimZDeltaMax, c.zdelta},
                                     std::tuple{Ctl::LimZMin, Ctl::LimZMax, c.z},
                                     std::tuple{Ctl::LimDeltaMin, Ctl::LimDeltaMax, c.delta}}) {
      EXPECT_EQ(p.is_dimmed(low), dimmed) << c.side;
      EXPECT_EQ(p.is_dimmed(high), dimmed) << c.side;
    }
    for (int k = 1; k <= 8; ++k) EXPECT_FALSE(p.is_dimmed(pnp_limit_control(k, true)));
  }
}

TEST(FitLimits, ClosingThePanelStoresThePnpAndBarrierPairsOnly) {
  auto s = testing::fresh_state();
  MemoryPanels p;
  for (int k = 1; k <= 8; ++k) p.set_number(pnp_limit_control(k, true), k + 0.5);
  for (int k = 1; k <= 9; ++k) p.set_number(barrier_limit_control(k, false), -k * 1.0);
  p.set_number(Ctl::LimKdZeroMax, 0.1);
  // Entry 9 lies beyond the eight PNP pairs copied from the panel, so these values must survive
  // the store.
  s->fitlimits_pnp[9] = {7.0, 8.0};
  update_fit_array(*s, p);
  for (int k = 1; k <= 8; ++k) {
    EXPECT_DOUBLE_EQ(s->fitlimits_pnp[static_cast<std::size_t>(k)][1], k + 0.5);
  }
  for (int k = 1; k <= 9; ++k) {
    EXPECT_DOUBLE_EQ(s->fitlimits_barrier[static_cast<std::size_t>(k)][0], -k * 1.0);
  }
  EXPECT_DOUBLE_EQ(s->fitlimits_pnp[9][0], 7.0);
  // The 0.1 typed into the Woodhull control does not reach the state, which keeps the 0 it started
  // with.
  EXPECT_DOUBLE_EQ(s->woodhull_kdzero_max, 0.0);
}

}  // namespace
}  // namespace kv
