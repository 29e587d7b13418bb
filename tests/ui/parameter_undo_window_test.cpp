// Edit > Undo takes back edits of parameter fields, newest first and interleaved with the
// measured-curve steps, replays what the old value sets off, and returns to the parameter list
// an edit was made in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStatusBar>

#include "window_fixture.h"

namespace kv::qt {
namespace {

// Edits are entered as a user would make them and taken back with Ctrl+Z, after which the fields,
// the state and the drawn profile are compared with values noted beforehand. Parameter edits and
// curve steps go onto one history, so the order in which a test makes them decides what each undo
// returns. Saving keeps that history, while opening a parameter file empties it.
class ParameterUndo : public StartedWindow {
 protected:
  void undo() {
    // The key press reaches the Undo shortcut only while the window is active.
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
  }
  double number(Ctl control) const { return window->panels().get_number(control); }
};

TEST_F(ParameterUndo, TwelveEditsOfSeveralFieldsAreTakenBackInOrder) {
  start({"param.def", "spermine_block.iv"});
  const Ctl fields[] = {Ctl::GhkInternalConc1, Ctl::GhkPermeability2, Ctl::GhkNumChannels};
  std::vector<std::pair<Ctl, double>> before;  // each edit's field and its value before it
  // The three fields take turns, so each is edited four times and an undo must return the previous
  // edit, not the file's value. Edit 3, for example, puts 5 into the field where edit 0 put 2, and
  // undoing it must show 2.
  for (int i = 0; i < 12; ++i) {
    const Ctl field = fields[i % 3];
    before.emplace_back(field, number(field));
    enter(field, QString::number(i + 2));
    ASSERT_DOUBLE_EQ(number(field), i + 2);
  }
  // The last edit has i = 11, and 11 % 3 = 2 picks the channel count, so the menu names that
  // field.
  EXPECT_EQ(window->undo_action()->text(), QStringLiteral("&Undo Channels per \u00b5m\u00b2 edit"));
  for (int i = 11; i >= 0; --i) {
    undo();
    EXPECT_DOUBLE_EQ(number(before[i].first), before[i].second) << "undo of edit " << i;
  }
  EXPECT_FALSE(window->undo_action()->isEnabled());
  EXPECT_FALSE(window->has_unsaved_parameters()) << "every edit since the file was read undone";
}

TEST_F(ParameterUndo, EditsAndMeasuredCurveStepsShareOneHistory) {
  start({"param.def", "spermine_block.iv"});
  menu_with_file(MenuItem::ImportIv, in_dir("spermine_block.iv"));
  const MeasuredStore imported = *state;
  const double channels = number(Ctl::GhkNumChannels);
  enter(Ctl::GhkNumChannels, "9");
  press(Ctl::MainSmoothData);
  enter(Ctl::GhkNumChannels, "11");

  // The history now holds the edit to 9, the smoothing and the edit to 11. Each undo may change
  // only its own part: first the field, then the curve with the field still at 9, then the field
  // again.
  undo();
  EXPECT_DOUBLE_EQ(number(Ctl::GhkNumChannels), 9);
  EXPECT_FALSE(same_measured_curve(*state, imported));
  undo();
  EXPECT_TRUE(same_measured_curve(*state, imported));
  EXPECT_DOUBLE_EQ(number(Ctl::GhkNumChannels), 9);
  undo();
  EXPECT_DOUBLE_EQ(number(Ctl::GhkNumChannels), channels);
}

TEST_F(ParameterUndo, UndoReplaysTheOldValuesConsequences) {
  start({"param.def"});
  choose_model(ModelKind::Barrier);
  // kT grows in proportion to temperature: 0.6 at 296 K times 400 / 296 is about 0.81, shown as
  // 0.8 after the edit.
  ASSERT_TRUE(window->profile_graph().y_name().contains("1 kT = 0.6"));
  enter(Ctl::MainTemperature, "400");
  ASSERT_TRUE(window->profile_graph().y_name().contains("1 kT = 0.8"));
  undo();
  EXPECT_DOUBLE_EQ(number(Ctl::MainTemperature), 296.0);
  // The axis title shows that the profile was redrawn for the old temperature, not just the field
  // reset.
  EXPECT_TRUE(window->profile_graph().y_name().contains("1 kT = 0.6"));
  EXPECT_TRUE(window->statusBar()->currentMessage().contains("Temperature (K) is 296 again"));
}

TEST_F(ParameterUndo, AnEditIsTakenBackInTheListItWasMadeIn) {
  start({"param.def"});
  choose_model(ModelKind::Pnp);
  const double radius1 = number(Ctl::PnpRadius);
  enter(Ctl::PnpRadius, "7.5");
  window->panels().set_int(Ctl::MainList, 2);
  window->panels().on_event(Ctl::MainList, EVENT_COMMIT);
  const double radius2 = number(Ctl::PnpRadius);
  ASSERT_EQ(state->current_parameter, 2);

  // List 2 is showing, but the edit belongs to list 1, so undo has to switch lists before it
  // restores the radius; otherwise the old value would land in list 2.
  undo();
  EXPECT_EQ(state->current_parameter, 1);
  EXPECT_EQ(window->panels().get_int(Ctl::MainList), 1);
  EXPECT_DOUBLE_EQ(number(Ctl::PnpRadius), radius1);
  EXPECT_DOUBLE_EQ(state->list(2).pore_radius, radius2) << "list 2 left as it was";
}

TEST_F(ParameterUndo, UndoPastASaveLeavesTheParametersUnsavedAndOpeningForgetsEdits) {
  start({"param.def"});
  enter(Ctl::GhkNumChannels, "5");
  window->panels().menu_item(MenuItem::SaveParameters)->trigger();
  ASSERT_FALSE(window->has_unsaved_parameters());
  undo();
  EXPECT_TRUE(window->has_unsaved_parameters()) << "the fields now differ from the file";

  // Gives the history an entry to lose and the open a reason to ask.
  enter(Ctl::GhkNumChannels, "6");
  popups.choice_answers = {1};  // Discard
  menu_with_file(MenuItem::OpenParameters, in_dir("param.def"));
  EXPECT_FALSE(window->undo_action()->isEnabled()) << "edits of the fields before the file";
}

}  // namespace
}  // namespace kv::qt
