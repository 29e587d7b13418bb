// The main panel as the user meets it in the window: start-up with the example parameters,
// the buttons, labels and profile graph of each model, the list switch and the graph-kind check.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include "commands/model_temperatures.h"
#include "window_fixture.h"

namespace kv::qt {
namespace {

class MainPanelWindow : public StartedWindow {
 protected:
  // Picks the item of a selector that carries `value` as a user does from the keyboard, by
  // typing the first character of its text (no two items of a selector share it).
  void choose(Ctl control, int value) {
    auto* combo = qobject_cast<QComboBox*>(widget(control));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->isEnabled()) << static_cast<int>(control);
    const int index = combo->findData(value);
    ASSERT_GE(index, 0);
    combo->view()->keyboardSearch({});  // a fresh search, not the continuation of the last one
    QTest::keyClicks(combo, combo->itemText(index).left(1));
    ASSERT_EQ(combo->currentIndex(), index);
  }

  // Opens the additional PNP parameters panel and sets its I-V/profile switch with the space
  // bar, the way a keyboard user toggles a check box.
  void set_iv_mode(bool iv_mode) {
    if (!window->panels().panel(PanelId::PnpParams)->isVisible()) press(Ctl::MainMorePnpParams);
    auto* box = qobject_cast<QCheckBox*>(widget(Ctl::ParamIvMode));
    ASSERT_NE(box, nullptr);
    if (box->isChecked() != iv_mode) QTest::keyClick(box, Qt::Key_Space);
    ASSERT_EQ(box->isChecked(), iv_mode);
  }

  // Types a list number into the list field of the additional PNP parameters panel.
  void type_list_number(int list) {
    if (!window->panels().panel(PanelId::PnpParams)->isVisible()) press(Ctl::MainMorePnpParams);
    auto* spin = qobject_cast<QSpinBox*>(widget(Ctl::ParamListNumber));
    ASSERT_NE(spin, nullptr);
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(list));
    QTest::keyClick(spin, Qt::Key_Return);
  }

  QString label_text(Ctl control) {
    auto* label = qobject_cast<QLabel*>(widget(control));
    return label ? label->text() : QStringLiteral("<not a label>");
  }
  QString list_shown() { return qobject_cast<QComboBox*>(widget(Ctl::MainList))->currentText(); }
  double field(Ctl control) { return window->panels().get_number(control); }
};

TEST_F(MainPanelWindow, StartUpWithTheExampleShowsItsGhkValuesOnListOne) {
  start({"param.def"});
  QtPanels& panels = window->panels();
  EXPECT_EQ(panels.front_model_panel(), panels.panel(PanelId::Ghk));
  EXPECT_EQ(panels.get_int(Ctl::MainModel), model_code(ModelKind::Ghk));
  EXPECT_EQ(list_shown(), "1");
  EXPECT_EQ(state->current_parameter, 1);

  EXPECT_EQ(panels.get_text(Ctl::GhkIon1Name), "Na+");
  EXPECT_EQ(panels.get_text(Ctl::GhkIon2Name), "K+");
  EXPECT_EQ(panels.get_text(Ctl::GhkIon3Name), "Cl-");
  const std::pair<Ctl, double> numbers[] = {
      {Ctl::GhkValence1, 1.0},        {Ctl::GhkValence2, 1.0},        {Ctl::GhkValence3, -1.0},
      {Ctl::GhkPermeability1, 1e-6},  {Ctl::GhkPermeability2, 1.1},   {Ctl::GhkPermeability3, 0.05},
      {Ctl::GhkInternalConc1, 0.01},  {Ctl::GhkInternalConc2, 0.14},  {Ctl::GhkInternalConc3, 0.01},
      {Ctl::GhkExternalConc1, 0.14},  {Ctl::GhkExternalConc2, 0.005}, {Ctl::GhkExternalConc3, 0.12},
      {Ctl::GhkInitialVoltage, -0.1}, {Ctl::GhkFinalVoltage, 0.1},    {Ctl::GhkVoltageStep, 0.01},
  };
  for (const auto& [control, value] : numbers) {
    EXPECT_DOUBLE_EQ(field(control), value) << static_cast<int>(control);
  }
}

