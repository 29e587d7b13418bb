// Values no channel can have are named before a run, and nothing runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>

#include "runs/run_rules.h"
#include "window_fixture.h"

namespace kv::qt {
namespace {

// Types out-of-range values into a started main window and presses the matching Run button: one
// message must come, and neither the console nor the graph may change. The counterpart runs the
// values of param.def by F5 and expects plots and no message. The cases share one window, so each
// puts its field back before the next begins.
class RunChecks : public StartedWindow {};

TEST_F(RunChecks, AnImpossibleValueIsNamedWithItsRangeAndTheModelDoesNotRun) {
  struct Case {
    ModelKind model;
    Ctl field;
    // Also looked for in the message after " is ", so the message must show the number in this
    // same form, as in " is -0.5".
    const char* typed;
    Ctl run;
    const char* named;     // the field in the message
    const char* accepted;  // a word of the accepted range
  };
  const Case cases[] = {
      {ModelKind::Pnp, Ctl::PnpRadius, "-2", Ctl::MainRunPnp, "Pore radius", "greater than 0"},
      {ModelKind::Pnp, Ctl::PnpLength, "0", Ctl::MainRunPnp, "Pore length", "greater than 0"},
      {ModelKind::Woodhull, Ctl::WoodDelta, "5", Ctl::MainRunWoodhull, "Block site position", "from 0"},
      {ModelKind::Barrier, Ctl::BarNumChannels, "0", Ctl::MainRunBarrier, "Number of channels",
       "greater than 0"},
      {ModelKind::Barrier, Ctl::BarDd2, "-0.5", Ctl::MainRunBarrier, "Outer barrier position", "from 0"},
      {ModelKind::Ghk, Ctl::GhkExternalConc2, "-0.1", Ctl::MainRunGhk, "Ion 2 conc. out", "0 or more"},
      {ModelKind::Ghk, Ctl::GhkInitialVoltage, "-80", Ctl::MainRunGhk, "Initial voltage", "millivolts"},
  };
  start({"param.def"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    choose_model(c.model);
    const std::string before = window->panels().get_text(c.field);
    enter(c.field, c.typed);
    // Counted after the typing, so the one new message must come from the press on Run.
    const std::size_t messages = popups.messages().size();
    const int deletions_before = static_cast<int>(window->main_graph().drawn_plots().size());
    window->console().text_box()->clear();
    press(c.run);

    ASSERT_EQ(popups.messages().size(), messages + 1);
    const PopupMessage& shown = popups.messages().back();
    EXPECT_EQ(shown.title, kOutOfRangeTitle);
    EXPECT_NE(shown.text.find(c.named), std::string::npos) << shown.text;
    EXPECT_NE(shown.text.find(std::string(" is ") + c.typed), std::string::npos) << shown.text;
    EXPECT_NE(shown.text.find(c.accepted), std::string::npos) << shown.text;
    // Nothing ran: no solver output on the console, nothing new drawn.
    EXPECT_TRUE(window->console().text_box()->toPlainText().isEmpty());
    EXPECT_EQ(static_cast<int>(window->main_graph().drawn_plots().size()), deletions_before);
    // Without this the GHK concentration of -0.1 would still stand when the initial voltage case
    // runs, and the message could name the wrong field.
    enter(c.field, QString::fromStdString(before));
  }
}

TEST_F(RunChecks, ValuesInRangeRunAsBeforeAndF5RunsTheActiveModel) {
  start({"param.def"});
  QApplication::setActiveWindow(window.get());
  QTest::keyClick(window.get(), Qt::Key_F5);
  EXPECT_TRUE(popups.messages().empty());
  // An empty message list would also pass if F5 did nothing; the plots show that a run took place.
  EXPECT_FALSE(window->main_graph().drawn_plots().empty());
}

}  // namespace
}  // namespace kv::qt
