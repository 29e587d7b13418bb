// Windows and model pages are made when first needed; what the program writes to them before
// is held and shown once they are made, and reading it back makes nothing.
#include <gtest/gtest.h>

#include "ui/fields.h"
#include "window_fixture.h"

namespace kv::qt {
namespace {

using DeferredPanels = StartedWindow;

TEST_F(DeferredPanels, ValuesAndDimmingWrittenBeforeAWindowIsMadeAreShownWhenItIs) {
  start({"param.def"});
  QtPanels& panels = window->panels();
  ASSERT_EQ(panels.widget_if_built(Ctl::LimPnpLow1), nullptr) << "start-up made the fit limits";
  ASSERT_EQ(panels.widget_if_built(Ctl::WoodZ), nullptr) << "start-up made the Woodhull page";
  EXPECT_DOUBLE_EQ(panels.get_number(Ctl::LimPnpLow1), -5.0);  // the starting limit
  EXPECT_DOUBLE_EQ(panels.get_number(Ctl::WoodZ), state->woodhull_z);
  panels.set_number(Ctl::LimPnpLow1, -3.5);
  panels.set_dimmed(Ctl::LimPnpLow1, true);
  EXPECT_DOUBLE_EQ(panels.get_number(Ctl::LimPnpLow1), -3.5);
  EXPECT_EQ(panels.widget_if_built(Ctl::LimPnpLow1), nullptr);

  panels.show_panel(PanelId::FitLimits);
  auto* field = dynamic_cast<NumberField*>(panels.widget_if_built(Ctl::LimPnpLow1));
  ASSERT_NE(field, nullptr);
  EXPECT_DOUBLE_EQ(field->value(), -3.5);
  EXPECT_FALSE(field->isEnabled());

  choose_model(ModelKind::Woodhull);
  auto* z = dynamic_cast<NumberField*>(panels.widget_if_built(Ctl::WoodZ));
  ASSERT_NE(z, nullptr);
  EXPECT_DOUBLE_EQ(z->value(), state->woodhull_z);
}

}  // namespace
}  // namespace kv::qt
