/*
 * Lets the user open recordings, choose sweeps and time windows, and turn them into a
 * current-voltage curve that can be stored in the model or written to files. Opened recordings
 * collect in opened_, and shown_ is the index of the one displayed, negative until the first is
 * read. A changed setting leads to update_preview, which gathers the widgets' values through
 * options_for, measures the curve and keeps it in preview_ for accept and save_curve. While code
 * fills widgets it raises is_updating_ so that their signals do not start this chain, and then
 * calls the redraws itself.
 */
#include "ui/recording_import_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "commands/show_messages.h"
#include "commands/show_views.h"
#include "io/data_files.h"
#include "io/text_file.h"
#include "recording/command_waveform.h"
#include "recording/measured_curve.h"
#include "recording/recording_file.h"
#include "recording/units.h"
#include "requests/iv_request.h"
#include "ui/trace_plot.h"
#include "ui/window_placement.h"

namespace kv::qt {
namespace {

const QColor kTraceColor(40, 40, 40);
const QColor kSelectedColor(0, 90, 200);
const QColor kLeftOutColor(200, 200, 200);
const QColor kWindowColor(200, 30, 30);
const QColor kBaselineColor(20, 140, 60);
constexpr double kClickPixels = 8.0;  // how near a click must fall to a trace to pick it

// With keyboard tracking off, typing 120 reports one change at the end rather than measuring for
// 1, 12 and 120. Values are rounded to the decimals set here, so 12.34567 is held as 12.3457.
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
    case rec::EpochType::Triangle:
      return QStringLiteral("triangle train");
    case rec::EpochType::Cosine:
      return QStringLiteral("cosine train");
    case rec::EpochType::Biphasic:
      return QStringLiteral("biphasic train");
    default:
      return QStringLiteral("other");
  }
}

