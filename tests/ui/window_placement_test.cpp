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

TEST(WindowPlacement, BesideTheMainWindowWhereThereIsRoomOtherwiseBelowItsMenuBar) {
  struct Case {
    QRect main, screen;
    QPoint expected;
  };
  const QSize size(400, 300);
  const int menu_bottom = 30;
  const Case cases[] = {
      {{0, 0, 800, 600}, {0, 0, 1920, 1080}, {803, 0}},     // room on the right
      {{1000, 0, 900, 600}, {0, 0, 1920, 1080}, {596, 0}},  // room on the left only
      {{0, 0, 1366, 768}, {0, 0, 1366, 768}, {965, 34}},    // full screen: under the menu
  };
  for (const Case& c : cases) {
    EXPECT_EQ(position_beside(c.main, menu_bottom, size, c.screen, 0), c.expected)
        << c.main.x() << "," << c.main.width();
  }
}

class WindowsBeside : public StartedWindow {
 protected:
  QRect menu_bar_on_screen() {
    QMenuBar* bar = window->menuBar();
    return QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
  }
  void expect_beside(QWidget* shown, const char* name) {
    SCOPED_TRACE(name);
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
  window->panels().menu_item(MenuItem::WoodhullSimplex)->trigger();
  expect_beside(window->panels().panel(PanelId::FitResult), "fit");
  window->console().print("a line\n");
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
