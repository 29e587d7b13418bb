// The fit, fit-limits, PNP-parameter and console windows open beside the main window, never
// over its menu bar, owned by it; a help popup belongs to the window it was asked from.
#include "ui/window_placement.h"

#include <gtest/gtest.h>

#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include "window_fixture.h"

namespace kv::qt {
namespace {

// Expected points follow from the rectangles. A main window spanning x 0 to 799 puts its neighbour
// at 803; one starting at 1000 leaves only 20 pixels on its right, so a 400-wide window goes to
// 1000 - 400 - 4 = 596.
TEST(WindowPlacement, BesideTheMainWindowWhereThereIsRoomOtherwiseWhereItHidesLeastOfTheGraph) {
  struct Case {
    const char* what;
    QRect main, graph, screen;
    QSize size;
    QPoint expected;
  };
  // The main graph fills the upper right of a maximised main window; the fields are on the left.
  const QRect graph_1366(440, 66, 926, 350), graph_1920(440, 66, 1480, 560);
  // With no room on either side the window goes over the main one. At 400 wide it ends before the
  // graph's x of 440, so it can sit high, at y 34. At 900 wide it must cross the graph: y 768 -
  // 400 = 368 covers just the graph's last 48 rows, which end at 416.
  const Case cases[] = {
      {"room on the right", {0, 0, 800, 600}, {}, {0, 0, 1920, 1080}, {400, 300}, {803, 0}},
      {"room on the left only", {1000, 0, 900, 600}, {}, {0, 0, 1920, 1080}, {400, 300}, {596, 0}},
      {"small window over the fields",
       {0, 0, 1366, 768},
       graph_1366,
       {0, 0, 1366, 768},
       {400, 300},
       {0, 34}},
      {"wide window low, under the graph",
       {0, 0, 1366, 768},
       graph_1366,
       {0, 0, 1366, 768},
       {900, 400},
       {0, 368}},
      {"wide window at 1920 x 1080",
       {0, 0, 1920, 1080},
       graph_1920,
       {0, 0, 1920, 1050},
       {980, 600},
       {0, 450}},
  };
  for (const Case& c : cases) {
    const PlacementContext context{c.main, 30, c.graph, c.screen};
    const QPoint at = position_for(context, c.size, 0);
    EXPECT_EQ(at, c.expected) << c.what;
    // Checked apart from the expected point, so a mistyped case that runs off the screen fails
    // too.
    EXPECT_TRUE(c.screen.contains(QRect(at, c.size))) << c.what;
  }
}

TEST(WindowPlacement, SizeIsBoundedByTheAvailableArea) {
  // Width and height are capped independently: 900 drops to 740 while 934 stays.
  EXPECT_EQ(size_within({934, 900}, {0, 0, 1366, 740}), QSize(934, 740));
  EXPECT_EQ(size_within({2400, 500}, {0, 0, 1920, 1050}), QSize(1920, 500));
}

class WindowsBeside : public StartedWindow {
 protected:
  QRect menu_bar_on_screen() {
    QMenuBar* bar = window->menuBar();
    // The bar's own geometry is relative to its parent, while a window's frameGeometry is in
    // screen coordinates, so the bar is mapped before the two are compared.
    return QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
  }
  void expect_beside(QWidget* shown, const char* name) {
    SCOPED_TRACE(name);
    // A failed ASSERT leaves only this helper; the calling test goes on to its next window.
    ASSERT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->isWindow());
    EXPECT_EQ(shown->parentWidget(), window.get());  // owned: stays above the main window
    EXPECT_FALSE(shown->frameGeometry().intersects(menu_bar_on_screen()))
        << shown->frameGeometry().x() << "," << shown->frameGeometry().y();
  }
};

TEST_F(WindowsBeside, PanelWindowsAndTheConsoleKeepClearOfTheMenuBar) {
  start({"param.def", "spermine_block.iv"});
  window->resize(1000, 700);
  window->move(0, 0);
  menu_with_file(MenuItem::ImportIv, in_dir("spermine_block.iv"));
  window->panels().menu_item(MenuItem::FitLimits)->trigger();
  expect_beside(window->panels().panel(PanelId::FitLimits), "fit limits");
  press(Ctl::MainMorePnpParams);
  expect_beside(window->panels().panel(PanelId::PnpParams), "PNP parameters");
  window->panels().menu_item(MenuItem::WoodhullFit)->trigger();
  expect_beside(window->panels().panel(PanelId::FitResult), "fit");
  // Printing comes before show_window, while the console is still hidden, to show that output
  // alone does not open it.
  window->console().print("a line\n");
  EXPECT_FALSE(window->console().window()->isVisible()) << "a line opens no window over the graph";
  window->console().show_window();
  expect_beside(window->console().window(), "console");
}

TEST_F(WindowsBeside, HelpPopupAskedFromAPanelWindowBelongsToThatWindow) {
  start();
  window->panels().menu_item(MenuItem::FitLimits)->trigger();
  QWidget* limits = window->panels().panel(PanelId::FitLimits);
  QApplication::setActiveWindow(limits);
  ASSERT_EQ(QApplication::activeWindow(), limits);

  QtPopups qt_popups(window.get());
  QWidget* owner = nullptr;
  QTimer poll;
  poll.setInterval(10);
  // message() returns only once its box is closed, so the timer has to be running beforehand. A
  // tick that finds the box records its parent before accepting it.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      poll.stop();
      owner = box->parentWidget();
      box->accept();
    }
  });
  poll.start();
  qt_popups.message("? Help", "The minimum of maximum Kd limits for the fitting algorithms.");
  EXPECT_EQ(owner, limits);
  EXPECT_TRUE(limits->isVisible());
}

}  // namespace
}  // namespace kv::qt
