// Right clicks: every documented control shows its text in a "? Help" popup and changes
// nothing; the texts are the program's own, byte for byte.
#include <string_view>
#include <utility>

#include "shell_fixture.h"

namespace kv::testing {
namespace {

// Controls that document themselves nowhere: labels, the charge-graph button, the list-number
// field and close controls, the I-V/profile switch (which acts on every event), the additional
// PNP panel's file, smoothing and list settings, the PNP and barrier fit limits and the
// fit-progress switches. The additional PNP panel's concentration and voltage fields are the
// PNP panel's list fields and document themselves as those do; its solver settings say what
// they mean.
bool has_no_help(Ctl c) {
  // The ranges below compare enumerator numbers, so they depend on the order in which Ctl declares
  // its controls. A control inserted between the two ends of a range is taken for an undocumented
  // one.
  const int i = static_cast<int>(c);
  // Both ends belong to the range.
  const auto in = [i](Ctl first, Ctl last) {
    return i >= static_cast<int>(first) && i <= static_cast<int>(last);
  };
  // This test has to stay first: the additional panel's concentration, voltage and solver fields
  // count as documented even where a range below also covers them.
  if (in(Ctl::ParamCationInternalConc, Ctl::ParamPnpInt2)) return false;
  return in(Ctl::MainLabelExit, Ctl::MainProfileLabel1) || c == Ctl::MainTemperatureNote ||
         c == Ctl::MainGraphCharge || in(Ctl::ParamListNumber, Ctl::ParamClose) ||
         in(Ctl::LimPnpLow1, Ctl::LimClose) ||
         in(Ctl::ProgressPrintSwitch, Ctl::ProgressStopAtConvergence);
}

// Checks both directions over all controls: a control that lacks a text without being listed in
// has_no_help fails, and so does a listed control that has gained one.
TEST(HelpText, EveryControlButTheUndocumentedOnesHasAText) {
  for (int i = 0; i < kControlCount; ++i) {
    const Ctl c = control_at(i);
    EXPECT_EQ(help_text(c).empty(), has_no_help(c)) << "control " << i;
  }
}

TEST(HelpText, AdditionalPnpPanelListFieldsShowThePnpPanelTexts) {
  const std::pair<Ctl, Ctl> same_field[] = {
      {Ctl::ParamCationInternalConc, Ctl::PnpCationInternalConc},
      {Ctl::ParamCationExternalConc, Ctl::PnpCationExternalConc},
      {Ctl::ParamAnionInternalConc, Ctl::PnpAnionInternalConc},
      {Ctl::ParamAnionExternalConc, Ctl::PnpAnionExternalConc},
      {Ctl::ParamInitialVoltage, Ctl::PnpInitialVoltage},
      {Ctl::ParamFinalVoltage, Ctl::PnpFinalVoltage},
      {Ctl::ParamVoltageStep, Ctl::PnpVoltageStep},
  };
  for (const auto& [additional, pnp] : same_field) {
    // Two missing texts would compare equal, so the text is first required not to be empty.
    EXPECT_FALSE(help_text(additional).empty()) << static_cast<int>(additional);
    EXPECT_EQ(help_text(additional), help_text(pnp)) << static_cast<int>(additional);
  }
  // One text is pinned literally, because the comparisons above would also pass if both fields of
  // a pair showed the same wrong text.
  EXPECT_EQ(help_text(Ctl::ParamAnionExternalConc),
            "Concentration of monovalent anion on the extracellular side of channel (M).");
}

// The expected strings are literal, including their misspellings, missing blanks and line breaks.
// Correcting the wording here without changing the program's text makes the test fail.
TEST(HelpText, TextsAreKeptByteForByte) {
  const struct {
    Ctl control;
    std::string_view text;
  } cases[] = {
      {Ctl::MainHelp, "RIGHT CLICK Mouse button on any item or control to obtain help.\n"},
      {Ctl::BarIon1Name, "Name of permeatn/blocking ion-1 (30 characters)"},
      {Ctl::MainExportData,
       "Export the simulated current-voltage or flux-voltage curve into a comma delimited 2-4 "
       "column\nASCII file.  Units are in V, pA, pA(blocked) or V, millions of ion-1/s, "
       "ion-2/s, ion-3/s (for GHK).\n"},
      {Ctl::GhkNumChannels,
       "Channels per sqare micron of membrane. GHK theory was developed before channels were "
       "understood,and\nutilizes a measured membrane permeability constant to describe ion "
       "movement instead of single channel properties."},
      {Ctl::PnpStartX3,
       "Fractional position through channel to end step\ncharge-3 (e-; 0.0 is extracellular "
       "and 1.0 is intracellular)."},
      {Ctl::WoodDd3,
       "Position of energy well.Units are fraction of narrow constriction\nat which site lies "
       "(0.0 is extracellular and 1.0 is intracellular)"},
      {Ctl::MainVrevBlocked,
       "Reversal potential (mV) of simulated IV curve was determined using interpolation.\n"
       "Smaller voltage steps give a more accurate Vrev.  Vrev on right is for blocked "
       "current."},
      {Ctl::LimZMax, "The minimum of maximum valence*delta limits for the fitting algorithms."},
      {Ctl::FitRun, "Run simplex of Woodhull blocking model"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(help_text(c.control), c.text) << static_cast<int>(c.control);
  }
}

class RightClick : public ShellTest {};

// Goes through every documented control in one session. State, panels, graphs and message count
// are recorded anew before each click, so a change is reported for the control that caused it.
TEST_F(RightClick, ShowsExactlyTheHelpTextAndChangesNothing) {
  start();
  // Give the measured and simulated stores content, so that an action would show.
  state().RAWDATAIV = 1;
  state().num_data_points = 2;
  state().data_voltage[1] = 50.0f;
  state().woodhull_num_iv_pts = 3;
  for (int i = 0; i < kControlCount; ++i) {
    const Ctl c = control_at(i);
    // Controls without a text are skipped, since the loop expects exactly one popup per click.
    if (help_text(c).empty()) continue;
    const auto bytes = state_bytes(state());
    const PanelSnapshot shown = snapshot(panels());
    const auto messages = popups().messages().size();
    const int main_deletions = mui.main_graph.deletions();
    const int profile_deletions = mui.profile_graph.deletions();
    const auto main_plots = mui.main_graph.plots().size();

    EXPECT_EQ(right_click(c), 0);

    // This has to hold before back() is read: without a new message, back() would return the popup
    // of an earlier control, or there would be none to return.
    ASSERT_EQ(popups().messages().size(), messages + 1) << "control " << i;
    EXPECT_EQ(popups().messages().back().title, "? Help");
    EXPECT_EQ(popups().messages().back().text, help_text(c));
    // Comparing inside EXPECT_TRUE makes a failure print the control's number instead of both byte
    // sequences.
    EXPECT_TRUE(state_bytes(state()) == bytes) << "control " << i << " changed the state";
    EXPECT_TRUE(snapshot(panels()) == shown) << "control " << i << " changed the panels";
    // The number of plots alone would miss a redraw that deletes the curves and draws as many
    // again, so the deletions are compared as well.
    EXPECT_EQ(mui.main_graph.deletions(), main_deletions) << "control " << i;
    EXPECT_EQ(mui.main_graph.plots().size(), main_plots) << "control " << i;
    EXPECT_EQ(mui.profile_graph.deletions(), profile_deletions) << "control " << i;
    // These two are checked against empty rather than against a count taken before the click, as
    // no right click in the whole loop may ask for a file or a confirmation.
    EXPECT_TRUE(popups().file_requests().empty());
    EXPECT_TRUE(popups().confirmations().empty());
  }
}

TEST_F(RightClick, UndocumentedControlsShowNothing) {
  start();
  // A sample of the controls that has_no_help lists. The I-V/profile switch is left out because it
  // acts on a right click too; the main panel tests cover it.
  for (const Ctl c : {Ctl::MainGraphCharge, Ctl::ParamListNumber, Ctl::ParamClose, Ctl::LimClose,
                      Ctl::MainLabelExit}) {
    const auto bytes = state_bytes(state());
    right_click(c);
    EXPECT_TRUE(popups().messages().empty()) << static_cast<int>(c);
    EXPECT_TRUE(state_bytes(state()) == bytes) << static_cast<int>(c);
  }
}

// The help control answers a commit as well as a right click, and both show the same text.
TEST_F(RightClick, HelpControlShowsItsTextOnCommitToo) {
  start();
  commit(Ctl::MainHelp);
  ASSERT_EQ(popups().messages().size(), 1u);
  EXPECT_EQ(popups().messages()[0].text, help_text(Ctl::MainHelp));
}

TEST_F(RightClick, OtherEventsAreIgnored) {
  start();
  const auto bytes = state_bytes(state());
  const PanelSnapshot shown = snapshot(panels());
  for (const Ctl c : {Ctl::MainModel, Ctl::MainEraseData, Ctl::BarDd2, Ctl::MainHelp}) {
    // Event code 3 is neither the commit nor the right click these controls react to. MainHelp is
    // among them because it reacts to both of those and still has to ignore this one.
    control_event(state(), ui, c, 3);
  }
  EXPECT_TRUE(state_bytes(state()) == bytes);
  EXPECT_TRUE(snapshot(panels()) == shown);
  EXPECT_TRUE(popups().messages().empty());
}

}  // namespace
}  // namespace kv::testing
