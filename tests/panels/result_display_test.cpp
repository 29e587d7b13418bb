/*
 * Runs show_reversal_potentials against an in-memory user interface, then inspects the fields and
 * the main graph it leaves behind. One test has a crossing in both curves, the other has none and
 * expects the display to stay as it was.
 */
#include "panels/result_display.h"

#include <gtest/gtest.h>

#include "test_support.h"
#include "ui_port/memory_ui.h"

namespace kv {
namespace {

TEST(ShowReversalPotentials, WoodhullShowsAndMarksBothCurves) {
  auto s = testing::fresh_state();
  MemoryUi mui;
  Ui ui = mui.ui();
  s->active_model = ModelKind::Woodhull;
  s->x = {-20, -10, 0, 10};
  s->current = {-10, -5, 5, 10};
  s->blocked_current = {-4, -2, 2, 4};
  const auto vrev = show_reversal_potentials(*s, ui, 4);
  ASSERT_TRUE(vrev);
  EXPECT_DOUBLE_EQ(*vrev, -5.0);
  EXPECT_DOUBLE_EQ(mui.panels.get_number(Ctl::MainVrev), -5.0);
  EXPECT_DOUBLE_EQ(mui.panels.get_number(Ctl::MainVrevBlocked), -5.0);
  EXPECT_TRUE(mui.panels.is_visible(Ctl::MainVrevBlocked));
  // Both curves cross at -5 mV, yet each gets its own mark. The count is asserted first because
  // plots()[1] is read next.
  ASSERT_EQ(mui.main_graph.plots().size(), 2u);
  EXPECT_EQ(mui.main_graph.plots()[1].color, colors::black);
}

TEST(ShowReversalPotentials, WithoutCrossingKeepsTheFieldAndMarksNothing) {
  auto s = testing::fresh_state();
  MemoryUi mui;
  Ui ui = mui.ui();
  // A nonzero starting value reveals whether a failed search clears or overwrites the field.
  mui.panels.set_number(Ctl::MainVrev, 12.5);
  s->x = {0, 10};
  s->current = {1, 2};
  EXPECT_FALSE(show_reversal_potentials(*s, ui, 2));
  EXPECT_DOUBLE_EQ(mui.panels.get_number(Ctl::MainVrev), 12.5);
  EXPECT_TRUE(mui.main_graph.plots().empty());
  EXPECT_FALSE(mui.panels.is_visible(Ctl::MainVrevBlocked));
}

}  // namespace
}  // namespace kv
