/*
 * Checks the search for the voltage at which a sampled curve changes sign, first on bare arrays
 * through zero_crossing, then on a model state through GetVReversal. The first test is a table of
 * short curves whose crossings can be worked out by hand. The second keeps the same curves and
 * changes only the active model, so a difference in the blocked result comes from the model alone.
 */
#include "models/reversal.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"

namespace kv {
namespace {

TEST(ZeroCrossing, Cases) {
  struct Case {
    const char* name;
    std::vector<double> x, y;
    std::optional<double> expected;
  };
  // Expected values follow from a straight line between points: in "rising", -5 at x = -10 and 5
  // at x = 0 meet zero halfway, at -5.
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
    // Ends the test on a mismatch, so *c.expected below is read only when it holds a value.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (got) {
      EXPECT_NEAR(*got, *c.expected, 1e-12) << c.name;
    }
  }
}

TEST(GetVReversal, TheBlockedCurveCountsInTheWoodhullModelOnly) {
  auto s = testing::fresh_state();
  s->x = {-20, -10, 0, 10};
  s->current = {-10, -5, 5, 10};
  s->blocked_current = {-4, -4, 2, 4};
  s->active_model = ModelKind::Woodhull;
  const ReversalPotentials woodhull = GetVReversal(*s, 4);
  EXPECT_TRUE(woodhull.has_blocked_curve);
  EXPECT_DOUBLE_EQ(woodhull.current_mV.value_or(0.0), -5.0);
  // The blocked curve runs from -4 at -10 mV to 2 at 0 mV, so zero lies 4/6 of the way along, at
  // about -3.33 mV.
  EXPECT_DOUBLE_EQ(woodhull.blocked_mV.value_or(0.0), -10.0 + 10.0 * 4.0 / 6.0);

  s->active_model = ModelKind::Barrier;
  const ReversalPotentials barrier = GetVReversal(*s, 4);
  EXPECT_FALSE(barrier.has_blocked_curve);
  EXPECT_FALSE(barrier.blocked_mV);
  // Only the first n points count, and n is clamped to the store.
  EXPECT_FALSE(GetVReversal(*s, 2).current_mV);
  EXPECT_TRUE(GetVReversal(*s, 1 << 30).current_mV);
}

}  // namespace
}  // namespace kv
