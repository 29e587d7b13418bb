// Nothing the user typed or measured is lost by a click: measured-curve steps can be undone,
// Quit and Open offer to save changed parameters, Save writes the file the parameters came
// from, the parameter-file field names that file, and recent files reopen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include "window_fixture.h"

namespace kv::qt {
namespace {

using kv::testing::read_file;

// Each test makes a change through the window and then checks that the old data can be recovered
// or that the user was asked first. Curves are compared through snapshots taken before and after
// every step, files through their contents or existence. Answers to popups are queued in `popups`
// before the action that asks for them, because the action runs to its end within one call.
class NothingLost : public StartedWindow {
 protected:
  // Returns a copy of the measured-data part of the state, so a snapshot stays as it was while
  // later steps change the state.
  MeasuredStore measured() const { return *state; }
  void undo() {
    // A shortcut fires only in the active window, so the window is activated before Ctrl+Z is
    // sent.
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
  }
  std::string shown_param_file() { return window->panels().get_text(Ctl::MainParamFileName); }
  // Copies the example parameter file under another name into the working directory.
  std::string copy_of_example(const char* name) {
    // copy_file throws if the target exists, so each name can be used once per directory.
    std::filesystem::copy_file(std::filesystem::path(KV_EXAMPLES_DIR) / "param.def",
                               dir.path() / name);
    return in_dir(name);
  }
};

TEST_F(NothingLost, SmoothThinAndEraseAreUndoneStepByStep) {
  start({"spermine_block.iv"});
  menu_with_file(MenuItem::ImportIv, in_dir("spermine_block.iv"));
  const MeasuredStore imported = measured();
  // The import itself is no undo step, so the history starts empty here and must be empty again at
  // the end.
  EXPECT_FALSE(window->undo_action()->isEnabled());

  press(Ctl::MainSmoothData);
  const MeasuredStore smoothed = measured();
  ASSERT_FALSE(same_measured_curve(smoothed, imported));
  popups.prompt_answers = {std::string("2")};
  press(Ctl::MainParseData);
  const MeasuredStore thinned = measured();
  ASSERT_LT(thinned.num_data_points, imported.num_data_points);
  popups.prompt_answers = {std::nullopt};  // a cancelled thinning is no step
  press(Ctl::MainParseData);
  press(Ctl::MainEraseData);
  ASSERT_EQ(state->RAWDATAIV, 0);

  // Three steps were recorded, as the cancelled prompt added none. The first undo brings back the
  // erased curve, the second the points thinned out, the third the values before smoothing.
  undo();
  EXPECT_TRUE(same_measured_curve(measured(), thinned));
  // The file name belongs to the step too and returns with the curve.
  EXPECT_EQ(window->panels().get_text(Ctl::MainDataFileName), in_dir("spermine_block.iv"));
  EXPECT_FALSE(window->main_graph().drawn_plots().empty());
  undo();
  EXPECT_TRUE(same_measured_curve(measured(), smoothed));
  undo();
  EXPECT_TRUE(same_measured_curve(measured(), imported));
  EXPECT_FALSE(window->undo_action()->isEnabled());
}

TEST_F(NothingLost, AtLeastTenSmoothingsAreUndone) {
  start({"spermine_block.iv"});
  menu_with_file(MenuItem::ImportIv, in_dir("spermine_block.iv"));
  const MeasuredStore imported = measured();
  // Twelve steps exceed the ten in the test's name; a history shorter than twelve would leave the
  // curve partly smoothed.
  for (int i = 0; i < 12; ++i) press(Ctl::MainSmoothData);
  for (int i = 0; i < 12; ++i) undo();
  EXPECT_TRUE(same_measured_curve(measured(), imported));
}

TEST_F(NothingLost, QuitOffersToSaveChangedParametersAndSavesIntoTheirFile) {
  start({"param.def"});
  const std::string before = read_file(dir.path() / "param.def");
  enter(Ctl::GhkNumChannels, "7");
  ASSERT_TRUE(window->has_unsaved_parameters());

  popups.choice_answers = {0};  // Save, then quit
  // Quit ends the event loop it is chosen from.
  QTimer::singleShot(0, window.get(),
                     [this] { window->panels().menu_item(MenuItem::Quit)->trigger(); });
  // The zero timer fires only once this loop runs. Triggering Quit before exec() would leave no
  // loop for it to end.
  EXPECT_EQ(QApplication::exec(), 0);
  ASSERT_EQ(popups.choices().size(), 1u);
  EXPECT_EQ(popups.choices()[0].title, "Unsaved parameters");
  EXPECT_TRUE(popups.confirmations().empty());
  EXPECT_TRUE(popups.file_requests().empty());  // saved without asking for a name
  EXPECT_NE(read_file(dir.path() / "param.def"), before);
  EXPECT_FALSE(window->has_unsaved_parameters());
}

TEST_F(NothingLost, OpenOffersToSaveAndUnchangedParametersAskNothing) {
  start({"param.def"});
  const std::string other = copy_of_example("other.def");
  menu_with_file(MenuItem::OpenParameters, other);
  EXPECT_TRUE(popups.confirmations().empty());

  enter(Ctl::GhkNumChannels, "7");
  popups.choice_answers = {1};  // Discard
  menu_with_file(MenuItem::OpenParameters, in_dir("param.def"));
  // One choice in the whole test means that the first open, with nothing changed, asked for none.
  ASSERT_EQ(popups.choices().size(), 1u);
  EXPECT_EQ(popups.choices()[0].title, "Unsaved parameters");
  EXPECT_EQ(shown_param_file(), in_dir("param.def"));
  EXPECT_FALSE(window->has_unsaved_parameters());
}

TEST_F(NothingLost, ParameterFileFieldNamesTheFileTheParametersCameFromOrWentTo) {
  start({"param.def"});
  ASSERT_EQ(shown_param_file(), "param.def");
  kv::testing::write_file(dir.path() / "foreign.def", "not a parameter file\n");
  menu_with_file(MenuItem::OpenParameters, in_dir("foreign.def"));
  // A failed read must leave both the field and the state on the old name, or a later Save could
  // be aimed at the foreign file.
  EXPECT_EQ(shown_param_file(), "param.def");
  EXPECT_EQ(state->paramfilename, "param.def");

  menu_with_file(MenuItem::WriteParameters, in_dir("saved-as.def"));
  EXPECT_EQ(shown_param_file(), in_dir("saved-as.def"));
  // Save now writes the file saved last, without asking.
  const std::size_t requests = popups.file_requests().size();
  // Removed so that finding the file again proves Save wrote it.
  std::filesystem::remove(dir.path() / "saved-as.def");
  window->panels().menu_item(MenuItem::SaveParameters)->trigger();
  EXPECT_EQ(popups.file_requests().size(), requests);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "saved-as.def"));
}

TEST_F(NothingLost, RecentFilesReopenAParameterFile) {
  start({"param.def"});
  const std::string first = copy_of_example("first.def");
  const std::string second = copy_of_example("second.def");
  menu_with_file(MenuItem::OpenParameters, first);
  menu_with_file(MenuItem::OpenParameters, second);
  const QStringList recent = window->recent_files();
  ASSERT_GE(recent.size(), 2);
  EXPECT_EQ(recent[0].toStdString(), second);
  EXPECT_EQ(recent[1].toStdString(), first);

  QList<QAction*> actions = window->recent_files_menu()->actions();
  ASSERT_GE(actions.size(), 2);
  // The menu follows the order of the list, newest first, so entry 1 is `first`. Reopening it
  // moves it to the front.
  actions[1]->trigger();
  EXPECT_EQ(shown_param_file(), first);
  EXPECT_EQ(window->recent_files().front().toStdString(), first);
}

}  // namespace
}  // namespace kv::qt
