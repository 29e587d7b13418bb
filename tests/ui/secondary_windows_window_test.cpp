// The program's other windows stay above the main window, fit inside the screen's available
// area with their buttons in view, and leave the program's shortcuts working; Quit asks one
// question, Save / Discard / Cancel, when parameters are unsaved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>
#include <string>
#include <utility>
#include <vector>

#include "ui/panel_layout.h"
#include "ui/recording_import_window.h"
#include "window_fixture.h"

namespace kv::qt {
namespace {

using kv::testing::read_file;

// Checks how the other windows behave beside a started main window: their parent, size, shortcuts,
// the question at Quit and the console's line in the status bar. One helper opens the windows and
// returns them with names that label failures, and another makes a table large enough to force
// scrolling. Each test starts from param.def, and the Quit test compares that file before and
// after to show that nothing was written.
class SecondaryWindows : public StartedWindow {
 protected:
  // The cast is unchecked, so pass an id whose panel is a PanelWindow, as the two fit windows are.
  PanelWindow* panel_window(PanelId id) {
    return static_cast<PanelWindow*>(window->panels().panel(id));
  }

  // The windows a user opens besides the main window, each shown.
  std::vector<std::pair<std::string, QWidget*>> open_all() {
    std::vector<std::pair<std::string, QWidget*>> shown;
    const std::pair<const char*, PanelId> panels[] = {{"PNP parameters", PanelId::PnpParams},
                                                      {"fit limits", PanelId::FitLimits},
                                                      {"Woodhull fit", PanelId::FitResult},
                                                      {"barrier and PNP fit", PanelId::ModelFit}};
    for (const auto& [name, id] : panels) {
      window->panels().show_panel(id);
      shown.emplace_back(name, window->panels().panel(id));
    }
    window->console().print("a line\n");
    window->console().show_window();
    shown.emplace_back("console", window->console().window());
    window->user_guide_action()->trigger();
    // Asked for after the action has run, so a guide window made on first use would already exist.
    shown.emplace_back("user guide", window->user_guide_window());
    return shown;
  }

