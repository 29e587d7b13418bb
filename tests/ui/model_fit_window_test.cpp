// The barrier and PNP fit panel in the window: a fit runs in the background and fills the
// results table and residual plot, the copy button puts the fitted values into the model's
// panel, and Stop ends a long fit within 0.5 s showing the best point reached.
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model_fit/barrier_fit.h"
#include "model_fit/pnp_fit.h"
#include "window_fixture.h"

namespace kv::qt {
namespace {

// Each test drives the fit panel through the real window. For the barrier and PNP models a curve
// is computed from `truth`, a copy of the state, and stored as measured data; the panel is then
// opened from the menu, set up and run. In the two fits that run to the end, the value that shaped
// the curve has to reappear in the results table, and from there in the model's own panel after a
// copy. The Woodhull test imports a recorded file instead and compares the two panels with each
// other.
class ModelFitWindow : public StartedWindow {
 protected:
  // A measured curve made by a model: `current` of the state with one value changed.
  void load_curve(const std::vector<double>& voltage_mV, const std::vector<double>& current_pA) {
    // The length of voltage_mV drives the loop, so current_pA needs at least as many values.
    // Storing as float rounds every point, so the stored curve is not exactly the model's.
    for (std::size_t i = 0; i < voltage_mV.size(); ++i) {
      state->data_voltage[i] = static_cast<float>(voltage_mV[i]);
      state->data_current[i] = static_cast<float>(current_pA[i]);
    }
    state->num_data_points = static_cast<int>(voltage_mV.size());
    // Marks a measured curve as present; the flag reads 0 again after the data are erased.
    state->RAWDATAIV = 1;
    state->RAWDATATYPE = RAW_MVPA;
    state->data_filename = "synthetic.iv";
  }

  // Both ends are included, with n - 1 equal steps between them: ramp(5, -80, 80) gives -80, -40,
  // 0, 40, 80. n must be at least 2, since n - 1 is the divisor.
  static std::vector<double> ramp(int n, double from_mV, double to_mV) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(from_mV + (to_mV - from_mV) * i / (n - 1));
    return v;
  }

  QTableWidget* table() { return qobject_cast<QTableWidget*>(widget(Ctl::ModelFitTable)); }
  // item() returns null for a cell that was never filled, so ask only for rows and columns the
  // panel has set.
  QString cell(int row, int column) { return table()->item(row, column)->text(); }
  QString outcome() { return qobject_cast<QLabel*>(widget(Ctl::ModelFitOutcome))->text(); }
  bool is_busy() { return window->background_tasks().is_busy(); }

