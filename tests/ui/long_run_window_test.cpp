// A long PNP run goes on in the background: the window stays alive and shows the busy state,
// Stop ends the run at once, and the curve drawn before the run stays.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <filesystem>

#include "window_fixture.h"

namespace kv::qt {
namespace {

namespace fs = std::filesystem;

// Counts the paint events of a widget.
class PaintCounter final : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

class LongRun : public StartedWindow {
 protected:
  std::vector<DrawnPlot> main_plots() { return window->main_graph().drawn_plots(); }
  bool is_busy() { return window->background_tasks().is_busy(); }
  std::string console_text() { return window->console().text_box()->toPlainText().toStdString(); }
};

TEST_F(LongRun, KeepsTheWindowAliveAndStopsAtOnceKeepingTheEarlierCurve) {
  start({"param.def"});
  choose_model(ModelKind::Pnp);
  window->panels().set_int(Ctl::ParamIvMode, 1);
  press(Ctl::MainRunPnp);  // the earlier run, on the file's coarse grid
  const std::vector<DrawnPlot> earlier = main_plots();
  ASSERT_FALSE(earlier.empty()) << console_text();
  const int earlier_points = state->pnp_num_iv_pts;
  const double earlier_first_current = state->current[0];
  const std::string earlier_file = kv::testing::read_file("ivfile.1");
  ASSERT_FALSE(earlier_file.empty());

  window->panels().set_int(Ctl::ParamPnpInt1, 100000);
  window->panels().set_number(Ctl::PnpVoltageStep, 0.001);  // 201 voltages: seconds of work
  auto* run = qobject_cast<QPushButton*>(widget(Ctl::MainRunPnp));
  QTest::mouseClick(run, Qt::LeftButton);

  // Busy: cursor, progress, Stop offered, conflicting commands dimmed.
  ASSERT_TRUE(is_busy());
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
  RunStatus& status = window->run_status();
  EXPECT_TRUE(status.stop_button()->isVisible());
  EXPECT_FALSE(run->isEnabled());
  EXPECT_FALSE(widget(Ctl::MainShowIv)->isEnabled());
  EXPECT_FALSE(window->panels().menu_item(MenuItem::OpenParameters)->isEnabled());
  EXPECT_TRUE(widget(Ctl::PnpRadius)->isEnabled());

  // The event loop goes on: timers fire and the progress display repaints.
  PaintCounter painted;
  status.progress_label()->installEventFilter(&painted);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(20);
  QTest::qWait(700);
  timer.stop();
  ASSERT_TRUE(is_busy()) << "the long run ended before it could be stopped\n" << console_text();
  EXPECT_GE(ticks, 10);
  EXPECT_GE(painted.paints, 1);
  EXPECT_TRUE(status.progress_text().startsWith(QStringLiteral("PNP run: list 1 of 1")))
      << status.progress_text().toStdString();

  QElapsedTimer since_stop;
  since_stop.start();
  QTest::mouseClick(status.stop_button(), Qt::LeftButton);
  while (is_busy() && since_stop.elapsed() < 5000) QTest::qWait(1);
  const qint64 stop_ms = since_stop.elapsed();
  EXPECT_FALSE(is_busy());
  RecordProperty("stop_to_idle_ms", static_cast<int>(stop_ms));
  EXPECT_LT(stop_ms, 500) << "Stop took " << stop_ms << " ms";

  // Idle again, nothing of the stopped run kept, the earlier curve still drawn.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(run->isEnabled());
  EXPECT_TRUE(widget(Ctl::MainShowIv)->isEnabled());
  EXPECT_FALSE(status.stop_button()->isVisible());
  // The stopped run wrote nothing: the earlier run's result file is as it was.
  EXPECT_EQ(kv::testing::read_file("ivfile.1"), earlier_file);
  EXPECT_EQ(state->pnp_num_iv_pts, earlier_points);
  EXPECT_EQ(state->current[0], earlier_first_current);
  const std::vector<DrawnPlot> after = main_plots();
  ASSERT_EQ(after.size(), earlier.size());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].y, earlier[i].y);
  const std::string console = console_text();
  const std::string stopped = "PNP run stopped by the user; no results were kept.\n";
  ASSERT_GE(console.size(), stopped.size());
  EXPECT_EQ(console.substr(console.size() - stopped.size()), stopped);
  EXPECT_EQ(console.find(stopped), console.rfind(stopped));
}

}  // namespace
}  // namespace kv::qt
