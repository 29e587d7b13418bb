// Number fields shown to a fixed number of decimals keep the exact value they hold.
#include "ui/fields.h"

#include <gtest/gtest.h>

#include "window_fixture.h"

namespace kv::qt {
namespace {

TEST(FormatNumber, RoundsToTheDecimalsAndDropsTrailingZeros) {
  // Values that round to zero lose their sign as well: -0.0004 at three decimals is "0", not "-0".
  // The half step 0.0005 goes up to "0.001".
  const struct {
    double value;
    const char* shown;
  } cases[] = {{-3.896057, "-3.896"}, {67.33333, "67.333"}, {-1.32519e-14, "0"}, {-0.0004, "0"},
               {12.5, "12.5"},        {-40.0, "-40"},       {0.0005, "0.001"}};
  for (const auto& c : cases) EXPECT_EQ(format_number(c.value, 3), c.shown) << c.value;
}

class ReversalFields : public StartedWindow {};

TEST_F(ReversalFields, ShowMicrovoltsAndHoldTheExactValue) {
  start();
  QtPanels& panels = window->panels();
  panels.set_number(Ctl::MainVrev, -1.32519e-14);
  EXPECT_EQ(qobject_cast<QLineEdit*>(widget(Ctl::MainVrev))->text(), "0");
  // Exact equality is meant here: the panel hands back the number it was given, not the "0" parsed
  // from its text, so rounding stays a matter of display.
  EXPECT_EQ(panels.get_number(Ctl::MainVrev), -1.32519e-14);
  panels.set_number(Ctl::MainVrevBlocked, 67.26193);
  EXPECT_EQ(qobject_cast<QLineEdit*>(widget(Ctl::MainVrevBlocked))->text(), "67.262");
}

}  // namespace
}  // namespace kv::qt
