// Menu commands, data buttons, channel-count fields and the field callbacks, driven through the
// entry points with scripted popups.
#include <filesystem>
#include <fstream>
#include <string>

#include "shell_fixture.h"

namespace kv::testing {
namespace {

// Starts the program afresh for a test, with the scratch folder as its project directory. Tests
// then script popup answers, set panel fields, and call menu() or commit() as a user action would.
class Commands : public ShellTest {
 protected:
  void SetUp() override {
    // Set before start(), so that start-up already runs with the scratch folder as project
    // directory.
    state().proj_dir = dir.path().string();
    start();
  }

  // A Woodhull curve of three points in the simulated store.
  void store_woodhull_curve() {
    // The channel count is not touched here. Tests that rescale this curve therefore begin from
    // the count that start-up left, which the expected values take to be 1.
    state().woodhull_num_iv_pts = 3;
    state().DATATYPE = CURVE_WOODHULL;
    const double x[] = {-50.0, 0.0, 50.0}, current[] = {-2.0, 0.5, 3.0},
                 blocked[] = {-1.0, 0.25, 2.5};
    for (int i = 0; i < 3; ++i) {
      state().x[i] = x[i];
      state().current[i] = current[i];
      state().blocked_current[i] = blocked[i];
    }
  }

  void write_measured_file(const std::string& name) {
    // Five rows of voltage in volts and current, with no blocked-current column. The import tests
    // rely on the count of five.
    write_file(name, "MVPA\n-0.05, -4.0\n-0.025, -2.0\n0.0, 0.0\n0.025, 2.5\n0.05, 5.0\n");
  }
};

// No answers are scripted, so the popups come back cancelled, but their requests are still
// recorded in the order of the four menu calls.
TEST_F(Commands, FilePopupsStartInTheProjectDirectoryWithTheirPatterns) {
  menu(MenuItem::OpenParameters);
  menu(MenuItem::WriteParameters);
  menu(MenuItem::ExportIvCurve);
  menu(MenuItem::ImportIv);
  const auto& requests = popups().file_requests();
  ASSERT_EQ(requests.size(), 4u);
  const struct {
    const char *pattern, *types, *title;
    bool is_save;
  } expected[] = {
      {"*.def", "*.def;*.par;param*.*", "Name of parameter file", false},
      {"*.def", "*.par;*.def;param*.*", "Name of Parameter File", true},
      {"*.iv", "*.iv", "Name of 2-4 column ASCII I-V or Flux-V file to Export (V,pA,1e6 ions/s)",
       true},
      {"*.iv", "*.iv;*.dat;*.prn;*.asc;*.txt",
       "Import 2-4 column ASCII file with I-V or Flux-V Data (V,pA,1e6 ions/s)", false},
  };
  // The index pairs a request with its expected row, so the rows must stay in the order of the
  // menu calls above. The size assertion before this keeps the indexing in range.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(requests[i].start_directory, dir.path().string());
    EXPECT_EQ(requests[i].default_pattern, expected[i].pattern);
    EXPECT_EQ(requests[i].patterns, expected[i].types);
    EXPECT_EQ(requests[i].title, expected[i].title);
    EXPECT_EQ(requests[i].is_save, expected[i].is_save);
  }
  // Every popup was cancelled: nothing was written.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()) ||
              !std::filesystem::exists(dir.path() / "param.def"));
}