// Every column of the main-panel table, reached by choosing the model in its selector. The
// rows alternate models so that every choice is a real change of the selector.
TEST_F(MainPanelWindow, EachModelBuildsItsColumnOnTheWidgets) {
  // The buttons and the list selector whose enabled state follows the model, in table order.
  const Ctl controls[] = {Ctl::MainRunWoodhull, Ctl::MainRunBarrier, Ctl::MainRunPnp,
                          Ctl::MainRunGhk,      Ctl::MainShowIv,     Ctl::MainShowFlux,
                          Ctl::MainShowDg,      Ctl::MainPnpCond,    Ctl::MainPnpPx,
                          Ctl::MainPnpCx,       Ctl::MainList};
  const struct {
    ModelKind model;
    bool iv_mode;
    const char* enabled;  // E enabled, D dimmed, in the order of `controls`
    bool pore_voltage_visible;
    const char* exit_label;
    const char* enter_label;
    const char* profile_label0;
    const char* profile_label1;
    const char* profile_title;
  } columns[] = {
      {ModelKind::Woodhull, true, "EDDDEDEDDDD", true, "+EXIT", "+ENTER", "Extracellular",
       "Intracellular", "Permeant Barriers (Red); Block Position (Blue)"},
      {ModelKind::Pnp, true, "DDEDEEDEDDE", false, "+EXIT", "+ENTER", "Extracellular", "Intracellular",
       "Intra-Pore Surface Charge vs Distance "},
      {ModelKind::Barrier, true, "DEDDEEDDDDE", true, "+EXIT", "+ENTER", "Extracellular",
       "Intracellular", "Barrier Positions:  Red=Ion-1 Blue=Ion-2"},
      {ModelKind::Pnp, false, "DDEDDDDDEEE", false, "", "", "Extracellular", "Intracellular",
       "Intra-Pore Surface Charge vs Distance "},
      {ModelKind::Ghk, true, "DDDEEEDDDDD", false, "+EXIT", "+ENTER", "Extracellular", "Intracellular",
       "Gradients (Red=Ion1, Blue=Ion2, Green=Ion3)"},
  };
  start({"param.def"});
  for (const auto& column : columns) {
    SCOPED_TRACE(::testing::Message() << "model " << model_code(column.model) << " iv " << column.iv_mode);
    set_iv_mode(column.iv_mode);
    choose(Ctl::MainModel, model_code(column.model));
    window->profile_graph().redraw_now();

    std::string enabled;
    for (const Ctl c : controls) enabled += widget(c)->isEnabled() ? 'E' : 'D';
    EXPECT_EQ(enabled, column.enabled);
    EXPECT_EQ(widget(Ctl::MainPoreVoltage)->isVisible(), column.pore_voltage_visible);
    EXPECT_EQ(label_text(Ctl::MainLabelExit), column.exit_label);
    EXPECT_EQ(label_text(Ctl::MainLabelEnter), column.enter_label);
    EXPECT_EQ(label_text(Ctl::MainProfileLabel0), column.profile_label0);
    EXPECT_EQ(label_text(Ctl::MainProfileLabel1), column.profile_label1);
    EXPECT_EQ(window->profile_graph().title(), column.profile_title);
    EXPECT_EQ(state->active_model, column.model);
    // The model's panel says at which temperature the model computes.
    const auto* note = window->panels().front_model_panel()->findChild<QLabel*>(
        QStringLiteral("temperature_note"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(
        note->text().contains(QString::fromStdString(model_temperature_note(column.model))));
  }
}

// The I-V/profile switch acts whatever the model: in the GHK model it changes the PNP buttons
// and the direction labels until the main panel is built again.
TEST_F(MainPanelWindow, ProfileSwitchActsInTheGhkModelUntilTheNextBuild) {
  start({"param.def"});
  set_iv_mode(false);
  EXPECT_FALSE(widget(Ctl::MainShowIv)->isEnabled());
  EXPECT_FALSE(widget(Ctl::MainPnpCond)->isEnabled());
  EXPECT_TRUE(widget(Ctl::MainPnpPx)->isEnabled());
  EXPECT_FALSE(widget(Ctl::PnpFinalVoltage)->isEnabled());
  EXPECT_EQ(label_text(Ctl::MainLabelExit), "");

  choose(Ctl::MainModel, model_code(ModelKind::Barrier));
  choose(Ctl::MainModel, model_code(ModelKind::Ghk));
  EXPECT_TRUE(widget(Ctl::MainShowIv)->isEnabled());
  EXPECT_FALSE(widget(Ctl::MainPnpPx)->isEnabled());
  EXPECT_EQ(label_text(Ctl::MainLabelExit), "+EXIT");
}

// A list switch shows the new list's concentrations on the barrier panel as on the PNP panel:
// a run or fit from the barrier panel then reads that list's own values.
TEST_F(MainPanelWindow, BarrierListSwitchShowsTheNewListsConcentrations) {
  start({"param.def"});
  choose(Ctl::MainModel, model_code(ModelKind::Barrier));
  ASSERT_NE(state->list(2).ion1_internal_conc, state->list(1).ion1_internal_conc)
      << "the example's lists 1 and 2 differ";

  choose(Ctl::MainList, 2);
  EXPECT_EQ(state->current_parameter, 2);
  EXPECT_EQ(list_shown(), "2");
  const ParamList& l = state->list(2);
  const std::pair<Ctl, double> shown[] = {
      {Ctl::BarIon1InternalConc, l.ion1_internal_conc},   {Ctl::BarIon2InternalConc, l.ion2_internal_conc},
      {Ctl::BarIon1ExternalConc, l.ion1_external_conc},   {Ctl::BarIon2ExternalConc, l.ion2_external_conc},
      {Ctl::PnpCationInternalConc, l.ion1_internal_conc}, {Ctl::PnpAnionExternalConc, l.ion2_external_conc}};
  for (const auto& [control, value] : shown) {
    EXPECT_DOUBLE_EQ(field(control), value) << static_cast<int>(control);
  }
}

// In the Woodhull model the main list selector is dimmed; the list field of the additional
// PNP parameters panel still switches lists, and list 1 comes back whatever was typed.
TEST_F(MainPanelWindow, WoodhullListSwitchShowsListOneAgain) {
  start({"param.def"});
  choose(Ctl::MainModel, model_code(ModelKind::Woodhull));
  EXPECT_FALSE(widget(Ctl::MainList)->isEnabled());

  type_list_number(2);
  EXPECT_EQ(state->current_parameter, 1);
  EXPECT_EQ(window->panels().get_int(Ctl::ParamListNumber), 1);
  EXPECT_EQ(list_shown(), "1");
  EXPECT_DOUBLE_EQ(field(Ctl::PnpCationInternalConc), state->list(1).ion1_internal_conc);
  EXPECT_DOUBLE_EQ(field(Ctl::ParamCationInternalConc), state->list(1).ion1_internal_conc);
  EXPECT_NE(state->list(1).ion1_internal_conc, state->list(2).ion1_internal_conc);
}

// A measured flux curve does not belong on the current curve of a GHK run: the import is
// refused with the graph-kind message and no measured point is drawn.
TEST_F(MainPanelWindow, FluxDataOverAGhkCurrentCurveIsAGraphError) {
  start({"param.def", "kcl_flux.iv"});
  press(Ctl::MainRunGhk);
  ASSERT_TRUE(popups.messages().empty());
  menu_with_file(MenuItem::ImportIv, in_dir("kcl_flux.iv"));
  EXPECT_EQ(state->RAWDATATYPE, RAW_FLX3);
  ASSERT_FALSE(popups.messages().empty());
  EXPECT_EQ(popups.messages().back().title, "! Graph Error");
  EXPECT_EQ(popups.messages().back().text,
            " Raw data type loaded for comparison doe not match simulated data type");
  for (const DrawnPlot& plot : window->main_graph().drawn_plots()) {
    EXPECT_FALSE(plot.name.startsWith("Measured")) << plot.name.toStdString();
  }
}

}  // namespace
}  // namespace kv::qt
