// A long Woodhull fit goes on in the background: the window stays alive and shows the busy
// state and the evaluations done, the fit panel's Stop ends the fit at once, and the best point
// found so far is shown as the outcome of an interrupted fit.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <string>

#include "window_fixture.h"

namespace kv::qt {
namespace {

class LongFit : public StartedWindow {
 protected:
  bool is_busy() { return window->background_tasks().is_busy(); }
  double field(Ctl control) { return window->panels().get_number(control); }
};

TEST_F(LongFit, KeepsTheWindowAliveAndStopEndsItAtOnceShowingTheBestPointSoFar) {
  start({"param.def", "spermine_block.iv"});
  menu_with_file(MenuItem::ImportIv, in_dir("spermine_block.iv"));
  window->panels().set_int(Ctl::FitIterations, 1000000000);
  window->panels().set_number(Ctl::FitTolerance, 0.0);  // a spread below 0 never comes
  window->panels().menu_item(MenuItem::WoodhullFit)->trigger();
  ASSERT_EQ(state->active_model, ModelKind::Woodhull);
  const int points = state->numfitpts;
  ASSERT_GT(points, 0);

  auto* run = qobject_cast<QPushButton*>(widget(Ctl::FitRun));
  ASSERT_NE(run, nullptr);
  QTest::mouseClick(run, Qt::LeftButton);

  ASSERT_TRUE(is_busy());
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
  RunStatus& status = window->run_status();
  EXPECT_TRUE(status.stop_button()->isVisible());
  EXPECT_FALSE(run->isEnabled());
  EXPECT_FALSE(window->panels().menu_item(MenuItem::WoodhullFit)->isEnabled());
  EXPECT_FALSE(widget(Ctl::MainRunGhk)->isEnabled());
  EXPECT_TRUE(widget(Ctl::FitStop)->isEnabled());

  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(20);
  QTest::qWait(700);
  timer.stop();
  ASSERT_TRUE(is_busy()) << "the fit ended before it could be stopped";
  EXPECT_GE(ticks, 10);
  EXPECT_TRUE(status.progress_text().startsWith(QStringLiteral("Woodhull fit, ")))
      << status.progress_text().toStdString();
  EXPECT_TRUE(status.progress_text().contains(QStringLiteral(" evaluations")))
      << status.progress_text().toStdString();
  const int evaluations_shown = window->panels().get_int(Ctl::FitEvaluations);
  EXPECT_GT(evaluations_shown, 1) << "the evaluations field follows the fit";

  QElapsedTimer since_stop;
  since_stop.start();
  QTest::mouseClick(qobject_cast<QPushButton*>(widget(Ctl::FitStop)), Qt::LeftButton);
  while (is_busy() && since_stop.elapsed() < 5000) QTest::qWait(1);
  const qint64 stop_ms = since_stop.elapsed();
  EXPECT_FALSE(is_busy());
  RecordProperty("stop_to_idle_ms", static_cast<int>(stop_ms));
  EXPECT_LT(stop_ms, 500) << "Stop took " << stop_ms << " ms";

  // Idle again, the interrupted fit's best vertex shown with its curve.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(run->isEnabled());
  EXPECT_FALSE(state->is_fit_running);
  const std::string outcome = window->panels().get_text(Ctl::FitResultBox);
  // Stopped in the first of the default starts; the evaluations field counts every start's.
  EXPECT_NE(outcome.find("Stopped after 0 of 8 starts"), std::string::npos) << outcome;
  EXPECT_GE(window->panels().get_int(Ctl::FitEvaluations), state->numeval);
  EXPECT_GE(state->numeval, evaluations_shown);
  double best_sum = state->vertex[0][0];
  for (int k = 1; k < state->ndim; ++k) {
    best_sum = std::min(best_sum, state->vertex[0][static_cast<std::size_t>(k)]);
  }
  EXPECT_NEAR(field(Ctl::FitSumOfSquares), best_sum, 1e-6 * best_sum);
  const auto plots = window->main_graph().drawn_plots();
  const bool fitted_curve_drawn = std::any_of(plots.begin(), plots.end(), [&](const DrawnPlot& p) {
    const auto last = static_cast<std::size_t>(points - 1);
    return p.name == "Woodhull fit" && p.has_line && p.marker == PlotStyle::ThinLine &&
           p.y.size() == last + 1 && std::ranges::count(p.y, state->fitarray[2][last]) > 0;
  });
  EXPECT_TRUE(fitted_curve_drawn);
}

}  // namespace
}  // namespace kv::qt