TEST_F(Commands, OpenThenSaveGivesTheFileThatWasOpened) {
  // Values entered on the panels, lists 3 and 5 in use, saved, opened and saved again: the
  // second save is a file written by the program from a full working state.
  panels().set_text(Ctl::GhkIon1Name, "K+");
  // These entries are set without a commit, so the save has to collect them from the panels
  // itself.
  panels().set_number(Ctl::GhkPermeability1, 2.5e-7);
  panels().set_number(Ctl::WoodKdZero, 3.3e-4);
  panels().set_number(Ctl::BarGa2, -4.25);
  panels().set_int(param_use_control(3), 1);
  panels().set_int(param_use_control(5), 1);
  panels().set_number(Ctl::ParamCationInternalConc, 0.14);
  // Popups consume the answers in order: save to first.def, open first.def, save to written.def. A
  // menu command added in between would shift the names.
  popups().file_answers = {std::string("first.def"), std::string("first.def"),
                           std::string("written.def")};
  menu(MenuItem::WriteParameters);
  menu(MenuItem::OpenParameters);
  menu(MenuItem::WriteParameters);
  ASSERT_TRUE(std::filesystem::exists("written.def"));

  popups().file_answers = {std::string("written.def"), std::string("again.def")};
  menu(MenuItem::OpenParameters);
  EXPECT_EQ(state().param_filename, "written.def");
  // Lists 3 and 5 were marked as in use, and opening the file selects the lower one. The state,
  // the main panel and the parameter panel must agree on it.
  EXPECT_EQ(state().current_parameter, 3);
  EXPECT_EQ(panels().get_int(Ctl::MainList), 3);
  EXPECT_EQ(panels().get_int(Ctl::ParamListNumber), 3);
  EXPECT_EQ(panels().get_text(Ctl::MainParamFileName), "written.def");
  EXPECT_EQ(panels().get_text(Ctl::GhkIon1Name), "K+");
  // The 0.14 was typed before list 3 became the shown one. A zero here means the entry was not
  // carried over to the newly selected list.
  EXPECT_EQ(panels().get_number(Ctl::ParamCationInternalConc), 0.0);  // list 3 shown
  menu(MenuItem::WriteParameters);
  // Compares the complete text, so a value that lost digits or a list that changed its use flag
  // between opening and saving would fail.
  EXPECT_EQ(read_file("again.def"), read_file("written.def"));
}

TEST_F(Commands, ImportDrawsTheMeasuredCurve) {
  write_measured_file("data.iv");
  popups().file_answers = {std::string("data.iv")};
  // A leftover plot from before the import. The loop below fails if it survives, because its name
  // would not be "Measured".
  mui.main_graph.plot_point(1.0, 1.0, PlotStyle::Point, colors::black);
  menu(MenuItem::ImportIv);
  ASSERT_EQ(state().RAWDATAIV, 1);
  EXPECT_EQ(state().num_data_points, 5);
  // Without this guard the loop would pass on an empty graph.
  ASSERT_FALSE(mui.main_graph.plots().empty());
  for (const auto& plot : mui.main_graph.plots()) EXPECT_EQ(plot.name, "Measured");
}

TEST_F(Commands, CancelledImportRedrawsAMeasuredCurveThatIsHeld) {
  write_measured_file("data.iv");
  // One answer for two loads: the first popup takes it, and the second finds none and counts as
  // cancelled.
  popups().file_answers = {std::string("data.iv")};
  commit(Ctl::MainLoadData);
  mui.main_graph.plot_point(1.0, 1.0, PlotStyle::Point, colors::black);
  const int deletions = mui.main_graph.deletions();
  commit(Ctl::MainLoadData);  // cancelled
  // Exactly one more deletion: the cancelled load clears the graph once, removing the stray point,
  // and then draws the held data again.
  EXPECT_EQ(mui.main_graph.deletions(), deletions + 1);
  ASSERT_FALSE(mui.main_graph.plots().empty());
  for (const auto& plot : mui.main_graph.plots()) EXPECT_EQ(plot.name, "Measured");
}

TEST_F(Commands, EraseThenRedrawSaysNoDataLoaded) {
  write_measured_file("data.iv");
  popups().file_answers = {std::string("data.iv")};
  menu(MenuItem::ImportIv);
  // A marker value in an array that the two-column file does not supply, used below to see which
  // arrays the erase resets.
  state().data_blocked_current[0] = 7.0f;
  // Starts at -1, a value no count can have, so the later comparison with 0 also proves that the
  // hook ran.
  int points_while_pending = -1;
  // Runs while the erase command lets pending events through, and captures the count at that
  // moment. The count must already be 0 there, so a redraw triggered by such an event finds no
  // points.
  mui.events.on_process = [&](int) { points_while_pending = state().num_data_points; };
  commit(Ctl::MainEraseData);
  EXPECT_EQ(mui.events.count(), 1);
  EXPECT_EQ(points_while_pending, 0);
  EXPECT_EQ(state().RAWDATAIV, 0);
  EXPECT_EQ(state().num_data_points, 0);
  EXPECT_EQ(state().data_current[2], 0.0f);
  EXPECT_EQ(state().data_blocked_current[0], 7.0f);  // kept, as the erase does
  // The cleared file name is a single newline, not an empty text.
  EXPECT_EQ(panels().get_text(Ctl::MainDataFileName), "\n");
  EXPECT_TRUE(mui.main_graph.plots().empty());

  // With nothing loaded, the refresh answers with a message instead of drawing.
  commit(Ctl::MainRefreshData);
  ASSERT_EQ(popups().messages().size(), 1u);
  EXPECT_EQ(popups().messages()[0].title, "!");
  EXPECT_EQ(popups().messages()[0].text, " No Data Loaded");
}