  // Ticks exactly the given rows with the mouse-free path a user's toggle takes.
  void tick_only(std::initializer_list<int> rows) {
    // Goes through all rows, not just the wanted ones, so that ticks already standing elsewhere
    // are cleared.
    for (int r = 0; r < table()->rowCount(); ++r) {
      const bool on = std::find(rows.begin(), rows.end(), r) != rows.end();
      table()->item(r, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
  }

  void set_starts(int starts) {
    // The number goes into the field first and the commit event follows, the order in which a user
    // finishes an edit.
    window->panels().set_int(Ctl::ModelFitStarts, starts);
    window->panels().on_event(Ctl::ModelFitStarts, EVENT_COMMIT);
  }
};

TEST_F(ModelFitWindow, BarrierFitFillsTheTableAndResidualPlotAndCopyPutsItIntoTheBarrierPanel) {
  start({"param.def"});
  // Only the copy gets the new value, so the window's state keeps the one from the file and the
  // fit is not handed its answer.
  ModelState truth = *state;
  truth.barrier_ga1 = 6.5;
  const std::vector<double> voltage_mV = ramp(21, -100.0, 100.0);
  const auto current = barrier_model_current(truth, 1, voltage_mV);
  ASSERT_TRUE(current.has_value());
  load_curve(voltage_mV, *current);

  window->panels().menu_item(MenuItem::BarrierFit)->trigger();
  ASSERT_TRUE(window->panels().panel(PanelId::ModelFit)->isVisible());
  ASSERT_EQ(table()->rowCount(), 9);
  // Row 0 is the parameter changed in `truth`. The others already hold the values the curve was
  // made with, so they can stay fixed.
  tick_only({0});
  EXPECT_FALSE(state->barrier_fit_free[1]) << "a toggle reaches the state";
  set_starts(2);
  press(Ctl::ModelFitRun);

  // Column 6 holds the fitted value and column 7 its standard error.
  EXPECT_NEAR(cell(0, 6).toDouble(), 6.5, 1e-3);
  EXPECT_FALSE(cell(0, 7).isEmpty()) << "standard error";
  EXPECT_TRUE(outcome().startsWith(QStringLiteral("Converged."))) << outcome().toStdString();
  auto& residuals = dynamic_cast<QtGraph&>(*window->panels().graph(Ctl::ModelFitResiduals));
  EXPECT_EQ(residuals.drawn_plots().size(), 2u) << "zero line and one curve";
  EXPECT_FALSE(window->panels().get_text(Ctl::ModelFitStatistics).empty());

  press(Ctl::ModelFitCopy);
  EXPECT_NEAR(window->panels().get_number(Ctl::BarGa1), 6.5, 1e-3);
  // Compared exactly, because field and state must receive the same copied number; the tolerance
  // above covers only the distance between the fit and the truth.
  EXPECT_EQ(state->barrier_ga1, window->panels().get_number(Ctl::BarGa1));

  // The curve has no SDs: the sd weights are offered dimmed. Copy results reaches the clipboard.
  auto* weights = qobject_cast<QComboBox*>(widget(Ctl::ModelFitWeight));
  ASSERT_NE(weights, nullptr);
  auto* items = qobject_cast<QStandardItemModel*>(weights->model());
  ASSERT_NE(items, nullptr);
  // findData looks an entry up by its stored value, so the check does not depend on the order of
  // the list.
  EXPECT_FALSE(items->item(weights->findData(2))->isEnabled());
  EXPECT_TRUE(items->item(weights->findData(1))->isEnabled());
  press(Ctl::ModelFitCopyResults);
  EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Barrier fit of")))
      << QGuiApplication::clipboard()->text().toStdString();
}

TEST_F(ModelFitWindow, StopEndsALongFitWithinHalfASecondShowingTheBestPointSoFar) {
  start({"param.def"});
  ModelState truth = *state;
  truth.barrier_ga2 = -6.0;
  // 4000 points here and 64 starts below keep the fit busy beyond the 400 ms wait; a smaller job
  // could finish first and leave nothing to stop.
  const std::vector<double> voltage_mV = ramp(4000, -150.0, 150.0);
  const auto current = barrier_model_current(truth, 1, voltage_mV);
  ASSERT_TRUE(current.has_value());
  load_curve(voltage_mV, *current);
  window->panels().menu_item(MenuItem::BarrierFit)->trigger();
  set_starts(64);

  // Clicked directly, not through press(), after which the other tests read finished results at
  // once; here the fit must still be running.
  QTest::mouseClick(qobject_cast<QPushButton*>(widget(Ctl::ModelFitRun)), Qt::LeftButton);
  ASSERT_TRUE(is_busy());
  EXPECT_FALSE(widget(Ctl::ModelFitRun)->isEnabled());
  // qWait keeps the event loop turning, so the window can show progress meanwhile; a plain sleep
  // would block it.
  QTest::qWait(400);
  ASSERT_TRUE(is_busy()) << "the fit ended before it could be stopped";
  EXPECT_TRUE(window->run_status().progress_text().startsWith(QStringLiteral("Barrier fit")))
      << window->run_status().progress_text().toStdString();

  QElapsedTimer since_stop;
  // Started before the click, so the time spent handling the click counts too. The wait below
  // gives up after 5 s, so a Stop without effect fails the 500 ms check instead of hanging the
  // test.
  since_stop.start();
  QTest::mouseClick(qobject_cast<QPushButton*>(widget(Ctl::ModelFitStop)), Qt::LeftButton);
  while (is_busy() && since_stop.elapsed() < 5000) QTest::qWait(1);
  const qint64 stop_ms = since_stop.elapsed();
  RecordProperty("stop_to_idle_ms", static_cast<int>(stop_ms));
  EXPECT_LT(stop_ms, 500) << "Stop took " << stop_ms << " ms";

  EXPECT_TRUE(outcome().startsWith(QStringLiteral("Stopped by the user")))
      << outcome().toStdString();
  // Row 1 is checked only for being filled: an interrupted search need not have come near -6.0.
  EXPECT_FALSE(cell(1, 6).isEmpty()) << "the best point so far is shown";
  EXPECT_TRUE(widget(Ctl::ModelFitRun)->isEnabled());
  EXPECT_FALSE(state->is_fit_running);
}

TEST_F(ModelFitWindow, PnpFitRunsAndCopyRedrawsTheChargeProfile) {
  start({"param.def"});
  ModelState truth = *state;
  const std::vector<double> voltage_mV = ramp(5, -80.0, 80.0);
  const auto current = pnp_model_current(truth, 1, voltage_mV);
  if (!current) GTEST_SKIP() << "the PNP model gives no current in this build";
  load_curve(voltage_mV, *current);
  // Near the truth: a baseline of about +0.5 e, mirroring the -1 e step, is a second minimum
  // that one start from +0.3 e falls into.
  state->step_baseline = truth.step_baseline + 0.1;
  // The state was written directly, so the field is set as well to keep the two in agreement
  // before the fit.
  window->panels().set_number(Ctl::PnpBaseline, state->step_baseline);

  window->panels().menu_item(MenuItem::PnpFit)->trigger();
  ASSERT_EQ(table()->rowCount(), 8);
  tick_only({0});
  set_starts(1);
  press(Ctl::ModelFitRun);
  EXPECT_TRUE(outcome().startsWith(QStringLiteral("Converged."))) << outcome().toStdString();
  EXPECT_NEAR(cell(0, 6).toDouble(), truth.step_baseline, 1e-3);

  // Emptied first, so plots found after the copy can only have been drawn by it.
  window->profile_graph().delete_plots(true);
  press(Ctl::ModelFitCopy);
  EXPECT_NEAR(window->panels().get_number(Ctl::PnpBaseline), truth.step_baseline, 1e-3);
  EXPECT_EQ(state->step_baseline, window->panels().get_number(Ctl::PnpBaseline));
  EXPECT_FALSE(window->profile_graph().drawn_plots().empty()) << "the charge profile redrawn";
}

TEST_F(ModelFitWindow, WoodhullFitCopyPutsTheFittedKdIntoTheWoodhullPanel) {
  start({"param.def", "spermine_block.iv"});
  menu_with_file(MenuItem::ImportIv, in_dir("spermine_block.iv"));
  window->panels().menu_item(MenuItem::WoodhullFit)->trigger();
  EXPECT_FALSE(widget(Ctl::FitCopy)->isEnabled()) << "nothing fitted yet";
  press(Ctl::FitRun);
  ASSERT_TRUE(widget(Ctl::FitCopy)->isEnabled());
  const double kd_M = window->panels().get_number(Ctl::FitKd);
  // If the fit had landed on the value already in the state, the equalities after the copy would
  // prove nothing. It also shows that fitting alone leaves the state untouched.
  ASSERT_NE(kd_M, state->kdzero);
  auto* results = qobject_cast<QTableWidget*>(widget(Ctl::FitTable));
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(results->columnCount(), 6);

  press(Ctl::FitCopy);
  EXPECT_EQ(window->panels().get_number(Ctl::WoodKdZero), kd_M);
  EXPECT_EQ(state->kdzero, kd_M);
  EXPECT_TRUE(window->has_unsaved_parameters());
}

}  // namespace
}  // namespace kv::qt
