#include "models/reversal.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"
#include "ui_port/memory_ui.h"

namespace kv {
namespace {

TEST(ZeroCrossing, Cases) {
  struct Case {
    const char* name;
    std::vector<double> x, y;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"rising", {-20, -10, 0, 10}, {-10, -5, 5, 10}, -5.0},
      {"falling", {-20, -10, 0, 10}, {10, 5, -5, -10}, -5.0},
      {"first crossing of two", {0, 10, 20, 30}, {-1, 1, -1, 1}, 5.0},
      {"zero point does not end the search", {0, 10, 20}, {-5, 0, 5}, 10.0},
      {"first point zero looks for a positive value", {0, 10, 20}, {0, -5, 5}, 15.0},
      {"no sign change", {0, 10, 20}, {1, 2, 3}, std::nullopt},
      {"all zero", {0, 10, 20}, {0, 0, 0}, std::nullopt},
      {"one point", {0}, {-1}, std::nullopt},
      {"equal voltages around the change", {0, 10, 10}, {-1, -1, 1}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = zero_crossing(c.x.data(), c.y.data(), static_cast<int>(c.x.size()));
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (got) {
      EXPECT_NEAR(*got, *c.expected, 1e-12) << c.name;
    }
  }
}

TEST(GetVReversal, WoodhullShowsAndMarksBothCurves) {
  auto s = testing::fresh_state();
  MemoryUi mui;
  Ui ui = mui.ui();
  s->MODEL = WOODHULL_MODEL;
  s->x = {-20, -10, 0, 10};
  s->current = {-10, -5, 5, 10};
  s->blocked_current = {-4, -2, 2, 4};
  const auto vrev = GetVReversal(*s, ui, 4);
  ASSERT_TRUE(vrev);
  EXPECT_DOUBLE_EQ(*vrev, -5.0);
  EXPECT_DOUBLE_EQ(mui.panels.get_number(Ctl::MainVrev), -5.0);
  EXPECT_DOUBLE_EQ(mui.panels.get_number(Ctl::MainVrevBlocked), -5.0);
  EXPECT_TRUE(mui.panels.is_visible(Ctl::MainVrevBlocked));
  ASSERT_EQ(mui.main_graph.plots().size(), 2u);
  EXPECT_EQ(mui.main_graph.plots()[1].color, colors::black);
}

TEST(GetVReversal, WithoutCrossingKeepsTheFieldAndMarksNothing) {
  auto s = testing::fresh_state();
  MemoryUi mui;
  Ui ui = mui.ui();
  mui.panels.set_number(Ctl::MainVrev, 12.5);
  s->x = {0, 10};
  s->current = {1, 2};
  EXPECT_FALSE(GetVReversal(*s, ui, 2));
  EXPECT_DOUBLE_EQ(mui.panels.get_number(Ctl::MainVrev), 12.5);
  EXPECT_TRUE(mui.main_graph.plots().empty());
  EXPECT_FALSE(mui.panels.is_visible(Ctl::MainVrevBlocked));
}

}  // namespace
}  // namespace kv
