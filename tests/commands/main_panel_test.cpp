// Start-up, the main panel built for each model, and the model, PNP-mode and block-side
// switches.
#include "commands/main_panel.h"

#include <array>
#include <filesystem>
#include <string>

#include "shell_fixture.h"

namespace kv::testing {
namespace {

// The buttons and the list selector whose enabled state follows the model, in table order.
constexpr std::array kModelButtons{Ctl::MainRunWoodhull, Ctl::MainRunBarrier, Ctl::MainRunPnp,
                                   Ctl::MainRunGhk,      Ctl::MainShowIv,     Ctl::MainShowFlux,
                                   Ctl::MainShowDg,      Ctl::MainPnpCond,    Ctl::MainPnpPx,
                                   Ctl::MainPnpCx,       Ctl::MainList};

// Gives one letter per control in the order of kModelButtons, so the position of a differing
// letter names the control. "DDDEEEDDDDD" means that MainRunGhk, MainShowIv and MainShowFlux are
// enabled and the other eight dimmed.
std::string enabled_pattern(const MemoryPanels& p) {
  std::string pattern;
  for (const Ctl c : kModelButtons) pattern += p.is_dimmed(c) ? 'D' : 'E';
  return pattern;
}

class MainPanel : public ShellTest {
 protected:
  // Takes the user's route: the selector is set and then committed. Unlike a direct call of
  // BuildMainPanel, this also stores the panel being left and shows the one for the new model.
  void select_model(ModelKind model) {
    panels().set_int(Ctl::MainModel, model_code(model));
    commit(Ctl::MainModel);
  }
};

// Builds the panel for each model directly from the state, with PNP in both modes, and checks
// every property that depends on the model. The cases share one session, so each build also has to
// undo what the previous one left.
TEST_F(MainPanel, EachModelColumn) {
  const struct {
    ModelKind model;
    bool iv_mode;
    const char* buttons;  // E enabled, D dimmed, in the order of kModelButtons
    bool pore_voltage_visible;
    const char* exit_label;
    const char* profile_label0;
    const char* profile_title;
    const char* profile_y;
  } columns[] = {
      {ModelKind::Woodhull, true, "EDDDEDEDDDD", true, "+EXIT", "Extracellular",
       "Permeant Barriers (Red); Block Position (Blue)", "Free energy (kcal/mol; 1 kT = 0.6)"},
      {ModelKind::Barrier, true, "DEDDEEDDDDE", true, "+EXIT", "Extracellular",
       "Barrier Positions:  Red=Ion-1 Blue=Ion-2", "Free energy (kcal/mol; 1 kT = 0.6)"},
      {ModelKind::Pnp, true, "DDEDEEDEDDE", false, "+EXIT", "Extracellular",
       "Intra-Pore Surface Charge vs Distance ", "Charge (e-)"},
      {ModelKind::Pnp, false, "DDEDDDDDEEE", false, "", "Extracellular",
       "Intra-Pore Surface Charge vs Distance ", "Charge (e-)"},
      {ModelKind::Ghk, true, "DDDEEEDDDDD", false, "+EXIT", "Extracellular",
       "Gradients (Red=Ion1, Blue=Ion2, Green=Ion3)", "Concentration (M)"},
  };
  start();
  for (const auto& column : columns) {
    SCOPED_TRACE(::testing::Message() << "model " << model_code(column.model) << " iv " << column.iv_mode);
    // The mode is set before the build, which reads it: the two PNP cases differ in nothing else,
    // yet expect different buttons and labels.
    panels().set_int(Ctl::ParamIvMode, column.iv_mode ? 1 : 0);
    // A marker that shows whether the build names the x axis. PNP is expected to leave it
    // standing, the other models to replace it with the voltage label.
    mui.main_graph.set_x_name("x before");
    // Any list other than 1 would do here: the Woodhull build has to reset it to 1 and the others
    // have to keep it.
    state().current_parameter = 5;
    state().active_model = column.model;
    BuildMainPanel(state(), ui);

    EXPECT_EQ(enabled_pattern(panels()), column.buttons);
    EXPECT_EQ(panels().is_visible(Ctl::MainPoreVoltage), column.pore_voltage_visible);
    EXPECT_EQ(panels().get_text(Ctl::MainLabelExit), column.exit_label);
    // The two labels appear and disappear together, so the enter label is derived from the
    // expected exit label.
    EXPECT_EQ(panels().get_text(Ctl::MainLabelEnter),
              std::string(column.exit_label).empty() ? "" : "+ENTER");
    EXPECT_EQ(panels().get_text(Ctl::MainProfileLabel0), column.profile_label0);
    EXPECT_EQ(panels().get_text(Ctl::MainProfileLabel1), "Intracellular");
    EXPECT_EQ(mui.profile_graph.title(), column.profile_title);
    EXPECT_EQ(mui.profile_graph.y_name(), column.profile_y);
    EXPECT_EQ(mui.main_graph.x_name(), column.model == ModelKind::Pnp ? "x before" : "Voltage (mV)");
    EXPECT_EQ(state().current_parameter, column.model == ModelKind::Woodhull ? 1 : 5);
    // The model was set in the state only, so the selector can show it only if the build wrote it
    // there.
    EXPECT_EQ(panels().get_int(Ctl::MainModel), model_code(column.model));
    // Checked for PNP alone, because the other builds leave these two fields as they were and
    // their dimming then depends on the case before.
    if (column.model == ModelKind::Pnp) {
      EXPECT_EQ(panels().is_dimmed(Ctl::PnpFinalVoltage), !column.iv_mode);
      EXPECT_EQ(panels().is_dimmed(Ctl::PnpVoltageStep), !column.iv_mode);
    }
  }
}

// First a PNP build in profile mode dims the voltage fields and writes pore-pnp.prf. The builds of
// the other three models must then neither lift the dimming nor write the file again.
TEST_F(MainPanel, PnpBuildRewritesThePoreProfileAndOthersLeaveThePnpFieldsAlone) {
  start();
  panels().set_int(Ctl::ParamIvMode, 0);
  state().active_model = ModelKind::Pnp;
  BuildMainPanel(state(), ui);
  EXPECT_TRUE(std::filesystem::exists("pore-pnp.prf"));
  // The loop below checks that the field stays dimmed, which says nothing unless it is dimmed to
  // begin with.
  ASSERT_TRUE(panels().is_dimmed(Ctl::PnpFinalVoltage));
  // With the file removed, its presence after a later build can only mean that this build wrote
  // it.
  std::filesystem::remove("pore-pnp.prf");
  for (const ModelKind model : {ModelKind::Woodhull, ModelKind::Barrier, ModelKind::Ghk}) {
    state().active_model = model;
    BuildMainPanel(state(), ui);
    EXPECT_TRUE(panels().is_dimmed(Ctl::PnpFinalVoltage)) << model_code(model);
    EXPECT_FALSE(std::filesystem::exists("pore-pnp.prf")) << model_code(model);
  }
}

// One kT in kcal/mol is the gas constant, about 0.001987 kcal/(mol K), times the temperature: 296
// K gives 0.588, shown as 0.6, and 400 K gives 0.795, shown as 0.8.
TEST_F(MainPanel, EnergyAxisShowsOneKtAtTheTemperature) {
  start();
  const struct {
    double temperature_K;
    const char* y_name;
  } cases[] = {{296.0, "Free energy (kcal/mol; 1 kT = 0.6)"},
               {400.0, "Free energy (kcal/mol; 1 kT = 0.8)"}};
  for (const ModelKind model : {ModelKind::Woodhull, ModelKind::Barrier}) {
    state().active_model = model;
    for (const auto& c : cases) {
      panels().set_number(Ctl::MainTemperature, c.temperature_K);
      commit(Ctl::MainTemperature);  // rebuilds the main panel in these two models
      EXPECT_EQ(state().temperature, c.temperature_K);
      EXPECT_EQ(mui.profile_graph.y_name(), c.y_name) << model_code(model);
    }
  }
}

TEST_F(MainPanel, ModelOutsideTheRangeIsClampedAndWrittenBack) {
  start();
  // A code below the range ends at the first model and one above it at the last. The selector must
  // then show the clamped code, or panel and state would disagree.
  for (const auto& [code, clamped] : {std::pair{0, ModelKind::Woodhull}, std::pair{7, ModelKind::Ghk}}) {
    panels().set_int(Ctl::MainModel, code);
    commit(Ctl::MainModel);
    EXPECT_EQ(state().active_model, clamped);
    EXPECT_EQ(panels().get_int(Ctl::MainModel), model_code(clamped));
  }
}

// Holds only if the working directory contains no param.def at start-up. The values checked are
// then the built-in ones, seen through the panels of all the models and not just the GHK panel
// that is shown.
TEST_F(MainPanel, StartWithoutParamDefShowsGhkAndTheInitialValues) {
  start();
  EXPECT_EQ(state().active_model, ModelKind::Ghk);
  EXPECT_EQ(std::filesystem::path(state().proj_dir.str()), std::filesystem::current_path());
  EXPECT_TRUE(panels().is_shown(PanelId::Main));
  EXPECT_TRUE(panels().is_shown(PanelId::Ghk));
  for (const PanelId other : {PanelId::Woodhull, PanelId::Barrier, PanelId::Pnp}) {
    EXPECT_FALSE(panels().is_shown(other));
  }
  EXPECT_EQ(state().current_parameter, 1);
  // The list number appears on both the main and the additional panel, and both have to match the
  // state's current list.
  EXPECT_EQ(panels().get_int(Ctl::MainList), 1);
  EXPECT_EQ(panels().get_int(Ctl::ParamListNumber), 1);
  EXPECT_EQ(panels().get_int(Ctl::MainModel), 4);
  EXPECT_EQ(panels().get_number(Ctl::MainTemperature), 296.0);
  EXPECT_EQ(panels().get_text(Ctl::WoodBlockName), "spermine4+");
  EXPECT_EQ(panels().get_number(Ctl::WoodKdZero), 1e-05);
  EXPECT_EQ(panels().get_int(Ctl::WoodBlockSide), EXTERNAL_BLOCK);
  EXPECT_EQ(panels().get_number(Ctl::BarValence2), 2.0);
  EXPECT_EQ(panels().get_int(Ctl::ParamNumSmoothPts), 7);
  EXPECT_EQ(mui.profile_graph.title(), "Gradients (Red=Ion1, Blue=Ion2, Green=Ion3)");
  // Start-up already draws the GHK gradients, without any command from the user.
  EXPECT_FALSE(mui.profile_graph.plots().empty());
  EXPECT_EQ(panels().get_int(Ctl::ParamIvMode), 1);
  EXPECT_EQ(enabled_pattern(panels()), "DDDEEEDDDDD");
}

TEST_F(MainPanel, StartWithTheExampleParamDefLoadsIt) {
  const std::filesystem::path example = std::filesystem::path(KV_EXAMPLES_DIR) / "param.def";
  if (!std::filesystem::exists(example)) GTEST_SKIP() << "no example parameter file";
  // The copy has to be in place before start(), because the file is loaded during start-up.
  std::filesystem::copy_file(example, "param.def");
  start();
  EXPECT_EQ(state().paramfilename, "param.def");
  EXPECT_EQ(panels().get_text(Ctl::MainParamFileName), "param.def");
  EXPECT_EQ(state().current_parameter, 1);
  EXPECT_EQ(panels().get_int(Ctl::MainList), 1);
  EXPECT_TRUE(panels().is_shown(PanelId::Ghk));
  // The panels show what the file holds.
  EXPECT_EQ(panels().get_number(Ctl::GhkPermeability1), state().GHK_ion1_permeability);
  EXPECT_EQ(panels().get_number(Ctl::PnpRadius), state().list(1).pore_radius);
  EXPECT_EQ(panels().get_text(Ctl::BarIon1Name), state().ion1_name.view());
}

// The mode is changed while GHK is still active, so the switch itself has to apply it. The result
// is the same as for the profile-mode PNP case of EachModelColumn, reached here through the
// selector.
TEST_F(MainPanel, SwitchToPnpInProfileMode) {
  start();
  panels().set_int(Ctl::ParamIvMode, 0);
  select_model(ModelKind::Pnp);
  EXPECT_TRUE(panels().is_shown(PanelId::Pnp));
  EXPECT_FALSE(panels().is_shown(PanelId::Ghk));
  EXPECT_EQ(enabled_pattern(panels()), "DDEDDDDDEEE");
  EXPECT_EQ(panels().get_text(Ctl::MainLabelExit), "");
  EXPECT_EQ(panels().get_text(Ctl::MainLabelEnter), "");
  EXPECT_TRUE(std::filesystem::exists("pore-pnp.prf"));
}

// After this switch the current list and the selector differ on purpose: the state says 1 while
// the dimmed selector still says 3. Returning to a model with lists relies on that kept number, as
// the next test shows.
TEST_F(MainPanel, SwitchToWoodhullMakesListOneCurrentButTheSelectorKeepsItsNumber) {
  start();
  select_model(ModelKind::Barrier);
  panels().set_int(Ctl::MainList, 3);
  commit(Ctl::MainList);
  // Without list 3 being current beforehand, the reset to 1 below would prove nothing.
  ASSERT_EQ(state().current_parameter, 3);
  select_model(ModelKind::Woodhull);
  EXPECT_EQ(state().current_parameter, 1);
  EXPECT_EQ(panels().get_int(Ctl::MainList), 3);
  EXPECT_TRUE(panels().is_dimmed(Ctl::MainList));
  EXPECT_TRUE(panels().is_shown(PanelId::Woodhull));
}

// Follows list 3 through a visit to Woodhull, which makes list 1 current. If the way back did not
// take the number from the selector again, the final store would write 0.33 over list 1, which
// must keep its 0.11.
TEST_F(MainPanel, ReturningFromWoodhullStoresIntoTheListShownNotListOne) {
  start();
  select_model(ModelKind::Barrier);
  panels().set_int(Ctl::MainList, 3);
  commit(Ctl::MainList);
  // Gives list 1 a value of its own in the state, so that a store into the wrong list shows.
  state().list(1).ion1_external_conc = 0.11;
  // The edit is not committed, so it reaches the state only when the panel is stored on leaving
  // the model.
  panels().set_number(Ctl::BarIon1ExternalConc, 0.33);  // an edit of list 3
  select_model(ModelKind::Woodhull);
  select_model(ModelKind::Barrier);
  EXPECT_EQ(state().current_parameter, 3);
  EXPECT_EQ(panels().get_number(Ctl::BarIon1ExternalConc), 0.33);
  select_model(ModelKind::Ghk);  // stores the barrier panel's shared fields
  EXPECT_EQ(state().list(1).ion1_external_conc, 0.11);
  EXPECT_EQ(state().list(3).ion1_external_conc, 0.33);
}

// Neither edit is committed, so the switch has to store them. The external concentration belongs
// to the parameter list and not to the barrier model, which is why the PNP panel then shows the
// same 0.25 as its cation concentration.
TEST_F(MainPanel, SwitchStoresThePanelBeingLeftAndFillsTheNewOne) {
  start();
  select_model(ModelKind::Barrier);
  panels().set_number(Ctl::BarGa1, 7.5);
  panels().set_number(Ctl::BarIon1ExternalConc, 0.25);
  select_model(ModelKind::Pnp);
  EXPECT_EQ(state().barrier_ga1, 7.5);
  EXPECT_EQ(state().list(1).ion1_external_conc, 0.25);
  EXPECT_EQ(panels().get_number(Ctl::PnpCationExternalConc), 0.25);
}

TEST_F(MainPanel, ChoosingTheActiveModelAgainRedrawsOnlyTheMeasuredCurve) {
  start();
  // Sets up a measured curve of two points, the one thing that should remain on the graph
  // afterwards.
  state().RAWDATAIV = 1;
  state().RAWDATATYPE = RAW_MVPA;
  state().num_data_points = 2;
  state().data_voltage[0] = -50.0f;
  state().data_voltage[1] = 50.0f;
  state().data_current[1] = 3.0f;
  // An unnamed point and a title stand in for an earlier drawing; both have to be gone after the
  // commit.
  mui.main_graph.plot_point(0.0, 0.0, PlotStyle::Point, colors::black);
  mui.main_graph.set_title("old title");
  const int deletions = mui.main_graph.deletions();
  // GHK is already active after start(), so this commit changes no model.
  select_model(ModelKind::Ghk);
  EXPECT_GT(mui.main_graph.deletions(), deletions);
  // The old title goes; the measured curve, drawn alone, carries its own.
  EXPECT_EQ(mui.main_graph.title(), "Measured Current-Voltage Curve");
  EXPECT_EQ(mui.main_graph.y_name(), "Current (pA)");
  ASSERT_FALSE(mui.main_graph.plots().empty());
  // Every remaining plot has to be the measured curve: the stray point would show up by its empty
  // name and a simulated curve by a different one.
  for (const auto& plot : mui.main_graph.plots()) EXPECT_EQ(plot.name, "Measured");
  EXPECT_TRUE(panels().is_shown(PanelId::Ghk));
}

// The switch sets the PNP result buttons without looking at the active model, so under GHK it
// enables MainPnpPx and MainPnpCx in profile mode and MainPnpCond in I-V mode. The next build puts
// the model's own pattern back.
TEST_F(MainPanel, IvProfileSwitchActsInAnyModelUntilTheNextBuild) {
  start();  // GHK model, I-V mode
  panels().set_int(Ctl::ParamIvMode, 0);
  control_event(state(), ui, Ctl::ParamIvMode, 3);  // any event
  EXPECT_EQ(enabled_pattern(panels()), "DDDEDDDDEED");
  EXPECT_TRUE(panels().is_dimmed(Ctl::ParamFinalVoltage));
  EXPECT_TRUE(panels().is_dimmed(Ctl::ParamFitIvFile));
  EXPECT_FALSE(panels().is_dimmed(Ctl::ParamPxResultName));
  EXPECT_TRUE(panels().is_menu_dimmed(MenuItem::PnpFit));
  EXPECT_EQ(panels().get_text(Ctl::MainLabelExit), "");

  panels().set_int(Ctl::ParamIvMode, 1);
  // The switch reacts to a right click as to any other event, and since it has no help text no
  // popup appears.
  right_click(Ctl::ParamIvMode);
  EXPECT_TRUE(popups().messages().empty());
  EXPECT_EQ(enabled_pattern(panels()), "DDDEEEDEDDD");
  EXPECT_FALSE(panels().is_menu_dimmed(MenuItem::PnpFit));
  EXPECT_TRUE(panels().is_dimmed(Ctl::ParamCxResultName));

  // The pattern differs from the one before in MainPnpCond alone, which a GHK build dims again.
  BuildMainPanel(state(), ui);
  EXPECT_EQ(enabled_pattern(panels()), "DDDEEEDDDDD");
}

TEST_F(MainPanel, BlockSideDimsTheBlockerFields) {
  start();
  const struct {
    // An internal or external blocker leaves just its own side's concentration open and dims the
    // second Kd; a permeant blocker opens all three fields.
    int side;
    bool internal_dimmed, external_dimmed, kdzero2_dimmed;
  } cases[] = {{INTERNAL_BLOCK, false, true, true},
               {EXTERNAL_BLOCK, true, false, true},
               {PERMEANT_BLOCK, false, false, false}};
  for (const auto& c : cases) {
    panels().set_int(Ctl::WoodBlockSide, c.side);
    commit(Ctl::WoodBlockSide);
    EXPECT_EQ(state().woodhull_internal_external, c.side);
    EXPECT_EQ(panels().is_dimmed(Ctl::WoodInternalConc), c.internal_dimmed) << c.side;
    EXPECT_EQ(panels().is_dimmed(Ctl::WoodExternalConc), c.external_dimmed) << c.side;
    EXPECT_EQ(panels().is_dimmed(Ctl::WoodKdZero2), c.kdzero2_dimmed) << c.side;
  }
  // This relies on the permeant case having run last: its open second Kd is what the unknown side
  // has to leave as it is.
  panels().set_int(Ctl::WoodBlockSide, 7);  // no such side: the dimming stays
  commit(Ctl::WoodBlockSide);
  EXPECT_FALSE(panels().is_dimmed(Ctl::WoodKdZero2));
}

}  // namespace
}  // namespace kv::testing
