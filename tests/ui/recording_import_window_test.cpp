// The recording import window: a recording opened, its measurement window dragged on the
// sweeps, the preview following, refusals shown in the window, and OK filling the measured
// store through File > Import recording.
#include "ui/recording_import_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

#include "recording/recording_file.h"
#include "state/codes.h"
#include "ui/trace_plot.h"
#include "window_fixture.h"

namespace kv::qt {
namespace {

std::string recording(const char* name) { return std::string(KV_RECORDINGS_DIR) + "/" + name; }

class ImportWindow : public StartedWindow {};

// Ticks fall on 1, 2 or 5 times a power of ten, a few of them across the axis.
void expect_nice_ticks(const std::vector<double>& ticks, std::pair<double, double> range) {
  ASSERT_GE(ticks.size(), 3u);
  EXPECT_LE(ticks.size(), 15u);
  const double step = ticks[1] - ticks[0];
  const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
  EXPECT_TRUE(std::abs(mantissa - 1.0) < 1e-9 || std::abs(mantissa - 2.0) < 1e-9 ||
              std::abs(mantissa - 5.0) < 1e-9)
      << step;
  EXPECT_GE(ticks.front(), range.first);
  EXPECT_LE(ticks.back(), range.second);
}

TEST(TracePlot, WheelZoomsAroundThePointerDragPansAndDoubleClickShowsAll) {
  TracePlot plot;
  plot.resize(640, 300);
  plot.show();
  std::vector<float> trace(20000);
  for (std::size_t i = 0; i < trace.size(); ++i) trace[i] = std::sin(0.01f * static_cast<float>(i));
  plot.add_trace(trace, 0.0, 0.05, Qt::black);  // 0 to 999.95 ms
  const auto all = plot.x_range();
  expect_nice_ticks(plot.x_ticks(), plot.x_range());
  expect_nice_ticks(plot.y_ticks(), plot.y_range());

  const QPointF at(plot.to_pixel_x(250.0), 150.0);
  QWheelEvent notch(at, plot.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&plot, &notch);
  const auto zoomed = plot.x_range();
  EXPECT_NEAR(zoomed.second - zoomed.first, 0.8 * (all.second - all.first), 1e-6);
  EXPECT_NEAR(plot.from_pixel_x(at.x()), 250.0, 1e-6) << "the time under the pointer stays";
  expect_nice_ticks(plot.x_ticks(), zoomed);

  const QPoint from(320, 150), to(420, 150);
  QTest::mousePress(&plot, Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), plot.mapToGlobal(QPointF(to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&plot, &move);
  QTest::mouseRelease(&plot, Qt::LeftButton, {}, to);
  const auto panned = plot.x_range();
  EXPECT_LT(panned.first, zoomed.first) << "dragging to the right shows earlier times";
  EXPECT_NEAR(panned.second - panned.first, zoomed.second - zoomed.first, 1e-6);

  QTest::mouseDClick(&plot, Qt::LeftButton, {}, from);
  EXPECT_EQ(plot.x_range(), all);
}

TEST_F(ImportWindow, DraggingTheWindowLineChangesTheCurve) {
  start();
  RecordingImportWindow import(*state, window->ui(), window.get());
  import.show();
  ASSERT_TRUE(import.open_recording(recording("14o16001_vc_pair_step.abf")));
  ASSERT_TRUE(import.preview());
  EXPECT_EQ(import.preview()->points.size(), 13u);
  EXPECT_DOUBLE_EQ(import.preview()->points.front().voltage_mV, -110.0);
  EXPECT_TRUE(import.ok_button()->isEnabled());

  // Drag the window's start line into the next epoch: the window now crosses two epochs.
  TracePlot* plot = import.current_plot();
  const double start_ms = import.window_start()->value();
  const QPoint from(static_cast<int>(std::lround(plot->to_pixel_x(start_ms))), plot->height() / 2);
  const QPoint to(static_cast<int>(std::lround(plot->to_pixel_x(start_ms - 300.0))), from.y());
  QTest::mousePress(plot, Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), plot->mapToGlobal(QPointF(to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(plot, &move);
  QTest::mouseRelease(plot, Qt::LeftButton, {}, to);
  EXPECT_NEAR(import.window_start()->value(), start_ms - 300.0, 5.0);
  EXPECT_FALSE(import.preview());
  EXPECT_TRUE(import.status_text().contains("crosses an epoch boundary"));
  EXPECT_FALSE(import.ok_button()->isEnabled());

  import.window_start()->setValue(start_ms);
  ASSERT_TRUE(import.preview());
  import.sweeps_field()->setText(QStringLiteral("4-13"));
  emit import.sweeps_field()->editingFinished();
  ASSERT_TRUE(import.preview()) << import.status_text().toStdString();
  EXPECT_EQ(import.preview()->points.size(), 10u);
  EXPECT_DOUBLE_EQ(import.preview()->points.front().voltage_mV, -95.0);
}

// A ramp averaged over its sweeps is previewed with the spread of the sweeps as error bars; a
// step curve of one sweep per point has none.
TEST_F(ImportWindow, AveragedRampIsPreviewedWithErrorBars) {
  start();
  RecordingImportWindow import(*state, window->ui(), window.get());
  ASSERT_TRUE(import.open_recording(recording("14o16001_vc_pair_step.abf")));
  ASSERT_TRUE(import.preview());
  EXPECT_FALSE(import.curve_plot()->has_error_bars());

  // A recording added to the window keeps its windows; the ramp is opened in a window of its own.
  RecordingImportWindow ramp(*state, window->ui(), window.get());
  ASSERT_TRUE(ramp.open_recording(recording("model_vc_ramp.abf")));
  ramp.ramp_switch()->setChecked(true);
  ASSERT_TRUE(ramp.preview()) << ramp.status_text().toStdString();
  EXPECT_EQ(ramp.preview()->points.front().sweeps_averaged, 50);
  EXPECT_TRUE(ramp.curve_plot()->has_error_bars());
}

TEST_F(ImportWindow, CurrentClampAndUnreadableFilesAreRefusedInTheWindow) {
  start();
  RecordingImportWindow import(*state, window->ui(), window.get());
  ASSERT_TRUE(import.open_recording(recording("18425108.abf")));
  EXPECT_FALSE(import.preview());
  EXPECT_TRUE(import.status_text().contains("current-clamp")) << import.status_text().toStdString();
  EXPECT_FALSE(import.ok_button()->isEnabled());

  EXPECT_FALSE(import.open_recording(recording("README.md")));
  EXPECT_TRUE(import.status_text().contains("not an ABF or ATF recording"));
}

QAction* import_action(MainWindow& window) {
  for (QAction* menu : window.menuBar()->actions()) {
    for (QAction* item : menu->menu() ? menu->menu()->actions() : QList<QAction*>{}) {
      if (item->text() == QStringLiteral("Import &recording\u2026")) return item;
    }
  }
  return nullptr;
}

// The window opens from File > Import recording (Ctrl+Shift+I, apart from the I-V file
// import's Ctrl+I) and is not modal: the main window's shortcuts stay in reach, and a second
// recording joins the window already open. OK fills the measured store, and Undo can take
// the curve back.
TEST_F(ImportWindow, OpensWithoutBlockingAndOkPutsTheCurveIntoTheMeasuredStore) {
  start();
  QAction* action = import_action(*window);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
  menu_with_file(action, recording("model_vc_ramp.abf"));
  auto* import = window->findChild<RecordingImportWindow*>();
  ASSERT_NE(import, nullptr);
  EXPECT_TRUE(import->isVisible());
  EXPECT_FALSE(import->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(import->actions().contains(window->panels().menu_item(MenuItem::SaveParameters)));
  menu_with_file(action, recording("model_vc_step.abf"));
  EXPECT_EQ(window->findChildren<RecordingImportWindow*>().size(), 1);
  EXPECT_EQ(import->recording_count(), 2);

  import->show_recording_number(0);
  import->ramp_switch()->setChecked(true);
  import->accept();
  EXPECT_EQ(state->RAWDATAIV, 1);
  EXPECT_EQ(state->RAWDATATYPE, RAW_MVPA);
  // Epoch A, a 1000-sample ramp averaged over sweeps, without 50 settling samples at each end.
  EXPECT_EQ(state->num_data_points, 900);
  EXPECT_EQ(state->data_filename.str(), recording("model_vc_ramp.abf"));
  EXPECT_EQ(window->panels().get_text(Ctl::MainDataFileName), recording("model_vc_ramp.abf"));
}

// The sweep and command plots share their time axis, the readout follows the pointer, a click
// on a sweep leaves it out (and the list shows it), and the junction potential moves the curve.
TEST_F(ImportWindow, LinkedAxesReadoutClickToLeaveOutAndJunctionPotential) {
  start();
  RecordingImportWindow import(*state, window->ui(), window.get());
  import.resize(1100, 760);
  import.show();
  ASSERT_TRUE(import.open_recording(recording("14o16001_vc_pair_step.abf")));
  ASSERT_TRUE(import.preview());
  TracePlot* sweeps = import.current_plot();
  const QPointF at(sweeps->to_pixel_x(300.0), sweeps->height() / 2.0);
  QWheelEvent notch(at, sweeps->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(sweeps, &notch);
  EXPECT_EQ(import.command_plot()->x_range(), sweeps->x_range());

  // Pointing at sweep 1 in the middle of its measurement window: the time, that sweep's
  // current and its command.
  const rec::Recording r = rec::read_recording(recording("14o16001_vc_pair_step.abf"));
  const int channel = import.channel_choice()->currentIndex();
  const double t = 0.5 * (import.window_start()->value() + import.window_end()->value());
  const double y = r.trace(0, channel)[static_cast<std::size_t>(std::lround(t / r.sample_interval_ms))];
  const QPoint on_sweep_1(static_cast<int>(std::lround(sweeps->to_pixel_x(t))),
                          static_cast<int>(std::lround(sweeps->to_pixel_y(y))));
  QMouseEvent hover(QEvent::MouseMove, QPointF(on_sweep_1), sweeps->mapToGlobal(QPointF(on_sweep_1)),
                    Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(sweeps, &hover);
  EXPECT_TRUE(import.readout_text().contains("sweep 1:")) << import.readout_text().toStdString();
  EXPECT_TRUE(import.readout_text().contains("command -110 mV"))
      << import.readout_text().toStdString();

  // A click there leaves sweep 1 out; the list and the sweeps field say so.
  const rec::IvCurve before = *import.preview();
  QTest::mouseClick(sweeps, Qt::LeftButton, {}, on_sweep_1);
  ASSERT_TRUE(import.preview()) << import.status_text().toStdString();
  EXPECT_EQ(import.preview()->points.size(), before.points.size() - 1);
  EXPECT_EQ(import.sweeps_field()->text(), QStringLiteral("2-13"));
  EXPECT_EQ(import.sweep_list()->item(0)->checkState(), Qt::Unchecked);
  import.sweep_list()->item(0)->setCheckState(Qt::Checked);
  EXPECT_EQ(import.preview()->points.size(), before.points.size());

  import.ljp_field()->setValue(12.0);
  ASSERT_TRUE(import.preview());
  EXPECT_DOUBLE_EQ(import.preview()->points.front().voltage_mV,
                   before.points.front().voltage_mV - 12.0);
}

}  // namespace
}  // namespace kv::qt
