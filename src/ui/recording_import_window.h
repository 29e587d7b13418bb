// The recording import window: the sweeps of ABF or ATF recordings with their command on a
// shared time axis, a readout of time, current and command under the pointer, the measurement
// and baseline windows as lines to drag, the choice of channel, sweeps (a list, or a click on
// a trace to leave it out), ramp, leak and junction potential, and the current-voltage curve
// they give, previewed as they change. Several recordings are measured alike: OK puts the
// shown one's curve into the measured store, "Save all curves" writes one curve file each and
// a summary table. The window is not modal: the main window's shortcuts work while it is open.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recording/iv_curve.h"
#include "recording/recording.h"
#include "state/model_state.h"
#include "ui_port/ui_port.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kv::qt {

class TracePlot;

class RecordingImportWindow final : public QDialog {
 public:
  RecordingImportWindow(ModelState& state, Ui& ui, QWidget* parent = nullptr);

  // Reads the recording, adds it to the recordings of the window and shows it; false, with
  // the reason shown in the window, when the file cannot be read.
  bool open_recording(const std::string& path);
  // Shows the k-th recording opened (from 0).
  void show_recording_number(int k);
  int recording_count() const { return static_cast<int>(opened_.size()); }

  // The curve of the present settings, or nothing with the reason in status_text().
  const std::optional<rec::IvCurve>& preview() const { return preview_; }
  QString status_text() const;
  QString readout_text() const;

  // Runs before and after OK puts a curve into the measured store (the owner's undo history).
  void on_store(std::function<void()> before, std::function<void()> after) {
    before_store_ = std::move(before);
    after_store_ = std::move(after);
  }

  TracePlot* current_plot() const { return current_plot_; }
  TracePlot* command_plot() const { return command_plot_; }
  TracePlot* curve_plot() const { return curve_plot_; }
  QDoubleSpinBox* window_start() const { return window_start_; }
  QDoubleSpinBox* window_end() const { return window_end_; }
  QDoubleSpinBox* ljp_field() const { return ljp_; }
  QCheckBox* baseline_switch() const { return use_baseline_; }
  QCheckBox* ramp_switch() const { return is_ramp_; }
  QCheckBox* leak_switch() const { return use_leak_; }
  QLineEdit* sweeps_field() const { return sweeps_; }
  QListWidget* sweep_list() const { return sweep_list_; }
  QComboBox* channel_choice() const { return channel_; }
  QComboBox* recording_choice() const { return recording_choice_; }
  QPushButton* ok_button() const { return ok_; }

  // Leaves the sweep (numbered from 1) out of the curve, or takes it back in.
  void toggle_sweep(int sweep);
  // Writes every recording's curve beside the summary table; the table's path. False when a
  // recording gave no curve (its reason is in the table).
  bool save_all_curves(const std::string& summary_path);

  // Puts the previewed curve into the measured store and redraws it on the main graph.
  void accept() override;

 protected:
  // Opens within the screen's available area, where it hides the least of the main graph.
  void showEvent(QShowEvent* event) override;

 private:
  struct Opened {
    std::unique_ptr<rec::Recording> recording;
    std::vector<int> left_out;  // sweeps left out of its curve, numbered from 1
  };
  QWidget* build_settings();
  QWidget* build_plots();
  void connect_settings();
  void show_recording();
  void show_protocol();
  void fill_sweep_list();
  void draw_sweeps();
  void update_preview();
  void show_readout(double time_ms, double y);
  void apply_sweeps_text();
  void save_curve();
  rec::Recording* recording() const;
  rec::IvOptions options() const;
  rec::IvOptions options_for(const Opened& opened) const;

  ModelState& state_;
  Ui& ui_;
  std::vector<Opened> opened_;
  int shown_ = -1;
  std::optional<rec::IvCurve> preview_;
  bool is_updating_ = false;
  bool placed_ = false;
  std::function<void()> before_store_, after_store_;

  QLabel* file_label_ = nullptr;
  QComboBox* recording_choice_ = nullptr;
  QLabel* protocol_label_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* readout_ = nullptr;
  QComboBox* channel_ = nullptr;
  QLineEdit* sweeps_ = nullptr;
  QListWidget* sweep_list_ = nullptr;
  QCheckBox* is_ramp_ = nullptr;
  QDoubleSpinBox* window_start_ = nullptr;
  QDoubleSpinBox* window_end_ = nullptr;
  QCheckBox* use_baseline_ = nullptr;
  QDoubleSpinBox* baseline_start_ = nullptr;
  QDoubleSpinBox* baseline_end_ = nullptr;
  QCheckBox* use_leak_ = nullptr;
  QDoubleSpinBox* leak_low_ = nullptr;
  QDoubleSpinBox* leak_high_ = nullptr;
  QDoubleSpinBox* ljp_ = nullptr;
  TracePlot* current_plot_ = nullptr;
  TracePlot* command_plot_ = nullptr;
  TracePlot* curve_plot_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* save_all_ = nullptr;
  int window_markers_[2] = {0, 0};
  int baseline_markers_[2] = {0, 0};
};

// File > Import recording…: asks for the file, then opens the import window on it, or adds it
// to the window already open. The window stays open beside the main window.
void open_recording_import(ModelState& state, Ui& ui, QWidget* parent,
                           std::function<void()> before_store = {},
                           std::function<void()> after_store = {});

}  // namespace kv::qt