// Stored currents are totals over all channels, so a new count multiplies them by new/old. From 1
// to 10 channels, 3.0 becomes 30.0 and the blocked -1.0 becomes -10.0.
TEST_F(Commands, WoodhullChannelCountRescalesBothCurvesAndBack) {
  store_woodhull_curve();
  panels().set_number(Ctl::WoodNumChannels, 10.0);
  commit(Ctl::WoodNumChannels);
  EXPECT_EQ(state().woodhull_num_channels, 10.0);
  EXPECT_DOUBLE_EQ(state().current[2], 30.0);
  EXPECT_DOUBLE_EQ(state().blocked_current[0], -10.0);
  // Unblocked red line and markers, blocked dark-blue line with blue markers.
  const auto& plots = mui.main_graph.plots();
  // Two curves with a line and a marker plot apiece, in the order in which they are drawn.
  ASSERT_EQ(plots.size(), 4u);
  EXPECT_EQ(plots[0].style, PlotStyle::ThinLine);
  EXPECT_EQ(plots[0].color, colors::red);
  EXPECT_EQ(plots[1].style, PlotStyle::FilledCircle);
  EXPECT_EQ(plots[1].color, colors::red);
  EXPECT_EQ(plots[2].color, colors::dark_blue);
  EXPECT_EQ(plots[3].color, colors::blue);
  // The middle current of 0.5 times 10, which shows that the graph was drawn after the rescaling.
  EXPECT_DOUBLE_EQ(plots[0].y[1], 5.0);

  // Going back multiplies by 1/10. The original values return only if the previous count of 10 was
  // remembered.
  panels().set_number(Ctl::WoodNumChannels, 1.0);
  commit(Ctl::WoodNumChannels);
  EXPECT_DOUBLE_EQ(state().current[0], -2.0);
  EXPECT_DOUBLE_EQ(state().current[2], 3.0);
  EXPECT_DOUBLE_EQ(state().blocked_current[1], 0.25);
}

// With zero channels the stored totals are all zero and new/old would divide by zero, so the curve
// has to be rebuilt from single-channel currents.
TEST_F(Commands, WoodhullCurveOfZeroChannelsIsRecomputedFromTheLastRun) {
  store_woodhull_curve();
  state().woodhull_num_channels = 0.0;
  for (int i = 0; i < 3; ++i) state().current[i] = state().blocked_current[i] = 0.0;
  // The single-channel unblocked current of the last Woodhull run, held in the state; a result
  // file of an old solver in the folder is no source.
  state().last_woodhull = {{-50.0, 0.0, 50.0}, {-0.2, 0.0, 0.3}};
  // A current of 9 per channel taken from this file would give 45 at the last point instead of the
  // expected 1.5.
  write_file("othe1.dat", "header\nheader\n-50.0 0 -9 0 0\n0.0 0 0.0 0 0\n50.0 0 9 0 0\n");
  panels().set_int(Ctl::WoodBlockSide, EXTERNAL_BLOCK);
  panels().set_number(Ctl::WoodExternalConc, 0.0);  // no blocker: blocked equals unblocked
  panels().set_number(Ctl::WoodKdZero, 1e-5);
  panels().set_number(Ctl::WoodNumChannels, 5.0);
  commit(Ctl::WoodNumChannels);
  EXPECT_EQ(state().woodhull_num_iv_pts, 3);
  // Single-channel currents times five channels: -0.2 becomes -1.0 and 0.3 becomes 1.5. The
  // blocked curve ends at the same 1.5 because the blocker concentration is zero.
  EXPECT_DOUBLE_EQ(state().current[0], -1.0);
  EXPECT_DOUBLE_EQ(state().current[2], 1.5);
  EXPECT_DOUBLE_EQ(state().blocked_current[2], 1.5);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(state().current[i]));
}

