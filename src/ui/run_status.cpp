/*
 * Shows a background run in the status bar and keeps conflicting commands disabled while it lasts.
 * set_busy(true) records what was enabled, disables it and starts the clock; set_busy(false)
 * undoes this from the same records, so the two calls must alternate. In between, show_progress
 * stores the latest report, and refresh builds the label text from that stored report and the
 * elapsed time, so the seconds go on counting between reports. Stop and Esc only call stop() on
 * the tasks; the display changes back when set_busy(false) arrives.
 */
#include "ui/run_status.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

#include "ui/panel_layout.h"
#include "ui/qt_background_tasks.h"
#include "ui/qt_panels.h"

namespace kv::qt {

namespace {

// Commands that would start another computation (a solver run or a fit), change the curves or the
// parameters a run reads, or read the result files a run is writing.
constexpr Ctl kConflictingControls[] = {
    Ctl::MainModel,       Ctl::MainRunWoodhull, Ctl::MainRunBarrier, Ctl::MainRunPnp,
    Ctl::MainRunGhk,      Ctl::MainShowIv,      Ctl::MainShowFlux,   Ctl::MainShowDg,
    Ctl::MainPnpCond,     Ctl::MainPnpPx,       Ctl::MainPnpCx,      Ctl::MainLastCurve,
    Ctl::MainRefreshData, Ctl::MainLoadData,    Ctl::MainExportData, Ctl::MainEraseData,
    Ctl::MainSmoothData,  Ctl::MainParseData,   Ctl::ParamIvMode,    Ctl::FitRun,
    Ctl::FitCopy,         Ctl::ModelFitRun,     Ctl::ModelFitCopy,   Ctl::ModelFitTable,
    Ctl::ModelFitLists};

constexpr MenuItem kConflictingMenuItems[] = {
    MenuItem::OpenParameters, MenuItem::WriteParameters, MenuItem::SaveParameters,
    MenuItem::ExportIvCurve,  MenuItem::ImportIv,        MenuItem::ChargeSave,
    MenuItem::PnpFit,         MenuItem::BarrierFit,      MenuItem::WoodhullFit};

// The text shows whole seconds, so four ticks a second keep the display at most about a quarter
// second behind.
constexpr int kClockMilliseconds = 250;

}  // namespace

// The panels and tasks are held by reference and must outlive this object. Qt parents own the
// label, button and timer, so there is no destructor to write.
RunStatus::RunStatus(QWidget* window, QStatusBar* status_bar, QtPanels& panels,
                     QtBackgroundTasks& tasks, std::vector<QAction*> extra_actions)
    : QObject(window),
      window_(window),
      panels_(panels),
      tasks_(tasks),
      extra_actions_(std::move(extra_actions)),
      label_(new QLabel(status_bar)),
      stop_(new QPushButton(QStringLiteral("Stop"), status_bar)),
      clock_(new QTimer(this)) {
  label_->setObjectName(QStringLiteral("runProgress"));
  stop_->setObjectName(QStringLiteral("stopRun"));
  stop_->setToolTip(
      QStringLiteral("Stop (Esc): a stopped solver run keeps no results; a stopped fit shows its "
                     "best point so far."));
  status_bar->addPermanentWidget(label_);
  status_bar->addPermanentWidget(stop_);
  // Without an explicit hide, both would appear along with the status bar before any run has
  // begun.
  label_->hide();
  stop_->hide();
  connect(stop_, &QPushButton::clicked, this, [this] { tasks_.stop(); });
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  // Application context lets Esc work while a secondary window has the focus, not just the main
  // one.
  escape->setContext(Qt::ApplicationShortcut);
  // Esc stops a run; with none going it closes the secondary window in front.
  connect(escape, &QShortcut::activated, this, [this] {
    if (tasks_.is_busy()) {
      tasks_.stop();
    } else if (auto* window = dynamic_cast<PanelWindow*>(QApplication::activeWindow())) {
      window->close();
    }
  });
  clock_->setInterval(kClockMilliseconds);
  connect(clock_, &QTimer::timeout, this, [this] { refresh(); });
}

// A second set_busy(true) in a row would record the already disabled state as the one to put back,
// and would stack another override cursor.
void RunStatus::set_busy(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    dimmed_widgets_.clear();
    dimmed_actions_.clear();
    for (Ctl control : kConflictingControls) {
      if (QWidget* w = panels_.widget_if_built(control)) {
        dimmed_widgets_.emplace_back(w, w->isEnabled());
        w->setEnabled(false);
      }
    }
    // A copy, so that the menu actions do not pile up in extra_actions_ with each run. An action
    // must not occur twice here: its second record would hold false and, restored last, leave it
    // disabled.
    std::vector<QAction*> actions = extra_actions_;
    for (MenuItem item : kConflictingMenuItems) actions.push_back(panels_.menu_item(item));
    for (QAction* a : actions) {
      if (a == nullptr) continue;
      dimmed_actions_.emplace_back(a, a->isEnabled());
      a->setEnabled(false);
    }
    // Cleared before the first refresh, which would otherwise show the previous run's title and
    // counts; the timer must also be running by then, as refresh reads it.
    title_.clear();
    progress_ = {};
    elapsed_.start();
    clock_->start();
    refresh();
    label_->show();
    stop_->show();
    return;
  }
  clock_->stop();
  label_->hide();
  stop_->hide();
  for (auto& [w, was_enabled] : dimmed_widgets_) {
    // The QPointer is null if the widget was destroyed during the run.
    if (w) w->setEnabled(was_enabled);
  }
  for (auto& [a, was_enabled] : dimmed_actions_) {
    if (a) a->setEnabled(was_enabled);
  }
  dimmed_widgets_.clear();
  dimmed_actions_.clear();
  QApplication::restoreOverrideCursor();
}

void RunStatus::show_progress(const std::string& title, const RunProgress& progress) {
  title_ = title;
  progress_ = progress;
  refresh();
}

QString RunStatus::progress_text() const { return label_->text(); }

void RunStatus::refresh() {
  QString text = title_.empty() ? QStringLiteral("Running") : QString::fromStdString(title_);
  if (progress_.lists > 0) {
    text += QStringLiteral(": list %1 of %2").arg(progress_.list).arg(progress_.lists);
  }
  // Evaluations show a running count, with the total if known. Voltages show no partial count:
  // with a total of 201, 57 done gives ", 201 voltages" and 201 done gives ", 201 voltages done";
  // a total of 0 adds nothing.
  if (progress_.unit == ProgressUnit::Evaluations) {
    text += progress_.total > 0
                ? QStringLiteral(", %1 of %2 evaluations").arg(progress_.done).arg(progress_.total)
                : QStringLiteral(", %1 evaluations").arg(progress_.done);
  } else if (progress_.total > 0) {
    text += progress_.done >= progress_.total
                ? QStringLiteral(", %1 voltages done").arg(progress_.total)
                : QStringLiteral(", %1 voltages").arg(progress_.total);
  }
  // Integer division drops the fraction: 3999 ms shows as 3 s.
  text += QStringLiteral(", %1 s").arg(elapsed_.elapsed() / 1000);
  label_->setText(text);
}

}  // namespace kv::qt