QString text_of(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

RecordingImportWindow::RecordingImportWindow(ModelState& state, Ui& ui, QWidget* parent)
    : QDialog(parent), state_(state), ui_(ui) {
  setWindowTitle(QStringLiteral("Import recording"));
  setModal(false);
  auto* layout = new QHBoxLayout(this);
  // The settings scroll on a screen too low for them; the plots take what is left.
  auto* settings = new QScrollArea(this);
  settings->setWidget(build_settings());
  settings->setWidgetResizable(true);
  settings->setFrameShape(QFrame::NoFrame);
  settings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll bar's width is added to the panel's own maximum, so a vertical bar does not take
  // room from the settings. This matters because horizontal scrolling is switched off.
  settings->setMaximumWidth(settings->widget()->maximumWidth() +
                            settings->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  settings->setMinimumWidth(settings->widget()->sizeHint().width());
  layout->addWidget(settings);
  layout->addWidget(build_plots(), 1);
  // Connected last, because the handlers use both the settings and the plots. The initial values
  // set in build_settings therefore reach no handler while the plots do not exist yet.
  connect_settings();
  resize(1100, 760);
}

QWidget* RecordingImportWindow::build_plots() {
  auto* area = new QWidget(this);
  auto* plots = new QVBoxLayout(area);
  plots->setContentsMargins(0, 0, 0, 0);
  current_plot_ = new TracePlot(area);
  command_plot_ = new TracePlot(area);
  curve_plot_ = new TracePlot(area);
  command_plot_->setMinimumHeight(120);
  curve_plot_->set_labels(QStringLiteral("Membrane voltage (mV)"), QStringLiteral("Current (pA)"));
  window_markers_[0] = current_plot_->add_marker(0.0, kWindowColor);
  window_markers_[1] = current_plot_->add_marker(0.0, kWindowColor);
  baseline_markers_[0] = current_plot_->add_marker(0.0, kBaselineColor);
  baseline_markers_[1] = current_plot_->add_marker(0.0, kBaselineColor);
  current_plot_->on_marker_moved([this](int marker, double x_ms) {
    // The marker number is used as an index, so this order must match the order of the four
    // add_marker calls above. Setting the box triggers update_preview, which puts the marker back
    // at the value the box accepted after its range and rounding.
    QDoubleSpinBox* boxes[] = {window_start_, window_end_, baseline_start_, baseline_end_};
    boxes[marker]->setValue(x_ms);
  });
  // The sweeps and their command share one time axis: zooming either moves both.
  current_plot_->on_x_range_changed(
      [this](double low, double high) { command_plot_->set_x_range(low, high); });
  command_plot_->on_x_range_changed(
      [this](double low, double high) { current_plot_->set_x_range(low, high); });
  current_plot_->on_hover([this](double t, double y) { show_readout(t, y); });
  // The pointer's height on the command plot is not a current, so NaN tells show_readout not to
  // look for a nearby sweep.
  command_plot_->on_hover([this](double t, double) { show_readout(t, std::nan("")); });
  // A click on a sweep leaves it out of the curve (or takes it back).
  current_plot_->on_click([this](double t, double y) {
    // Traces count from 0 and sweeps from 1, so trace 2 is sweep 3. This holds only because
    // draw_sweeps adds one trace for every sweep, including those left out.
    const int trace = current_plot_->trace_near(t, y, kClickPixels);
    if (trace >= 0) toggle_sweep(trace + 1);
  });
  readout_ = new QLabel(area);
  readout_->setText(QStringLiteral("Point at the sweeps for time, current and command."));
  plots->addWidget(current_plot_, 3);
  plots->addWidget(readout_);
  plots->addWidget(command_plot_, 1);
  plots->addWidget(curve_plot_, 3);
  return area;
}

void RecordingImportWindow::showEvent(QShowEvent* event) {
  // Placed on the first showing only, so a window the user has moved stays where it is when shown
  // again.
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
  recording_choice_ = new QComboBox(panel);
  column->addWidget(recording_choice_);
  auto* add = new QPushButton(QStringLiteral("Add recording\u2026"), panel);
  connect(add, &QPushButton::clicked, this, [this] {
    const FileDialogRequest request{state_.proj_dir.str(), "*.abf", "*.abf;*.atf",
                                    "Add an ABF or ATF recording", false};
    if (const auto path = ui_.popups.select_file(request)) open_recording(*path);
  });
  column->addWidget(add);

  auto* form = new QFormLayout;
  channel_ = new QComboBox(panel);
  form->addRow(QStringLiteral("Current channel"), channel_);
  sweeps_ = new QLineEdit(panel);
  sweeps_->setPlaceholderText(QStringLiteral("1-5,7,9-12"));
  sweeps_->setToolTip(QStringLiteral("Sweeps measured; click a sweep on the plot to leave it out"));
  form->addRow(QStringLiteral("Sweeps"), sweeps_);
  sweep_list_ = new QListWidget(panel);
  sweep_list_->setMaximumHeight(110);
  form->addRow(QString(), sweep_list_);
  is_ramp_ = new QCheckBox(QStringLiteral("Current along the ramp"), panel);
  form->addRow(QString(), is_ramp_);
  // The wide upper limit is provisional: show_recording replaces it with the sweep duration of the
  // first recording.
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
  // The limit applies to both signs. By the formula in the tooltip, a potential of 10 mV turns a
  // command of -80 mV into a membrane voltage of -90 mV.
  ljp_ = spin(-rec::kMaxJunctionPotential_mV, rec::kMaxJunctionPotential_mV,
              QStringLiteral(" mV"), panel);
  ljp_->setDecimals(2);
  ljp_->setToolTip(QStringLiteral("Liquid-junction potential: V_membrane = V_command - LJP"));
  form->addRow(QStringLiteral("Junction potential"), ljp_);
  column->addLayout(form);

  protocol_label_ = new QLabel(panel);
  protocol_label_->setWordWrap(true);
  protocol_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(protocol_label_);
  status_ = new QLabel(panel);
  status_->setWordWrap(true);
  column->addWidget(status_);
  column->addStretch(1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Close, panel);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  // A button with the action role emits neither accepted nor rejected, so saving a curve leaves
  // the window open.
  save_ = buttons->addButton(QStringLiteral("Save curve\u2026"), QDialogButtonBox::ActionRole);
  save_all_ = new QPushButton(QStringLiteral("Save all curves\u2026"), panel);
  connect(buttons, &QDialogButtonBox::accepted, this, &RecordingImportWindow::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(save_, &QPushButton::clicked, this, [this] { save_curve(); });
  connect(save_all_, &QPushButton::clicked, this, [this] {
    // The default has no wildcard, so select_file offers it as a file name instead of choosing a
    // filter by it.
    const FileDialogRequest request{state_.proj_dir.str(), "summary.tsv", "*.tsv",
                                    "Save every curve beside this summary table", true};
    if (const auto path = ui_.popups.select_file(request)) save_all_curves(*path);
  });
  column->addWidget(save_all_);
  column->addWidget(buttons);
  return panel;
}

void RecordingImportWindow::connect_settings() {
  // Shared by the settings that alter the measurement but not the drawn sweeps; the channel has
  // its own handler because the traces must be redrawn as well.
  const auto changed = [this] {
    if (!is_updating_) update_preview();
  };
  for (QDoubleSpinBox* box : {window_start_, window_end_, baseline_start_, baseline_end_,
                              leak_low_, leak_high_, ljp_}) {
    connect(box, &QDoubleSpinBox::valueChanged, this, changed);
  }
  for (QCheckBox* box : {is_ramp_, use_baseline_, use_leak_}) {
    connect(box, &QCheckBox::toggled, this, changed);
  }
  connect(channel_, &QComboBox::currentIndexChanged, this, [this] {
    if (is_updating_) return;
    draw_sweeps();
    update_preview();
  });
  connect(sweeps_, &QLineEdit::editingFinished, this, [this] { apply_sweeps_text(); });
  connect(sweep_list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (is_updating_) return;
    const int sweep = sweep_list_->row(item) + 1;
    const bool left_out = item->checkState() != Qt::Checked;
    auto& out = opened_[static_cast<std::size_t>(shown_)].left_out;
    // The signal reports any change of an item, not only its check box. If the check mark already
    // agrees with left_out there is nothing to do, and toggling would turn the sweep the wrong
    // way.
    if (left_out == (std::find(out.begin(), out.end(), sweep) != out.end())) return;
    toggle_sweep(sweep);
  });
  connect(recording_choice_, &QComboBox::currentIndexChanged, this, [this](int k) {
    // A combo box reports index -1 when it has no current item.
    if (!is_updating_ && k >= 0) show_recording_number(k);
  });
}

rec::Recording* RecordingImportWindow::recording() const {
  // The result is null until a recording is open. The object belongs to opened_ through a
  // unique_ptr, so its address stays the same when the vector grows.
  return shown_ < 0 ? nullptr : opened_[static_cast<std::size_t>(shown_)].recording.get();
}

bool RecordingImportWindow::open_recording(const std::string& path) {
  // The entry joins opened_ only after the file has been read, so a failed read leaves the list
  // and the shown recording untouched. The reason stays in the status label, where
  // open_recording_import fetches it through status_text.
  Opened opened;
  try {
    opened.recording = std::make_unique<rec::Recording>(rec::read_recording(path));
  } catch (const rec::RecordingError& error) {
    status_->setText(text_of(error.what()));
    return false;
  }
  opened_.push_back(std::move(opened));
  // Adding the first item to an empty combo box already changes its current index. The signals are
  // muted so that the recording is shown once, by the explicit call below.
  is_updating_ = true;
  recording_choice_->addItem(QFileInfo(text_of(path)).fileName());
  recording_choice_->setCurrentIndex(recording_count() - 1);
  is_updating_ = false;
  show_recording_number(recording_count() - 1);
  return true;
}

void RecordingImportWindow::show_recording_number(int k) {
  if (k < 0 || k >= recording_count()) return;
  // Must be read before shown_ changes, as a negative shown_ is the only sign that nothing was
  // open.
  const bool is_first = shown_ < 0;
  shown_ = k;
  is_updating_ = true;
  recording_choice_->setCurrentIndex(k);
  is_updating_ = false;
  readout_->setText(QStringLiteral("Point at the sweeps for time, current and command."));
  // The first recording sets the windows; the others are measured with the same ones.
  if (is_first) {
    show_recording();
  } else {
    show_protocol();
    fill_sweep_list();
    draw_sweeps();
    update_preview();
  }
}

void RecordingImportWindow::show_recording() {
  const rec::Recording& r = *recording();
  // Muted until all the boxes are filled. Otherwise each setter would measure a curve from a
  // half-set combination of windows; the drawing and the preview follow once at the end.
  is_updating_ = true;
  channel_->clear();
  int current_channel = -1;
  for (std::size_t c = 0; c < r.channels.size(); ++c) {
    channel_->addItem(QStringLiteral("%1: %2 (%3)")
                          .arg(c)
                          .arg(text_of(r.channels[c].name), text_of(r.channels[c].unit)));
    // The first channel whose unit converts to picoamperes is taken as the current. If only
    // channels 1 and 2 convert, channel 1 is chosen; if none does, channel 0 is.
    if (current_channel < 0 && rec::to_picoamperes(r.channels[c].unit)) {
      current_channel = static_cast<int>(c);
    }
  }
  channel_->setCurrentIndex(std::max(0, current_channel));
  const double duration = r.sweep_duration_ms();
  // The ranges come before the values, because setValue clamps to the range in force.
  for (QDoubleSpinBox* box : {window_start_, window_end_, baseline_start_, baseline_end_}) {
    box->setRange(0.0, duration);
  }
  // Start from the window the curve maker chooses by itself, and a baseline before the epochs.
  baseline_start_->setValue(0.0);
  // Samples times the interval gives milliseconds: 256 samples at 0.1 ms end the baseline at 25.6
  // ms.
  baseline_end_->setValue(static_cast<double>(r.pre_sweep_samples) * r.sample_interval_ms);
  // The whole sweep is the fallback that remains if neither automatic attempt below succeeds.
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
  is_updating_ = false;
  show_protocol();
  fill_sweep_list();
  draw_sweeps();
  update_preview();
}

void RecordingImportWindow::show_protocol() {
  const rec::Recording& r = *recording();
  file_label_->setText(QStringLiteral("<b>%1</b><br>%2, %3 sweeps of %4 ms")
                           .arg(QFileInfo(text_of(r.path)).fileName(), text_of(r.format))
                           .arg(r.sweep_count)
                           .arg(r.sweep_duration_ms()));
  QString protocol;
  // The channel box reports -1 when nothing is selected, which is read as channel 0. A negative
  // command index means that no command could be matched, and the text then explains why.
  const int command = rec::command_for_channel(r, std::max(0, channel_->currentIndex()));
  if (command >= 0) {
    const rec::CommandWaveform& w = r.commands[static_cast<std::size_t>(command)];
    protocol = QStringLiteral("Command %1, holding %2 %3:")
                   .arg(text_of(w.name))
                   .arg(w.holding_level)
                   .arg(text_of(w.unit));
    // Epoch durations are stored in samples: 5000 samples at 0.1 ms are shown as 500 ms.
    for (const rec::Epoch& e : w.epochs) {
      protocol += QStringLiteral("<br>%1: %2 %3 %4 (%5 per sweep), %6 ms")
                      .arg(text_of(rec::epoch_name(e.number)), epoch_type_name(e.type))
                      .arg(e.init_level)
                      .arg(text_of(w.unit))
                      .arg(e.level_increment)
                      .arg(static_cast<double>(e.init_duration) * r.sample_interval_ms);
    }
    if (w.user_list && w.user_list->use == rec::UserListUse::Applied) {
      protocol += QStringLiteral("<br>User list applied: %1").arg(text_of(w.user_list->values_text));
    }
  } else {
    const auto file_driven = std::find_if(r.commands.begin(), r.commands.end(),
                                          [](const auto& c) { return c.is_stimulus_file; });
    protocol = file_driven != r.commands.end()
                   ? QStringLiteral("Command %1: from a stimulus file, not stored.")
                         .arg(text_of(file_driven->name))
                   : QStringLiteral("No command waveform in this file.");
  }
  protocol_label_->setText(protocol);
}

void RecordingImportWindow::fill_sweep_list() {
  const Opened& o = opened_[static_cast<std::size_t>(shown_)];
  // Creating the items and setting their check marks emits itemChanged, which would toggle sweeps
  // again if it were not muted. Both the list and the text field are rebuilt from left_out, the
  // one record of the choice, so call this after changing it.
  is_updating_ = true;
  sweep_list_->clear();
  for (int k = 1; k <= o.recording->sweep_count; ++k) {
    auto* item = new QListWidgetItem(QStringLiteral("Sweep %1").arg(k), sweep_list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    const bool out = std::find(o.left_out.begin(), o.left_out.end(), k) != o.left_out.end();
    item->setCheckState(out ? Qt::Unchecked : Qt::Checked);
  }
  sweeps_->setText(text_of(
      rec::SweepList::all_but(o.recording->sweep_count, o.left_out).text()));
  is_updating_ = false;
}

void RecordingImportWindow::toggle_sweep(int sweep) {
  if (shown_ < 0) return;
  // left_out holds sweep numbers counted from 1, each at most once. New ones go to the end, so the
  // numbers follow the order of the clicks and are not sorted.
  auto& out = opened_[static_cast<std::size_t>(shown_)].left_out;
  const auto at = std::find(out.begin(), out.end(), sweep);
  if (at != out.end()) {
    out.erase(at);
  } else {
    out.push_back(sweep);
  }
  fill_sweep_list();
  draw_sweeps();
  update_preview();
}

void RecordingImportWindow::apply_sweeps_text() {
  if (is_updating_ || shown_ < 0) return;
  Opened& o = opened_[static_cast<std::size_t>(shown_)];
  std::string problem;
  const auto list = rec::parse_sweep_list(sweeps_->text().toStdString(), problem);
  // Text that cannot be read changes nothing in left_out and stays in the field, so the user can
  // correct it with the reason shown in the status label.
  if (!list) {
    status_->setText(text_of(problem));
    return;
  }
  // The text names the sweeps to keep, while left_out stores the others. With 12 sweeps,
  // "1-5,7,9-12" leaves out 6 and 8. Numbers above the sweep count have no effect, as the loop
  // stops there.
  o.left_out.clear();
  for (int k = 1; k <= o.recording->sweep_count; ++k) {
    if (!list->contains(k)) o.left_out.push_back(k);
  }
  fill_sweep_list();
  draw_sweeps();
  update_preview();
}

void RecordingImportWindow::draw_sweeps() {
  current_plot_->clear_traces();
  command_plot_->clear_traces();
  const rec::Recording* r = recording();
  if (r == nullptr) return;
  const auto& left_out = opened_[static_cast<std::size_t>(shown_)].left_out;
  const int channel = std::max(0, channel_->currentIndex());
  const rec::Channel& ch = r->channels[static_cast<std::size_t>(channel)];
  current_plot_->set_labels(QStringLiteral("Time (ms)"), text_of(ch.name + " (" + ch.unit + ")"));
  const int command = rec::command_for_channel(*r, channel);
  // Sweeps left out are still drawn, in grey, so that they can be clicked to take them back and
  // trace numbers keep matching sweep numbers. Their commands are not drawn.
  for (int sweep = 0; sweep < r->sweep_count; ++sweep) {
    const bool is_chosen =
        std::find(left_out.begin(), left_out.end(), sweep + 1) == left_out.end();
    const auto trace = r->trace(sweep, channel);
    current_plot_->add_trace(std::vector<float>(trace.begin(), trace.end()), 0.0,
                             r->sample_interval_ms, is_chosen ? kSelectedColor : kLeftOutColor);
    if (command >= 0 && is_chosen) {
      const rec::CommandWaveform& w = r->commands[static_cast<std::size_t>(command)];
      command_plot_->add_trace(rec::command_trace(*r, w, sweep), 0.0, r->sample_interval_ms,
                               kSelectedColor);
      command_plot_->set_labels(QStringLiteral("Time (ms)"), text_of(w.name + " (" + w.unit + ")"));
    }
  }
  // Gives the command plot the same time range at once, without waiting for the user to zoom.
  const auto [low, high] = current_plot_->x_range();
  command_plot_->set_x_range(low, high);
}

void RecordingImportWindow::show_readout(double time_ms, double y) {
  const rec::Recording* r = recording();
  // The interval is a divisor below, so a recording without a positive one gets no readout.
  if (r == nullptr || r->sample_interval_ms <= 0.0) return;
  const int channel = std::max(0, channel_->currentIndex());
  const rec::Channel& ch = r->channels[static_cast<std::size_t>(channel)];
  QString text = QStringLiteral("t = %1 ms").arg(time_ms, 0, 'f', 3);
  // The sweep under the pointer, else the first one measured.
  const int near = std::isnan(y) ? -1 : current_plot_->trace_near(time_ms, y, 1e9);
  const int sweep = near >= 0 ? near : 0;
  // Rounds to the nearest sample: 12.34 ms at 0.1 ms per sample is sample 123. The bounds are
  // checked while the number is still a double, because a negative time must not be cast to an
  // unsigned index. Outside the sweep only the time is shown.
  const double at = std::round(time_ms / r->sample_interval_ms);
  if (at >= 0.0 && at < static_cast<double>(r->sweep_length(sweep))) {
    const auto sample = static_cast<std::size_t>(at);
    text += QStringLiteral("   sweep %1: %2 %3").arg(sweep + 1).arg(
        r->trace(sweep, channel)[sample], 0, 'g', 5).arg(text_of(ch.unit));
    const int command = rec::command_for_channel(*r, channel);
    if (command >= 0) {
      const rec::CommandWaveform& w = r->commands[static_cast<std::size_t>(command)];
      const double level = rec::command_at(rec::sweep_command(*r, w, sweep), sample);
      text += QStringLiteral("   command %1 %2").arg(level, 0, 'g', 5).arg(text_of(w.unit));
    }
  }
  readout_->setText(text);
}

rec::IvOptions RecordingImportWindow::options_for(const Opened& opened) const {
  // The settings come from the widgets and are the same for every recording; only the sweeps
  // depend on the one passed in. An unticked baseline or leak box leaves that option unset,
  // whatever its two limits hold.
  rec::IvOptions o;
  o.channel = std::max(0, channel_->currentIndex());
  o.is_ramp = is_ramp_->isChecked();
  o.window = rec::TimeWindow{window_start_->value(), window_end_->value()};
  if (use_baseline_->isChecked()) {
    o.baseline = rec::TimeWindow{baseline_start_->value(), baseline_end_->value()};
  }
  o.sweeps = rec::SweepList::all_but(opened.recording->sweep_count, opened.left_out);
  if (use_leak_->isChecked()) o.leak = rec::VoltageRange{leak_low_->value(), leak_high_->value()};
  o.ljp_mV = ljp_->value();
  return o;
}

rec::IvOptions RecordingImportWindow::options() const {
  // Needs a shown recording, since shown_ is used as an index unchecked; update_preview tests for
  // one before calling.
  return options_for(opened_[static_cast<std::size_t>(shown_)]);
}

void RecordingImportWindow::update_preview() {
  // The markers follow the boxes before anything is measured, so they are right even when the
  // measurement fails.
  current_plot_->set_marker(window_markers_[0], window_start_->value());
  current_plot_->set_marker(window_markers_[1], window_end_->value());
  current_plot_->set_marker(baseline_markers_[0], baseline_start_->value());
  current_plot_->set_marker(baseline_markers_[1], baseline_end_->value());
  for (int marker : baseline_markers_) {
    current_plot_->set_marker_visible(marker, use_baseline_->isChecked());
  }
  curve_plot_->clear_traces();
  // Dropped before measuring, so that after a failure accept and save_curve find no curve rather
  // than the one from the previous settings.
  preview_.reset();
  save_all_->setEnabled(recording_count() > 0);
  if (recording() == nullptr) {
    status_->setText(QStringLiteral("Open a recording to make its current-voltage curve."));
    ok_->setEnabled(false);
    save_->setEnabled(false);
    return;
  }
  try {
    preview_ = rec::make_iv_curve(*recording(), options());
  } catch (const rec::RecordingError& error) {
    status_->setText(text_of(error.what()));
  }
  // A curve with too few points is still drawn and described, but it can be neither stored nor
  // saved from here.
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
  // If no point averages more than one sweep there is no spread to show, and the empty list leaves
  // the error bars out. One averaged point is enough to keep the values for all points.
  if (!is_averaged) sd_pA.clear();
  curve_plot_->add_points(points, kSelectedColor, !is_ramp_->isChecked(), sd_pA);
  QString text = QStringLiteral("%1 points from epoch %2, sweeps %3")
                     .arg(preview_->points.size())
                     .arg(text_of(rec::epoch_name(preview_->epoch)),
                          text_of(preview_->sweep_list.text()));
  if (preview_->leak) {
    text += QStringLiteral("; leak %1 nS taken off").arg(preview_->leak->conductance_nS, 0, 'g', 4);
  }
  if (preview_->ljp_mV != 0.0) {
    text += QStringLiteral("; junction potential %1 mV taken off").arg(preview_->ljp_mV);
  }
  // The 5 is written into the text, so change it together with rec::kMinimumMeasuredPoints.
  if (!enough) text += QStringLiteral(" (a measured curve needs at least 5)");
  for (const std::string& warning : preview_->warnings) {
    // The tags make the label show rich text, so a "<" inside a warning has to be escaped or it
    // would be read as a tag.
    text += QStringLiteral("<br><b>Warning:</b> ") + text_of(warning).toHtmlEscaped();
  }
  status_->setText(text);
}

QString RecordingImportWindow::status_text() const { return status_->text(); }
QString RecordingImportWindow::readout_text() const { return readout_->text(); }

void RecordingImportWindow::accept() {
  if (!preview_) return;
  // Runs before the model's measured data are replaced. Its counterpart after_store_ runs whether
  // or not the storing succeeded, so the two calls stay paired.
  if (before_store_) before_store_();
  const bool stored = rec::store_measured_columns(
      state_, rec::current_voltage_columns(*preview_), recording()->path);
  if (stored) {
    ui_.panels.set_text(Ctl::MainDataFileName, state_.data_filename.view());
    ui_.main_graph.delete_plots(true);
    update_rawdata_graph(state_, ui_);
  }
  if (after_store_) after_store_();
  // Comes last because it closes the window, which open_recording_import has set to be deleted on
  // closing. When nothing was stored the window stays open.
  if (stored) QDialog::accept();
}

void RecordingImportWindow::save_curve() {
  // The pattern "*.iv" preselects that filter, so a name typed without a suffix receives ".iv"
  // from the file dialog.
  if (!preview_) return;
  const FileDialogRequest request{state_.proj_dir.str(), "*.iv", "*.iv;*.dat;*.txt",
                                  "Save the current-voltage curve (MVPA)", true};
  const auto path = ui_.popups.select_file(request);
  if (!path) return;
  // The curve is written from a measured store of its own: the loaded curve stays as it is.
  auto store = std::make_unique<ModelState>();
  rec::store_measured_columns(*store, rec::current_voltage_columns(*preview_), recording()->path);
  IvMade made;
  made.control = *preview_;
  show_messages(ui_, write_measured_curve(*store, *path, iv_header_note(made)).messages);
}

bool RecordingImportWindow::save_all_curves(const std::string& summary_path) {
  const std::filesystem::path folder = std::filesystem::path(summary_path).parent_path();
  // Handles the recordings one by one with the current settings and each one's own sweeps. A
  // failure becomes a row with its reason and the loop goes on, so the summary accounts for every
  // recording. The result is true only if all curves and the summary were written.
  std::string summary = iv_summary_header();
  bool all = true;
  for (const Opened& o : opened_) {
    const std::string& source = o.recording->path;
    const std::string file =
        (folder / std::filesystem::path(source).stem()).string() + ".iv";
    try {
      IvMade made;
      made.control = rec::make_iv_curve(*o.recording, options_for(o));
      auto store = std::make_unique<ModelState>();
      if (!rec::store_measured_columns(*store, rec::current_voltage_columns(made.control),
                                       source)) {
        // Thrown to the handler just below, so that too few points and a failed write produce the
        // same kind of row as a failed measurement.
        throw rec::RecordingError(source + ": fewer than 5 points; no curve written");
      }
      const FileWriteOutcome written = write_measured_curve(*store, file, iv_header_note(made));
      if (!written.is_written) throw rec::RecordingError(written.error);
      summary += iv_summary_row(source, file, &made.control, {});
    } catch (const rec::RecordingError& error) {
      summary += iv_summary_row(source, file, nullptr, error.what());
      all = false;
    }
  }
  std::string reason;
  // Written after the loop, when the outcome of every curve is known. If this fails, curve files
  // already written remain.
  if (!textio::write_file(summary_path, summary, &reason)) {
    ui_.popups.message("Error", textio::write_failure("summary table", summary_path, reason));
    return false;
  }
  status_->setText(QStringLiteral("%1 curves and the summary written to %2")
                       .arg(recording_count())
                       .arg(text_of(folder.string())));
  return all;
}

void open_recording_import(ModelState& state, Ui& ui, QWidget* parent,
                           std::function<void()> before_store, std::function<void()> after_store) {
  const FileDialogRequest request{state.proj_dir.str(), "*.abf", "*.abf;*.atf",
                                  "Open an ABF or ATF recording", false};
  const auto path = ui.popups.select_file(request);
  if (!path) return;
  // One window: a second recording joins the one already open.
  auto* window = parent != nullptr ? parent->findChild<RecordingImportWindow*>() : nullptr;
  const bool is_new = window == nullptr;
  if (is_new) {
    window = new RecordingImportWindow(state, ui, parent);
    // Closing the window also frees the recordings it has opened.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->on_store(std::move(before_store), std::move(after_store));
    // The owner's shortcuts (help, save, run) reach it from the window too.
    if (parent != nullptr) {
      for (QAction* action : parent->findChildren<QAction*>()) {
        if (!action->shortcut().isEmpty()) window->addAction(action);
      }
    }
  }
  if (!window->open_recording(*path)) {
    ui.popups.message("Error", window->status_text().toStdString());
    // A window never shown is not closed either, so the delete-on-close setting would not remove
    // it. Left alive, it would be found as the open window next time.
    if (is_new) window->deleteLater();
    return;
  }
  // The window may already be open behind others, so it is also raised and made active.
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace kv::qt