TEST_F(Commands, BarrierChannelCountOfZeroDividesNothing) {
  state().barrier_num_iv_pts = 2;
  // Scaling by 4/0 gives infinity, and infinity times the stored current of 0 gives NaN, which the
  // isfinite check would catch.
  state().barrier_num_channels = 0.0;
  state().current[0] = 0.0;
  panels().set_number(Ctl::BarNumChannels, 4.0);
  commit(Ctl::BarNumChannels);  // no solver result here: the view reports it
  EXPECT_EQ(state().barrier_num_channels, 4.0);
  EXPECT_TRUE(std::isfinite(state().current[0]));
}

TEST_F(Commands, RunButtonsComputeTheirModelInProcess) {
  const struct {
    ModelKind model;
    Ctl button;
  } cases[] = {{ModelKind::Barrier, Ctl::MainRunBarrier}, {ModelKind::Woodhull, Ctl::MainRunWoodhull}};
  for (const auto& c : cases) {
    state().active_model = c.model;
    state().use_paramlist[1] = 1;
    // Reset on each pass, so that a positive count can only come from the run just started and not
    // from the model before it.
    state().num_simulated_pts = 0;
    panels().set_int(param_use_control(1), 1);
    panels().set_number(Ctl::BarVoltageStep, 0.01);
    panels().set_number(Ctl::BarNumChannels, 1.0);  // a run needs at least one channel
    panels().set_number(Ctl::WoodNumChannels, 1.0);
    commit(c.button);
    // On failure the console text is printed along with the model code, which shows what the run
    // reported.
    EXPECT_GT(state().num_simulated_pts, 0) << model_code(c.model) << mui.console.text();
  }
}

TEST_F(Commands, QuitAsksAndDecliningChangesNothing) {
  // The state bytes and the panel contents are captured before the command, so a change to either
  // one after declining is noticed.
  const auto bytes = state_bytes(state());
  const PanelSnapshot shown = snapshot(panels());
  // No confirmation answer is scripted yet, which counts as declining. The scripted true further
  // down gives the other outcome.
  EXPECT_EQ(menu(MenuItem::Quit), MenuOutcome::Continue);
  ASSERT_EQ(popups().confirmations().size(), 1u);
  EXPECT_EQ(popups().confirmations()[0].title, "");
  EXPECT_EQ(popups().confirmations()[0].text, "Quit Kestrevane Program ?");
  EXPECT_TRUE(state_bytes(state()) == bytes);
  EXPECT_TRUE(snapshot(panels()) == shown);

  popups().confirm_answers = {true};
  EXPECT_EQ(menu(MenuItem::Quit), MenuOutcome::Quit);
}

// Both commits must be complete no-ops here: no change to the state, no clearing of the graph and
// no message to the user.
TEST_F(Commands, WoodhullFluxAndTheChargeGraphDoNothing) {
  state().active_model = ModelKind::Woodhull;
  const auto bytes = state_bytes(state());
  const int deletions = mui.main_graph.deletions();
  commit(Ctl::MainShowFlux);
  commit(Ctl::MainGraphCharge);
  EXPECT_TRUE(state_bytes(state()) == bytes);
  EXPECT_EQ(mui.main_graph.deletions(), deletions);
  EXPECT_TRUE(popups().messages().empty());
}

TEST_F(Commands, ChargeProfileIsSavedOnlyInThePnpModel) {
  menu(MenuItem::ChargeSave);
  ASSERT_EQ(popups().messages().size(), 1u);
  EXPECT_EQ(popups().messages()[0].title, "! ");
  EXPECT_EQ(popups().messages()[0].text, "Not PNP Pore Field Model; Nothing to export");
  // The model is checked before the file popup opens, so the user is not asked for a name that
  // would go unused.
  EXPECT_TRUE(popups().file_requests().empty());

  state().active_model = ModelKind::Pnp;
  // The profile name held by the current list is what the popup offers as its default, while the
  // name finally chosen goes to charge_filename.
  state().list(state().current_parameter).charge_file = "wall.por";
  popups().file_answers = {std::string("mine.por")};
  menu(MenuItem::ChargeSave);
  ASSERT_EQ(popups().file_requests().size(), 1u);
  EXPECT_EQ(popups().file_requests()[0].default_pattern, "wall.por");
  EXPECT_EQ(popups().file_requests()[0].patterns, "*.por");
  EXPECT_EQ(popups().file_requests()[0].title, "Name of Pore Profile");
  EXPECT_EQ(state().charge_filename, "mine.por");
  EXPECT_TRUE(std::filesystem::exists("mine.por"));
}

