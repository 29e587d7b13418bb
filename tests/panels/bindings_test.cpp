/*
 * Checks how values travel between panel controls and the model state: storing the panels into
 * numbered parameter lists, showing a list, and switching from one list to another. Several
 * controls stand for the same variable, so the order in which panels are copied decides which
 * value survives. A switch depends on order too: edits go to the list being left before the new
 * list is shown.
 */
#include "panels/bindings.h"

#include <gtest/gtest.h>

#include "test_support.h"
#include "ui_port/memory_ui.h"

namespace kv {
namespace {

// GoogleTest builds a new fixture object for each test, so edits to the state or the controls do
// not carry over.
class BindingsTest : public ::testing::Test {
 protected:
  std::unique_ptr<ModelState> s = testing::fresh_state();
  MemoryPanels p;
};

TEST_F(BindingsTest, SaveStoresTheAdditionalPanelValueNotTheBarrierEdit) {
  s->active_model = ModelKind::Barrier;
  s->list(1).ion1_internal_conc = 0.1;
  update_param_panel(*s, p);
  SetCommonModelValues(*s, p, 1);
  // From here the Barrier control says 0.5 while the additional panel still carries list 1's 0.1,
  // so the stored value tells which of the two was copied last.
  p.set_number(Ctl::BarIon1InternalConc, 0.5);
  store_panel_into_list(*s, p);
  EXPECT_DOUBLE_EQ(s->list(1).ion1_internal_conc, 0.1);
}

// Variables that several panels show end with the value of the panel copied last: the
// additional PNP panel over the PNP and fit panels, the GHK panel over the Woodhull panel.
TEST_F(BindingsTest, StoringThePanelsKeepsTheValueOfThePanelCopiedLast) {
  s->active_model = ModelKind::Pnp;
  p.set_int(Ctl::FitIterations, 100);
  p.set_int(Ctl::ParamNumIterations, 250);
  p.set_number(Ctl::WoodInitialVoltage, -0.20);  // V, list 1
  p.set_number(Ctl::GhkInitialVoltage, -0.15);   // V, list 1
  p.set_number(Ctl::PnpInitialVoltage, -0.12);   // V, current list
  p.set_number(Ctl::ParamInitialVoltage, -0.10);
  p.set_number(Ctl::PnpCationInternalConc, 0.1);  // M, current list
  p.set_number(Ctl::ParamCationInternalConc, 0.2);
  p.set_number(Ctl::PnpRadius, 5.0);  // Angstrom, PNP panel only

  // The GHK value goes to list 1 whichever list is current. With list 3 current, list 1 therefore
  // ends at -0.15; with list 1 current, the additional panel then overwrites it with -0.10.
  const struct {
    int list;
    double list1_initial_V;
  } cases[] = {{3, -0.15}, {1, -0.10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    p.set_int(Ctl::ParamListNumber, c.list);
    // The store takes the current list from ParamListNumber, so that control has to be set before
    // the call.
    store_panel_into_list(*s, p);
    EXPECT_EQ(s->current_parameter, c.list);
    EXPECT_EQ(s->numiterations, 250);
    EXPECT_DOUBLE_EQ(s->list(1).initial_voltage, c.list1_initial_V);
    EXPECT_DOUBLE_EQ(s->list(c.list).initial_voltage, -0.10);
    EXPECT_DOUBLE_EQ(s->list(c.list).ion1_internal_conc, 0.2);
    EXPECT_DOUBLE_EQ(s->list(c.list).pore_radius, 5.0);
  }
}

TEST_F(BindingsTest, ListSwitchStoresTheListLeftAndShowsTheNewOne) {
  s->active_model = ModelKind::Pnp;
  s->list(2).pore_radius = 4.0;
  update_param_panel(*s, p);
  p.set_number(Ctl::PnpRadius, 7.5);  // edit list 1 on the PNP panel
  p.set_int(Ctl::MainList, 2);
  // The control already shows 2 while current_parameter still names list 1. That difference lets
  // the switch store the 7.5 in list 1 before it loads list 2's 4.0.
  switch_parameter_list(*s, p, Ctl::MainList);
  EXPECT_EQ(s->current_parameter, 2);
  EXPECT_DOUBLE_EQ(s->list(1).pore_radius, 7.5);
  EXPECT_DOUBLE_EQ(p.get_number(Ctl::PnpRadius), 4.0);
  EXPECT_EQ(p.get_int(Ctl::MainList), 2);
  EXPECT_EQ(p.get_int(Ctl::ParamListNumber), 2);
}

TEST_F(BindingsTest, ListSwitchInTheWoodhullModelShowsListOneAgain) {
  s->active_model = ModelKind::Woodhull;
  update_param_panel(*s, p);
  p.set_int(Ctl::MainList, 5);
  // The request for list 5 must be undone in both places, the state and the control, or the panel
  // would show a list that is not in use.
  switch_parameter_list(*s, p, Ctl::MainList);
  EXPECT_EQ(s->current_parameter, 1);
  EXPECT_EQ(p.get_int(Ctl::MainList), 1);
}

TEST_F(BindingsTest, BarrierListSwitchLeavesItsSharedFields) {
  s->active_model = ModelKind::Barrier;
  s->list(2).ion1_internal_conc = 0.3;
  update_param_panel(*s, p);
  p.set_number(Ctl::BarIon1InternalConc, 0.9);
  p.set_int(Ctl::MainList, 2);
  switch_parameter_list(*s, p, Ctl::MainList);
  // List 2 holds 0.3, yet the edited 0.9 stays: in the Barrier model a switch does not reload this
  // control.
  EXPECT_DOUBLE_EQ(p.get_number(Ctl::BarIon1InternalConc), 0.9);
}

TEST_F(BindingsTest, WoodhullSetWritesZDeltaAndBlockSideDimming) {
  s->woodhull_z = 4;
  s->woodhull_delta = 0.25;
  s->woodhull_internal_external = INTERNAL_BLOCK;
  SetWoodhullValues(*s, p);
  // The control shows the product, 4 * 0.25 = 1.
  EXPECT_DOUBLE_EQ(p.get_number(Ctl::WoodZDelta), 1.0);
  EXPECT_FALSE(p.is_dimmed(Ctl::WoodInternalConc));
  EXPECT_TRUE(p.is_dimmed(Ctl::WoodExternalConc));
  EXPECT_TRUE(p.is_dimmed(Ctl::WoodKdZero2));
  // The permeant setting has to enable controls that the internal one dimmed, so dimming must be
  // written in both directions.
  apply_block_side_dimming(p, PERMEANT_BLOCK);
  EXPECT_FALSE(p.is_dimmed(Ctl::WoodExternalConc));
  EXPECT_FALSE(p.is_dimmed(Ctl::WoodKdZero2));
  apply_block_side_dimming(p, 7);  // any other value changes nothing
  EXPECT_FALSE(p.is_dimmed(Ctl::WoodKdZero2));
}

TEST_F(BindingsTest, LongNamesAreTruncatedToTheField) {
  p.set_text(Ctl::GhkIon1Name, std::string(200, 'x'));
  GetGHKValues(*s, p);
  // An overlong name is cut, here from 200 characters to 29, and not rejected.
  EXPECT_EQ(s->GHK_ion1_name.size(), 29u);
}

}  // namespace
}  // namespace kv
