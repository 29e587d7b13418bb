// The main Temperature field shows what the active model computes at: the main temperature,
// editable, or in the PNP model the current list's own setting, dimmed and named by a note,
// without touching the main temperature the other models use.
#include <gtest/gtest.h>

#include <QLabel>

#include "window_fixture.h"

namespace kv::qt {
namespace {

class ModelTemperature : public StartedWindow {
 protected:
  double shown() const { return window->panels().get_number(Ctl::MainTemperature); }
  bool is_editable() const { return widget(Ctl::MainTemperature)->isEnabled(); }
  QLabel* note() const { return qobject_cast<QLabel*>(widget(Ctl::MainTemperatureNote)); }
  void choose_list(int list) {
    window->panels().set_int(Ctl::MainList, list);
    window->panels().on_event(Ctl::MainList, EVENT_COMMIT);
  }
};

TEST_F(ModelTemperature, PnpShowsEachListsOwnTemperatureAndTheOtherModelsTheMainOne) {
  start({"param.def"});
  state->list(1).temperature_K = 310.0;
  state->list(2).temperature_K = 0.0;  // the solver's default
  enter(Ctl::MainTemperature, "300");
  ASSERT_TRUE(is_editable());
  EXPECT_TRUE(note()->isHidden());

  choose_model(ModelKind::Pnp);
  EXPECT_DOUBLE_EQ(shown(), 310.0);
  EXPECT_FALSE(is_editable());
  EXPECT_FALSE(note()->isHidden());
  EXPECT_EQ(note()->text(),
            "List 1's own temperature: change it with PNP params\u2026. The other models use "
            "300.00 K.");
  choose_list(2);
  EXPECT_DOUBLE_EQ(shown(), 296.15);
  EXPECT_TRUE(note()->text().startsWith("List 2's own temperature"));

  // A new setting in the PNP parameters window shows at once.
  enter(Ctl::ParamPnpReal4, "305");
  EXPECT_DOUBLE_EQ(shown(), 305.0);
  EXPECT_DOUBLE_EQ(state->list(2).temperature_K, 305.0);

  choose_model(ModelKind::Barrier);
  EXPECT_DOUBLE_EQ(shown(), 300.0);
  EXPECT_DOUBLE_EQ(state->temperature, 300.0) << "the PNP list's value never became the main one";
  EXPECT_TRUE(is_editable());
  EXPECT_TRUE(note()->isHidden());
}

}  // namespace
}  // namespace kv::qt