TEST_F(Commands, PanelsPrintAndAbout) {
  menu(MenuItem::Print);
  EXPECT_EQ(panels().printed(), std::vector<PanelId>{PanelId::Main});

  menu(MenuItem::About);
  ASSERT_EQ(popups().messages().size(), 1u);
  EXPECT_EQ(popups().messages()[0].title, "About Kestrevane");
  // Looks only for the model names, so the rest of the wording can change without breaking the
  // test.
  for (const char* origin :
       {"2-barrier 1-site", "Poisson-Nernst-Planck", "Goldman-Hodgkin-Katz", "Woodhull"}) {
    EXPECT_NE(popups().messages()[0].text.find(origin), std::string::npos) << origin;
  }

  menu(MenuItem::FitLimits);
  EXPECT_TRUE(panels().is_shown(PanelId::FitLimits));
  // The limit is typed without a commit of its own, so closing the panel is what stores it.
  // Arguments 2 and true correspond to row 2, column 1 of the state array.
  panels().set_number(pnp_limit_control(2, true), 12.5);
  commit(Ctl::LimClose);
  EXPECT_FALSE(panels().is_shown(PanelId::FitLimits));
  EXPECT_EQ(state().fitlimits_pnp[2][1], 12.5);

  commit(Ctl::MainMorePnpParams);
  EXPECT_TRUE(panels().is_shown(PanelId::PnpParams));
  commit(Ctl::ParamClose);
  EXPECT_FALSE(panels().is_shown(PanelId::PnpParams));
}

TEST_F(Commands, BarrierPositionsAreKeptInOrder) {
  // The edited position gives way and its neighbours stay: one that crosses a neighbour is put
  // back 0.01 short of it. An outer position of 0.6 against a well at 0.5 becomes 0.49, and a well
  // of 0.1 below 0.2 becomes 0.21. Equal positions, as in the last row, are left alone.
  const struct {
    double outer, well, inner;
    Ctl edited;
    double expected_outer, expected_well, expected_inner;
  } cases[] = {
      {0.6, 0.5, 0.8, Ctl::BarDd2, 0.49, 0.5, 0.8}, {0.2, 0.9, 0.8, Ctl::BarDd3, 0.2, 0.79, 0.8},
      {0.2, 0.1, 0.8, Ctl::BarDd3, 0.2, 0.21, 0.8}, {0.2, 0.5, 0.4, Ctl::BarDd4, 0.2, 0.5, 0.51},
      {0.2, 0.5, 0.5, Ctl::BarDd4, 0.2, 0.5, 0.5},
  };
  state().active_model = ModelKind::Barrier;
  for (const auto& c : cases) {
    panels().set_number(Ctl::BarDd2, c.outer);
    panels().set_number(Ctl::BarDd3, c.well);
    panels().set_number(Ctl::BarDd4, c.inner);
    commit(c.edited);
    // Compared with a relative tolerance, since results such as 0.5 - 0.01 are not exact in binary
    // floating point.
    EXPECT_TRUE(near_rel(state().barrier_dd2, c.expected_outer, 1e-12));
    EXPECT_TRUE(near_rel(state().barrier_dd3, c.expected_well, 1e-12));
    EXPECT_TRUE(near_rel(state().barrier_dd4, c.expected_inner, 1e-12));
    // The corrected value must also be written back to the panel, or the field would keep showing
    // the rejected entry.
    EXPECT_TRUE(near_rel(panels().get_number(Ctl::BarDd2), c.expected_outer, 1e-12));
    EXPECT_TRUE(near_rel(panels().get_number(Ctl::BarDd3), c.expected_well, 1e-12));
  }
  // The Woodhull model orders its own positions.
  state().active_model = ModelKind::Woodhull;
  // The same crossing as the first barrier case, now in the Woodhull fields, and again pulled back
  // to 0.49.
  panels().set_number(Ctl::WoodDd2, 0.6);
  panels().set_number(Ctl::WoodDd3, 0.5);
  panels().set_number(Ctl::WoodDd4, 0.8);
  commit(Ctl::WoodDd2);
  EXPECT_TRUE(near_rel(panels().get_number(Ctl::WoodDd2), 0.49, 1e-12));
}

