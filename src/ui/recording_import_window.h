// The recording import window: the sweeps of an ABF or ATF recording with their command, the
// measurement and baseline windows as lines to drag, the choice of channel, sweeps, ramp and
// leak subtraction, and the current-voltage curve they give, previewed as they change. OK puts
// the curve into the measured store as an imported curve.
#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "recording/iv_curve.h"
#include "recording/recording.h"
#include "state/model_state.h"
#include "ui_port/ui_port.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace kv::qt {

class TracePlot;

class RecordingImportWindow final : public QDialog {
 public:
  RecordingImportWindow(ModelState& state, Ui& ui, QWidget* parent = nullptr);

  // Reads the recording and shows it; false, with the reason shown in the window, when the file
  // cannot be read.
  bool open_recording(const std::string& path);

  // The curve of the present settings, or nothing with the reason in status_text().
  const std::optional<rec::IvCurve>& preview() const { return preview_; }
  QString status_text() const;

  TracePlot* current_plot() const { return current_plot_; }
  TracePlot* curve_plot() const { return curve_plot_; }
  QDoubleSpinBox* window_start() const { return window_start_; }
  QDoubleSpinBox* window_end() const { return window_end_; }
  QCheckBox* baseline_switch() const { return use_baseline_; }
  QCheckBox* ramp_switch() const { return is_ramp_; }
  QCheckBox* leak_switch() const { return use_leak_; }
  QSpinBox* first_sweep() const { return first_sweep_; }
  QSpinBox* last_sweep() const { return last_sweep_; }
  QComboBox* channel_choice() const { return channel_; }
  QPushButton* ok_button() const { return ok_; }

  // Puts the previewed curve into the measured store and redraws it on the main graph.
  void accept() override;

 protected:
  // Opens within the screen's available area, where it hides the least of the main graph.
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* build_settings();
  void show_recording();
  void draw_sweeps();
  void update_preview();
  void save_curve();
  rec::IvOptions options() const;

  ModelState& state_;
  Ui& ui_;
  std::unique_ptr<rec::Recording> recording_;
  std::optional<rec::IvCurve> preview_;
  bool is_updating_ = false;
  bool placed_ = false;

  QLabel* file_label_ = nullptr;
  QLabel* protocol_label_ = nullptr;
  QLabel* status_ = nullptr;
  QComboBox* channel_ = nullptr;
  QSpinBox* first_sweep_ = nullptr;
  QSpinBox* last_sweep_ = nullptr;
  QCheckBox* is_ramp_ = nullptr;
  QDoubleSpinBox* window_start_ = nullptr;
  QDoubleSpinBox* window_end_ = nullptr;
  QCheckBox* use_baseline_ = nullptr;
  QDoubleSpinBox* baseline_start_ = nullptr;
  QDoubleSpinBox* baseline_end_ = nullptr;
  QCheckBox* use_leak_ = nullptr;
  QDoubleSpinBox* leak_low_ = nullptr;
  QDoubleSpinBox* leak_high_ = nullptr;
  TracePlot* current_plot_ = nullptr;
  TracePlot* command_plot_ = nullptr;
  TracePlot* curve_plot_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* save_ = nullptr;
  int window_markers_[2] = {0, 0};
  int baseline_markers_[2] = {0, 0};
};

// File > Import recording…: asks for the file, then opens the import window on it.
void open_recording_import(ModelState& state, Ui& ui, QWidget* parent);

}  // namespace kv::qt