  // A results table as wide and long as a fit of many free variables fills.
  static TableContent wide_table() {
    TableContent table;
    // Nine headers, matched by nine cells in each row below; the long remark drives the width and
    // the 14 rows the height.
    table.headers = {"Fit",       "Name",      "Value",      "SE",    "95 % low",
                     "95 % high", "Low limit", "High limit", "Remark"};
    for (int r = 0; r < 14; ++r) {
      TableRow row;
      row.cells = {"",
                   "step_height" + std::to_string(r),
                   "-1.234567e+00",
                   "2.345678e-01",
                   "-1.700000e+00",
                   "-7.600000e-01",
                   "-5",
                   "5",
                   "standard error above 50 % of the value, on a limit"};
      row.checked = true;
      table.rows.push_back(row);
    }
    return table;
  }
};

TEST_F(SecondaryWindows, StayAboveTheMainWindow) {
  start({"param.def"});
  for (const auto& [name, shown] : open_all()) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(shown->isVisible());
    // A dialog-type window carries the window manager's transient-for hint.
    EXPECT_EQ(shown->windowType(), Qt::Dialog);
    // Qt gives a widget its native window when it is shown, so this guards the dereference that
    // follows.
    ASSERT_NE(shown->windowHandle(), nullptr);
    EXPECT_EQ(shown->windowHandle()->transientParent(), window->windowHandle());
  }
  // Not among the windows of open_all, so it is made here with the main window as its parent and
  // shown to get a native window.
  RecordingImportWindow import(*state, window->ui(), window.get());
  import.show();
  ASSERT_NE(import.windowHandle(), nullptr);
  EXPECT_EQ(import.windowHandle()->transientParent(), window->windowHandle());
}

TEST_F(SecondaryWindows, FitWindowsFilledByAFitStayInsideTheAvailableAreaWithTheirButtonsInView) {
  start({"param.def"});
  const std::pair<PanelId, Ctl> fits[] = {{PanelId::FitResult, Ctl::FitTable},
                                          {PanelId::ModelFit, Ctl::ModelFitTable}};
  const QRect areas[] = {{0, 0, 800, 570}, {0, 0, 1366, 740}, {0, 0, 1920, 1050}};
  for (const auto& [id, table] : fits) {
    PanelWindow* fit = panel_window(id);
    window->panels().show_panel(id);
    // Taken with the window shown but the table not yet filled, so the growth checked below comes
    // from the new rows.
    const int before = fit->height();
    window->panels().set_table(table, wide_table());
    // The window follows its grown content (within the test screen) once the layouts settle.
    QTest::qWait(150);
    EXPECT_GT(fit->height(), before);
    for (const QRect& area : areas) {
      SCOPED_TRACE(fit->windowTitle().toStdString() + " in " + std::to_string(area.width()) +
                   " x " + std::to_string(area.height()));
      // For the 800 x 570 area, right() is 799 and bottom() 569, so the window goes to 699, 469
      // and anything larger than about 100 pixels sticks out. The fit must then move the window as
      // well as limit its size.
      fit->move(area.right() - 100, area.bottom() - 100);  // partly off the area
      fit->fit_content_within(area);
      // Lets pending resize and layout events take effect before the geometry is read.
      QApplication::processEvents();
      EXPECT_TRUE(area.contains(fit->frameGeometry()))
          << fit->frameGeometry().x() << "," << fit->frameGeometry().y() << " "
          << fit->frameGeometry().width() << "x" << fit->frameGeometry().height();
      for (auto* button : fit->findChildren<QPushButton*>()) {
        // Buttons placed directly in the body may scroll out of view with it, and hidden ones have
        // no place to check; the others must stay inside the window.
        if (!button->isVisibleTo(fit) || button->parentWidget() == fit->body()) continue;
        const QRect at(button->mapTo(fit, QPoint(0, 0)), button->size());
        EXPECT_TRUE(fit->rect().contains(at)) << button->text().toStdString();
      }
      // What does not fit scrolls: the table can be brought into view.
      auto* scroll = fit->findChild<QScrollArea*>();
      ASSERT_NE(scroll, nullptr);
      const QSize content = fit->body()->minimumSizeHint();
      const QSize view = scroll->viewport()->size();
      // A scroll bar's maximum is 0 when there is nothing to scroll, so content wider than the
      // viewport must give a range above 0 or its right part could not be reached.
      if (content.width() > view.width()) {
        EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
      }
      if (content.height() > view.height()) {
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
      }
    }
  }
}

TEST_F(SecondaryWindows, ShortcutsRunFromEveryWindow) {
  start({"param.def"});
  // F5 runs the active model, and the loop looks at the GHK point count, so another model here
  // would make that check meaningless.
  ASSERT_EQ(state->active_model, ModelKind::Ghk);
  for (const auto& [name, shown] : open_all()) {
    SCOPED_TRACE(name);
    // Reset for each window, or points left by the run from the previous one would pass the check.
    state->GHK_num_iv_pts = 0;
    // Qt matches shortcuts against the active window, so each window is made active before its key
    // press.
    QApplication::setActiveWindow(shown);
    ASSERT_EQ(QApplication::activeWindow(), shown);
    QTest::keyClick(shown, Qt::Key_F5);
    wait_until_idle();
    EXPECT_GT(state->GHK_num_iv_pts, 0) << "F5 ran nothing";
  }
  // Ctrl+S from the console saves the parameter file.
  enter(Ctl::GhkNumChannels, "7");
  // Without an unsaved edit the last check would hold even if Ctrl+S did nothing.
  ASSERT_TRUE(window->has_unsaved_parameters());
  QApplication::setActiveWindow(window->console().window());
  QTest::keyClick(window->console().window(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(window->has_unsaved_parameters());
}

TEST_F(SecondaryWindows, QuitAsksOnceWithSaveDiscardAndCancel) {
  start({"param.def"});
  const std::string before = read_file(dir.path() / "param.def");
  enter(Ctl::GhkNumChannels, "7");
  ASSERT_TRUE(window->has_unsaved_parameters());
  EXPECT_TRUE(window->isWindowModified());
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("param.def")));

  // Cancel: nothing saved, nothing ended.
  popups.choice_answers = {std::nullopt};
  // The empty answer queued above stands for Cancel; answers must be set before the trigger, which
  // asks the question.
  window->panels().menu_item(MenuItem::Quit)->trigger();
  EXPECT_EQ(popups.choices().size(), 1u);
  EXPECT_TRUE(popups.confirmations().empty());
  EXPECT_TRUE(window->has_unsaved_parameters());
  EXPECT_EQ(read_file(dir.path() / "param.def"), before);

  // Discard: quits without writing.
  popups.choice_answers = {1};
  // Queued so that Quit fires inside exec: a request to end the loop made before it starts has no
  // effect, and exec would then not return. The answer 1 is Discard, counting Save as 0.
  QTimer::singleShot(0, window.get(),
                     [this] { window->panels().menu_item(MenuItem::Quit)->trigger(); });
  EXPECT_EQ(QApplication::exec(), 0);
  // The list keeps the question from the Cancel step, so two in total means that this Quit asked
  // just once.
  EXPECT_EQ(popups.choices().size(), 2u);
  EXPECT_TRUE(popups.confirmations().empty());
  EXPECT_EQ(read_file(dir.path() / "param.def"), before);
}

TEST_F(SecondaryWindows, FirstStartGuidesAndConsoleLinesStayOffTheGraph) {
  start({"param.def"});
  EXPECT_EQ(window->main_graph().shown_hint(), QStringLiteral("Choose a model and press F5 (Run)"));
  window->console().print("PNP run stopped by the user; no results were kept.\n");
  EXPECT_FALSE(window->console().window()->isVisible());
  // The status bar shows the printed line without its newline, while the console window stays
  // hidden.
  EXPECT_EQ(window->statusBar()->currentMessage(),
            QStringLiteral("PNP run stopped by the user; no results were kept."));
  // A run replaces the starting hint, so it must be gone once there are results to show.
  press(Ctl::MainRunGhk);
  EXPECT_TRUE(window->main_graph().shown_hint().isEmpty());
}

}  // namespace
}  // namespace kv::qt