TEST_F(Commands, FieldCommitsKeepPanelsInStep) {
  panels().set_number(Ctl::PnpInitialVoltage, -0.12);
  commit(Ctl::PnpInitialVoltage);
  // Committing the voltage on the PNP panel also updates the matching field of the additional
  // panel and the entry of list 1.
  EXPECT_EQ(panels().get_number(Ctl::ParamInitialVoltage), -0.12);
  EXPECT_EQ(state().list(1).initial_voltage, -0.12);

  // On the additional panel itself the entry stands.
  panels().set_number(Ctl::ParamFinalVoltage, 0.2);
  commit(Ctl::ParamFinalVoltage);
  EXPECT_EQ(panels().get_number(Ctl::ParamFinalVoltage), 0.2);

  panels().set_number(Ctl::WoodZ, 2.0);
  panels().set_number(Ctl::WoodDelta, 0.3);
  // The product field is derived: 2.0 times 0.3 gives 0.6. Committing the delta alone is enough,
  // because z is read from its field.
  commit(Ctl::WoodDelta);
  EXPECT_DOUBLE_EQ(panels().get_number(Ctl::WoodZDelta), 0.6);

  panels().set_number(Ctl::GhkExternalConc1, 0.15);
  commit(Ctl::GhkExternalConc1);
  EXPECT_EQ(state().GHK_ion1_external_conc, 0.15);
}

TEST_F(Commands, FitSeedPanelEffects) {
  // In the permeant mode the product is computed from its two factors, here 2.0 times 0.3.
  state().woodhull_internal_external = PERMEANT_BLOCK;
  panels().set_number(Ctl::FitZ, 2.0);
  panels().set_number(Ctl::FitDelta, 0.3);
  commit(Ctl::FitDelta);
  EXPECT_DOUBLE_EQ(panels().get_number(Ctl::FitZDelta), 0.6);

  state().woodhull_internal_external = EXTERNAL_BLOCK;
  panels().set_number(Ctl::FitZDelta, 0.9);
  // Recomputing would overwrite the 0.9 with 0.6, since the factors from above are still in their
  // fields.
  commit(Ctl::FitZ);
  EXPECT_EQ(panels().get_number(Ctl::FitZDelta), 0.9);  // an input in the block modes

  const struct {
    int side;
    double expected_internal, expected_external;
  } cases[] = {
      {EXTERNAL_BLOCK, 1.0, 2e-3}, {INTERNAL_BLOCK, 1e-3, 2e-3}, {PERMEANT_BLOCK, 1e-3, 2e-3}};
  for (const auto& c : cases) {
    state().woodhull_internal_external = c.side;
    // Both start at 1.0, which differs from the two seeds, so a concentration that was not copied
    // is recognisable.
    state().woodhull_internal_conc = state().woodhull_external_conc = 1.0;
    panels().set_number(Ctl::FitInternalConc, 1e-3);
    panels().set_number(Ctl::FitExternalConc, 2e-3);
    commit(Ctl::FitExternalConc);
    if (c.side != INTERNAL_BLOCK) {
      EXPECT_EQ(state().woodhull_external_conc, c.expected_external);
      EXPECT_EQ(panels().get_number(Ctl::WoodExternalConc), c.expected_external);
    }
    // An external block leaves the internal concentration at 1.0. The internal and permeant modes
    // take the 1e-3 seed.
    EXPECT_EQ(state().woodhull_internal_conc, c.side == EXTERNAL_BLOCK ? 1.0 : c.expected_internal);
  }
}

TEST_F(Commands, StepChargeThreeLeavesTheProfileUnchanged) {
  state().active_model = ModelKind::Pnp;
  panels().set_number(Ctl::PnpBaseline, -0.5);
  commit(Ctl::PnpBaseline);
  // A copy by value, so later changes to the state cannot alter the profile it is compared with.
  const auto profile = state().chargepoints;
  // Confirms that the baseline commit reached the profile, so the comparison below works on a
  // profile that was really set.
  EXPECT_EQ(profile[0].charge, -0.5);
  panels().set_number(Ctl::PnpStartX3, 0.1);
  panels().set_number(Ctl::PnpEndX3, 0.9);
  // A height of 3.0 over 0.1 to 0.9 would stand out clearly against the -0.5 baseline if this step
  // were applied.
  panels().set_number(Ctl::PnpHeight3, 3.0);
  commit(Ctl::PnpHeight3);
  for (std::size_t i = 0; i < profile.size(); ++i) {
    EXPECT_EQ(state().chargepoints[i].charge, profile[i].charge) << i;
  }
}

}  // namespace
}  // namespace kv::testing
