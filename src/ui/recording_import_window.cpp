#include "ui/recording_import_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "commands/show_messages.h"
#include "commands/show_views.h"
#include "io/data_files.h"
#include "recording/command_waveform.h"
#include "recording/measured_curve.h"
#include "recording/recording_file.h"
#include "recording/units.h"
#include "ui/trace_plot.h"
#include "ui/window_placement.h"

namespace kv::qt {
namespace {

const QColor kTraceColor(40, 40, 40);
const QColor kSelectedColor(0, 90, 200);
const QColor kWindowColor(200, 30, 30);
const QColor kBaselineColor(20, 140, 60);

QDoubleSpinBox* spin(double low, double high, const QString& suffix, QWidget* parent) {
  auto* box = new QDoubleSpinBox(parent);
  box->setRange(low, high);
  box->setDecimals(4);
  box->setSuffix(suffix);
  box->setKeyboardTracking(false);
  return box;
}

QString epoch_type_name(rec::EpochType type) {
  switch (type) {
    case rec::EpochType::Step:
      return QStringLiteral("step");
    case rec::EpochType::Ramp:
      return QStringLiteral("ramp");
    case rec::EpochType::Pulse:
      return QStringLiteral("pulse train");
    default:
      return QStringLiteral("other");
  }
}

}  // namespace

RecordingImportWindow::RecordingImportWindow(ModelState& state, Ui& ui, QWidget* parent)
    : QDialog(parent), state_(state), ui_(ui) {
  setWindowTitle(QStringLiteral("Import recording"));
  auto* layout = new QHBoxLayout(this);
  // The settings scroll on a screen too low for them; the plots take what is left.
  auto* settings = new QScrollArea(this);
  settings->setWidget(build_settings());
  settings->setWidgetResizable(true);
  settings->setFrameShape(QFrame::NoFrame);
  settings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  settings->setMaximumWidth(settings->widget()->maximumWidth() +
                            settings->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  settings->setMinimumWidth(settings->widget()->sizeHint().width());
  layout->addWidget(settings);

  auto* plots = new QVBoxLayout;
  current_plot_ = new TracePlot(this);
  command_plot_ = new TracePlot(this);
  curve_plot_ = new TracePlot(this);
  command_plot_->setMinimumHeight(120);
  curve_plot_->set_labels(QStringLiteral("Command voltage (mV)"), QStringLiteral("Current (pA)"));
  window_markers_[0] = current_plot_->add_marker(0.0, kWindowColor);
  window_markers_[1] = current_plot_->add_marker(0.0, kWindowColor);
  baseline_markers_[0] = current_plot_->add_marker(0.0, kBaselineColor);
  baseline_markers_[1] = current_plot_->add_marker(0.0, kBaselineColor);
  current_plot_->on_marker_moved([this](int marker, double x_ms) {
    QDoubleSpinBox* boxes[] = {window_start_, window_end_, baseline_start_, baseline_end_};
    boxes[marker]->setValue(x_ms);
  });
  plots->addWidget(current_plot_, 3);
  plots->addWidget(command_plot_, 1);
  plots->addWidget(curve_plot_, 3);
  layout->addLayout(plots, 1);
  resize(1100, 760);
}

void RecordingImportWindow::showEvent(QShowEvent* event) {
  if (!placed_) {
    placed_ = true;
    place_beside_owner(this);
  }
  QDialog::showEvent(event);
}

QWidget* RecordingImportWindow::build_settings() {
  auto* panel = new QWidget(this);
  panel->setMaximumWidth(330);
  auto* column = new QVBoxLayout(panel);
  file_label_ = new QLabel(panel);
  file_label_->setWordWrap(true);
  column->addWidget(file_label_);
  auto* open = new QPushButton(QStringLiteral("Open recording\u2026"), panel);
  connect(open, &QPushButton::clicked, this, [this] {
    const FileDialogRequest request{state_.proj_dir.str(), "*.abf", "*.abf;*.atf",
                                    "Open an ABF or ATF recording", false};
    if (const auto path = ui_.popups.select_file(request)) open_recording(*path);
  });
  column->addWidget(open);

  auto* form = new QFormLayout;
  channel_ = new QComboBox(panel);
  form->addRow(QStringLiteral("Current channel"), channel_);
  first_sweep_ = new QSpinBox(panel);
  last_sweep_ = new QSpinBox(panel);
  auto* sweeps = new QHBoxLayout;
  sweeps->addWidget(first_sweep_);
  sweeps->addWidget(new QLabel(QStringLiteral("to"), panel));
  sweeps->addWidget(last_sweep_);
  form->addRow(QStringLiteral("Sweeps"), sweeps);
  is_ramp_ = new QCheckBox(QStringLiteral("Current along the ramp"), panel);
  form->addRow(QString(), is_ramp_);
  window_start_ = spin(0.0, 1e9, QStringLiteral(" ms"), panel);
  window_end_ = spin(0.0, 1e9, QStringLiteral(" ms"), panel);
  form->addRow(QStringLiteral("Window from"), window_start_);
  form->addRow(QStringLiteral("Window to"), window_end_);
  use_baseline_ = new QCheckBox(QStringLiteral("Subtract baseline"), panel);
  baseline_start_ = spin(0.0, 1e9, QStringLiteral(" ms"), panel);
  baseline_end_ = spin(0.0, 1e9, QStringLiteral(" ms"), panel);
  form->addRow(QString(), use_baseline_);
  form->addRow(QStringLiteral("Baseline from"), baseline_start_);
  form->addRow(QStringLiteral("Baseline to"), baseline_end_);
  use_leak_ = new QCheckBox(QStringLiteral("Subtract leak line fitted"), panel);
  leak_low_ = spin(-1000.0, 1000.0, QStringLiteral(" mV"), panel);
  leak_high_ = spin(-1000.0, 1000.0, QStringLiteral(" mV"), panel);
  leak_low_->setValue(-120.0);
  leak_high_->setValue(-90.0);
  form->addRow(QString(), use_leak_);
  form->addRow(QStringLiteral("Leak from"), leak_low_);
  form->addRow(QStringLiteral("Leak to"), leak_high_);
  column->addLayout(form);

  protocol_label_ = new QLabel(panel);
  protocol_label_->setWordWrap(true);
  protocol_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(protocol_label_);
  status_ = new QLabel(panel);
  status_->setWordWrap(true);
  column->addWidget(status_);
  column->addStretch(1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, panel);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  save_ = buttons->addButton(QStringLiteral("Save curve\u2026"), QDialogButtonBox::ActionRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &RecordingImportWindow::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(save_, &QPushButton::clicked, this, [this] { save_curve(); });
  column->addWidget(buttons);

  const auto changed = [this] {
    if (!is_updating_) update_preview();
  };
  for (QDoubleSpinBox* box :
       {window_start_, window_end_, baseline_start_, baseline_end_, leak_low_, leak_high_}) {
    connect(box, &QDoubleSpinBox::valueChanged, this, changed);
  }
  for (QCheckBox* box : {is_ramp_, use_baseline_, use_leak_}) {
    connect(box, &QCheckBox::toggled, this, changed);
  }
  const auto redraw = [this] {
    if (is_updating_) return;
    draw_sweeps();
    update_preview();
  };
  connect(first_sweep_, &QSpinBox::valueChanged, this, redraw);
  connect(last_sweep_, &QSpinBox::valueChanged, this, redraw);
  connect(channel_, &QComboBox::currentIndexChanged, this, redraw);
  return panel;
}

bool RecordingImportWindow::open_recording(const std::string& path) {
  try {
    recording_ = std::make_unique<rec::Recording>(rec::read_recording(path));
  } catch (const rec::RecordingError& error) {
    status_->setText(QString::fromStdString(error.what()));
    return false;
  }
  show_recording();
  return true;
}

void RecordingImportWindow::show_recording() {
  const rec::Recording& r = *recording_;
  is_updating_ = true;
  file_label_->setText(QStringLiteral("<b>%1</b><br>%2, %3 sweeps of %4 ms")
                           .arg(QFileInfo(QString::fromStdString(r.path)).fileName(),
                                QString::fromStdString(r.format))
                           .arg(r.sweep_count)
                           .arg(r.sweep_duration_ms()));
  channel_->clear();
  int current_channel = -1;
  for (std::size_t c = 0; c < r.channels.size(); ++c) {
    channel_->addItem(QStringLiteral("%1: %2 (%3)")
                          .arg(c)
                          .arg(QString::fromStdString(r.channels[c].name),
                               QString::fromStdString(r.channels[c].unit)));
    if (current_channel < 0 && rec::to_picoamperes(r.channels[c].unit)) {
      current_channel = static_cast<int>(c);
    }
  }
  channel_->setCurrentIndex(std::max(0, current_channel));
  first_sweep_->setRange(1, r.sweep_count);
  last_sweep_->setRange(1, r.sweep_count);
  first_sweep_->setValue(1);
  last_sweep_->setValue(r.sweep_count);
  const double duration = r.sweep_duration_ms();
  for (QDoubleSpinBox* box : {window_start_, window_end_, baseline_start_, baseline_end_}) {
    box->setRange(0.0, duration);
  }
  // Start from the window the curve maker chooses by itself, and a baseline before the epochs.
  baseline_start_->setValue(0.0);
  baseline_end_->setValue(static_cast<double>(r.pre_sweep_samples) * r.sample_interval_ms);
  window_start_->setValue(0.0);
  window_end_->setValue(duration);
  rec::IvOptions automatic;
  automatic.channel = channel_->currentIndex();
  // The stepping epoch if there is one, else the first ramp.
  for (bool is_ramp : {false, true}) {
    automatic.is_ramp = is_ramp;
    try {
      const rec::IvCurve curve = rec::make_iv_curve(r, automatic);
      window_start_->setValue(curve.window.start_ms);
      window_end_->setValue(curve.window.end_ms);
      is_ramp_->setChecked(is_ramp);
      break;
    } catch (const rec::RecordingError&) {
    }
  }

  QString protocol;
  const int command = rec::command_for_channel(r, automatic.channel);
  if (command >= 0) {
    const rec::CommandWaveform& w = r.commands[static_cast<std::size_t>(command)];
    protocol = QStringLiteral("Command %1, holding %2 %3:")
                   .arg(QString::fromStdString(w.name))
                   .arg(w.holding_level)
                   .arg(QString::fromStdString(w.unit));
    for (const rec::Epoch& e : w.epochs) {
      protocol +=
          QStringLiteral("<br>%1: %2 %3 %4 (%5 per sweep), %6 ms")
              .arg(QString::fromStdString(rec::epoch_name(e.number)), epoch_type_name(e.type))
              .arg(e.init_level)
              .arg(QString::fromStdString(w.unit))
              .arg(e.level_increment)
              .arg(static_cast<double>(e.init_duration) * r.sample_interval_ms);
    }
  } else {
    protocol = QStringLiteral("No command waveform in this file.");
  }
  protocol_label_->setText(protocol);
  is_updating_ = false;
  draw_sweeps();
  update_preview();
}

void RecordingImportWindow::draw_sweeps() {
  current_plot_->clear_traces();
  command_plot_->clear_traces();
  if (!recording_) return;
  const rec::Recording& r = *recording_;
  const int channel = std::max(0, channel_->currentIndex());
  const rec::Channel& ch = r.channels[static_cast<std::size_t>(channel)];
  current_plot_->set_labels(QStringLiteral("Time (ms)"),
                            QString::fromStdString(ch.name + " (" + ch.unit + ")"));
  const int command = rec::command_for_channel(r, channel);
  for (int sweep = 0; sweep < r.sweep_count; ++sweep) {
    const bool is_chosen = sweep + 1 >= first_sweep_->value() && sweep + 1 <= last_sweep_->value();
    const auto trace = r.trace(sweep, channel);
    current_plot_->add_trace(std::vector<float>(trace.begin(), trace.end()), 0.0,
                             r.sample_interval_ms, is_chosen ? kSelectedColor : kTraceColor);
    if (command >= 0 && is_chosen) {
      const rec::CommandWaveform& w = r.commands[static_cast<std::size_t>(command)];
      command_plot_->add_trace(rec::command_trace(r, w, sweep), 0.0, r.sample_interval_ms,
                               kSelectedColor);
      command_plot_->set_labels(QStringLiteral("Time (ms)"),
                                QString::fromStdString(w.name + " (" + w.unit + ")"));
    }
  }
}

rec::IvOptions RecordingImportWindow::options() const {
  rec::IvOptions o;
  o.channel = std::max(0, channel_->currentIndex());
  o.is_ramp = is_ramp_->isChecked();
  o.window = rec::TimeWindow{window_start_->value(), window_end_->value()};
  if (use_baseline_->isChecked()) {
    o.baseline = rec::TimeWindow{baseline_start_->value(), baseline_end_->value()};
  }
  o.sweeps = rec::SweepRange{first_sweep_->value(), last_sweep_->value()};
  if (use_leak_->isChecked()) o.leak = rec::VoltageRange{leak_low_->value(), leak_high_->value()};
  return o;
}

void RecordingImportWindow::update_preview() {
  current_plot_->set_marker(window_markers_[0], window_start_->value());
  current_plot_->set_marker(window_markers_[1], window_end_->value());
  current_plot_->set_marker(baseline_markers_[0], baseline_start_->value());
  current_plot_->set_marker(baseline_markers_[1], baseline_end_->value());
  for (int marker : baseline_markers_) {
    current_plot_->set_marker_visible(marker, use_baseline_->isChecked());
  }
  curve_plot_->clear_traces();
  preview_.reset();
  if (!recording_) {
    status_->setText(QStringLiteral("Open a recording to make its current-voltage curve."));
    ok_->setEnabled(false);
    save_->setEnabled(false);
    return;
  }
  try {
    preview_ = rec::make_iv_curve(*recording_, options());
  } catch (const rec::RecordingError& error) {
    status_->setText(QString::fromStdString(error.what()));
  }
  const bool enough = preview_ && preview_->points.size() >= rec::kMinimumMeasuredPoints;
  ok_->setEnabled(enough);
  save_->setEnabled(enough);
  if (!preview_) return;
  std::vector<QPointF> points;
  std::vector<double> sd_pA;  // error bars: the spread of the sweeps averaged into each point
  for (const rec::IvPoint& p : preview_->points) {
    points.emplace_back(p.voltage_mV, p.current_pA);
    sd_pA.push_back(p.current_sd_pA);
  }
  const bool is_averaged = std::any_of(preview_->points.begin(), preview_->points.end(),
                                       [](const rec::IvPoint& p) { return p.sweeps_averaged > 1; });
  if (!is_averaged) sd_pA.clear();
  curve_plot_->add_points(points, kSelectedColor, !is_ramp_->isChecked(), sd_pA);
  QString text = QStringLiteral("%1 points from epoch %2")
                     .arg(preview_->points.size())
                     .arg(QString::fromStdString(rec::epoch_name(preview_->epoch)));
  if (preview_->leak) {
    text += QStringLiteral("; leak %1 nS taken off").arg(preview_->leak->conductance_nS, 0, 'g', 4);
  }
  if (!enough) text += QStringLiteral(" (a measured curve needs at least 5)");
  status_->setText(text);
}

QString RecordingImportWindow::status_text() const { return status_->text(); }

void RecordingImportWindow::accept() {
  if (!preview_ || !rec::store_measured_columns(state_, rec::current_voltage_columns(*preview_),
                                                recording_->path)) {
    return;
  }
  ui_.panels.set_text(Ctl::MainDataFileName, state_.data_filename.view());
  ui_.main_graph.delete_plots(true);
  update_rawdata_graph(state_, ui_);
  QDialog::accept();
}

void RecordingImportWindow::save_curve() {
  if (!preview_) return;
  const FileDialogRequest request{state_.proj_dir.str(), "*.iv", "*.iv;*.dat;*.txt",
                                  "Save the current-voltage curve (MVPA)", true};
  const auto path = ui_.popups.select_file(request);
  if (!path) return;
  // The curve is written from a measured store of its own: the loaded curve stays as it is.
  auto store = std::make_unique<ModelState>();
  rec::store_measured_columns(*store, rec::current_voltage_columns(*preview_), recording_->path);
  show_messages(ui_, write_measured_curve(*store, *path).messages);
}

void open_recording_import(ModelState& state, Ui& ui, QWidget* parent) {
  const FileDialogRequest request{state.proj_dir.str(), "*.abf", "*.abf;*.atf",
                                  "Open an ABF or ATF recording", false};
  const auto path = ui.popups.select_file(request);
  if (!path) return;
  RecordingImportWindow window(state, ui, parent);
  if (!window.open_recording(*path)) {
    ui.popups.message("Error", window.status_text().toStdString());
    return;
  }
  window.exec();
}

}  // namespace kv::qt
