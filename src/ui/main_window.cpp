/*
 * Connects the main window's controls, menus, graphs and background runs to the kv functions that
 * work on the ModelState. A control's commit enters at control_event() and most menu choices at
 * run_menu_command(); both hand the request on and then bring the undo history, the unsaved mark
 * and the data table in line with what changed. Undo and redo share apply_step(), which returns
 * the opposite step for the other direction. Model pages and panel windows are built when first
 * needed. The window is constructed, then started with start_up(), then shown.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <csignal>
#include <tuple>

#include "commands/dispatch.h"
#include "commands/kept_fits.h"
#include "commands/menu_commands.h"
#include "commands/session_commands.h"
#include "io/param_file.h"
#include "commands/show_views.h"
#include "panels/curve_table.h"
#include "ui/fields.h"
#include "ui/figure_export.h"
#include "ui/legible_palette.h"
#include "ui/panel_layout.h"
#include "ui/recording_import_window.h"
#include "ui/stop_signal_notifier.h"

namespace kv::qt {
namespace {

QPushButton* button(QtPanels& panels, Ctl control, const QString& caption, QWidget* parent) {
  // The cast relies on ControlKind::Button making a QPushButton.
  auto* b = static_cast<QPushButton*>(make_control(panels, control, ControlKind::Button, parent));
  b->setText(caption);
  return b;
}

// With at most 8 entries the menu's mnemonics &1 to &8 stay single digits.
constexpr int kRecentFiles = 8;
constexpr int kConsoleLineMilliseconds = 10000;  // a console line stays in the status bar
constexpr const char* kRecentFilesKey = "recent_parameter_files";

// Commits of these controls change no parameter a parameter file holds: selectors and
// switches of the session, and the seeds and settings of a fit. Copying a fit's values into
// the model does.
bool changes_parameters(const QtPanels& panels, Ctl control) {
  // The first switch holds the exceptions, and the kind of the control decides the rest. A new fit
  // setting or session selector has to be listed here, or its commit would mark the parameter file
  // as changed.
  switch (control) {
    case Ctl::MainModel:
    case Ctl::MainList:
    case Ctl::ParamListNumber:
    case Ctl::ParamIvMode:
    case Ctl::ProgressPrintSwitch:
    case Ctl::ProgressStopAtConvergence:
    case Ctl::FitKd:
    case Ctl::FitKd2:
    case Ctl::FitZ:
    case Ctl::FitDelta:
    case Ctl::FitZDelta:
    case Ctl::FitScale:
    case Ctl::FitStarts:
    case Ctl::ModelFitTable:
    case Ctl::ModelFitLists:
    case Ctl::ModelFitBand:
    case Ctl::ModelFitStarts:
    case Ctl::FitWeight:
    case Ctl::ModelFitWeight:
      return false;
    case Ctl::FitCopy:  // the fitted values go into the model's parameters
    case Ctl::ModelFitCopy:
      return true;
    default:
      break;
  }
  // MainTemperature is a Number and counts as a change; MainRunPnp is a Button and does not.
  switch (panels.kind(control)) {
    case ControlKind::Number:
    case ControlKind::Text:
    case ControlKind::Integer:
    case ControlKind::Choice:
    case ControlKind::Switch:
      return true;
    default:
      return false;
  }
}

// The measured-curve commands whose step Edit > Undo takes back.
// The value a field holds now, read as the same kind as `like`.
FieldValue current_field_value(const QtPanels& panels, Ctl control, const FieldValue& like) {
  // The value after an edit must be of the same alternative as the one before it, since undo and
  // redo swap the two and write either back to the same control.
  if (std::holds_alternative<double>(like)) return panels.get_number(control);
  if (std::holds_alternative<int>(like)) return panels.get_int(control);
  return panels.get_text(control);
}

bool changes_measured_curve(Ctl control) {
  return control == Ctl::MainSmoothData || control == Ctl::MainParseData ||
         control == Ctl::MainEraseData;
}

QGridLayout* tight_grid(QWidget* owner) {
  auto* grid = new QGridLayout(owner);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(3);
  return grid;
}

}  // namespace

MainWindow::MainWindow(ModelState& state, Popups* popups, bool echo_console)
    : state_(state), panels_(new QtPanels(this)) {
  setWindowTitle(QStringLiteral("Kestrevane"));
  console_ = std::make_unique<QtConsole>(this, echo_console);
  // Popups passed in stay the caller's and must outlive the window; only those made here are owned
  // by it.
  if (popups == nullptr) {
    own_popups_ = std::make_unique<QtPopups>(this);
    popups = own_popups_.get();
  }
  popups_ = popups;
  tasks_ = new QtBackgroundTasks(this);
  // The console, popups and panels are dereferenced here and the task pointer is copied, so all
  // four have to be set before this.
  ui_ = std::make_unique<Ui>(
      Ui{*console_, *popups_, *panels_, main_graph_, profile_graph_, events_, tasks_, &clipboard_, {}});
  panels_->add_panel(PanelId::Main, this);
  setCentralWidget(build_main_panel());
  // Makes the undo_ and redo_ actions that update_undo_action() writes to, so the order of these
  // two calls matters.
  build_menus();
  update_undo_action();
  // Installed on the application, the filter sees key events before the line edit they are meant
  // for; eventFilter() needs that for the undo keys.
  qApp->installEventFilter(this);

  // The other panels, made when first needed and shown and hidden from then on.
  const auto lazy = [this](PanelId id, Ctl first, Ctl last, auto build) {
    // The builder runs at first need. Its controls had no widgets when the constructor set the
    // tooltips, so the tooltips are set again once the panel is added.
    panels_->add_lazy_panel(id, first, last, [this, id, build] {
      PanelWindow* panel = build();
      panels_->add_panel(id, panel);
      set_help_tooltips();
    });
  };
  lazy(PanelId::FitProgress, Ctl::ProgressPrintSwitch, Ctl::ProgressStopAtConvergence,
       [this] { return build_fit_progress_window(*panels_, this); });
  lazy(PanelId::FitResult, Ctl::FitInternalConc, Ctl::FitResiduals, [this] {
    // The builder takes the graph by reference, so the graph is made first and kept in a member
    // for as long as the window needs it.
    fit_residuals_ = std::make_unique<QtGraph>();
    PanelWindow* result = build_fit_result_window(*panels_, this, *fit_residuals_);
    // Closing the window sends the commit of its Close control, so both ways out run the same
    // command through control_event().
    result->on_close = [this] { control_event(Ctl::FitClose, EVENT_COMMIT); };
    return result;
  });
  lazy(PanelId::ModelFit, Ctl::ModelFitPairing, Ctl::ModelFitClose, [this] {
    model_fit_residuals_ = std::make_unique<QtGraph>();
    PanelWindow* model_fit = build_model_fit_window(*panels_, this, *model_fit_residuals_);
    model_fit->on_close = [this] { control_event(Ctl::ModelFitClose, EVENT_COMMIT); };
    return model_fit;
  });
  lazy(PanelId::PnpParams, Ctl::ParamListNumber, Ctl::ParamClose, [this] {
    PanelWindow* params = build_pnp_params_window(*panels_, this);
    params->on_close = [this] { control_event(Ctl::ParamClose, EVENT_COMMIT); };
    return params;
  });
  lazy(PanelId::FitLimits, Ctl::LimKdZeroMin, Ctl::LimClose, [this] {
    PanelWindow* limits = build_fit_limits_window(*panels_, this);
    limits->on_close = [this] { control_event(Ctl::LimClose, EVENT_COMMIT); };
    return limits;
  });
  set_initial_fit_limits(*panels_);

  set_help_tooltips();
  QApplication::setPalette(legible_palette(QApplication::palette()));
  const auto cursor = [this](double x, double y, const QString& x_name, const QString& y_name) {
    show_cursor(x, y, x_name, y_name);
  };
  main_graph_.on_cursor = cursor;
  profile_graph_.on_cursor = cursor;
  main_graph_.widget()->setObjectName(QStringLiteral("main_graph"));
  main_graph_.set_empty_hint(QStringLiteral("Choose a model and press F5 (Run)"));
  statusBar()->showMessage(QStringLiteral(
      "Wheel: zoom   Drag: pan   Shift+drag: zoom to rectangle   Double click: show all   "
      "Right click on a control: help"));

  // Console lines show in the status bar; the Console button (F12) opens the whole log.
  console_button_ = new QPushButton(QStringLiteral("Console"), statusBar());
  console_button_->setFlat(true);
  console_button_->setToolTip(QStringLiteral("Shows the messages of runs, fits and files (F12)."));
  statusBar()->addPermanentWidget(console_button_);
  connect(console_button_, &QPushButton::clicked, this, [this] { show_console(); });
  connect(console_action_, &QAction::triggered, this, [this] { show_console(); });
  // A line leaves the status bar after 10 seconds, but the bold caption stays until show_console()
  // resets it, so a message that came while nobody looked is still announced.
  console_->on_line = [this](const QString& line) {
    statusBar()->showMessage(line, kConsoleLineMilliseconds);
    QFont font = console_button_->font();
    font.setBold(true);
    console_button_->setFont(font);
  };

  // Takes actions and a menu made by build_menus(), and the task runner, so it cannot be created
  // earlier.
  run_status_ = new RunStatus(this, statusBar(), *panels_, *tasks_,
                              {run_, undo_, recent_menu_->menuAction(), import_recording_});
  tasks_->on_busy = [this](bool busy) {
    run_status_->set_busy(busy);
    // The run's curve is stored just after this; the table follows on the next turn.
    if (!busy) QTimer::singleShot(0, this, [this] { update_curve_table(); });
  };
  tasks_->on_progress = [this](const std::string& title, const RunProgress& progress) {
    run_status_->show_progress(title, progress);
  };

  // Connected last: setting up the widgets above is not a user's commit.
  panels_->on_event = [this](Ctl control, int event) { control_event(control, event); };
}

// Every control that documents itself shows its help text as its tooltip as well.
void MainWindow::set_help_tooltips() {
  // Runs again after a page or panel is built. Controls without a widget yet are passed over, and
  // a tooltip already set is kept, so repeated calls change nothing that is done and special
  // tooltips survive.
  for (int i = 0; i < static_cast<int>(Ctl::Count); ++i) {
    const auto control = static_cast<Ctl>(i);
    QWidget* w = panels_->widget_if_built(control);
    const std::string_view text = kv::help_text(control);
    if (w == nullptr || text.empty() || !w->toolTip().isEmpty()) continue;
    // The size is passed along because a string_view need not end with a null character.
    w->setToolTip(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }
}

void MainWindow::show_cursor(double x, double y, const QString& x_name, const QString& y_name) {
  // Two null names are the sign to clear the message. A name that is empty but not null is still a
  // position, shown under the fallback "x" or "y".
  if (x_name.isNull() && y_name.isNull()) {
    statusBar()->clearMessage();
    return;
  }
  const auto axis = [](const QString& name, const char* fallback) {
    return name.trimmed().isEmpty() ? QString::fromLatin1(fallback) : name.trimmed();
  };
  // The four texts go in with one arg() call, so a percent sign in an axis name is not taken for a
  // placeholder. Five significant digits turn -61.2345678 into "-61.235".
  statusBar()->showMessage(QStringLiteral("%1: %2     %3: %4")
                               .arg(axis(x_name, "x"), QString::number(x, 'g', 5),
                                    axis(y_name, "y"), QString::number(y, 'g', 5)));
}

void MainWindow::show_console() {
  console_->show_window();
  QFont font = console_button_->font();
  font.setBold(false);
  console_button_->setFont(font);
}

// A run still going on is stopped and waited for while the solver runner it uses still exists.
MainWindow::~MainWindow() {
  if (tasks_->is_busy()) run_status_->set_busy(false);  // the busy cursor is the program's
  // Deleted by hand: as a child of the window it would otherwise go in the QObject destructor,
  // which runs after the members of this class, ui_ among them, are already destroyed.
  delete tasks_;
}

void MainWindow::start_up() {
  // The working directory becomes the project directory, where the save popups for graph pictures
  // start.
  state_.proj_dir = QDir::currentPath().toStdString();
  // The page of the model the program opens in is made before start-up shows the window, so
  // that the window is laid out once, with it.
  static constexpr PanelId kModelPages[] = {PanelId::Woodhull, PanelId::Barrier, PanelId::Pnp,
                                            PanelId::Ghk};
  // The table is indexed by the distance from Woodhull's code, so the model codes must be
  // consecutive and in this order. A distance of 2 picks the PNP page.
  panels_->panel(kModelPages[model_code(state_.active_model) - model_code(ModelKind::Woodhull)]);
  kv::start_up(state_, *ui_);
  panels_->settle_new_fields();
  // Filling the fields at start-up is not a user's edit, so the mark is cleared once that is done.
  set_unsaved(false);
  // The parameter file read at the start is one of the files worked on.
  const QString started_with = QString::fromStdString(state_.paramfilename.str());
  // The state can carry a file name with no such file on disk; only an existing file goes on the
  // recent list.
  if (!started_with.isEmpty() && QFileInfo(started_with).isFile()) remember_recent(started_with);
  update_undo_action();
}

// The title names the parameter file, marked while it has changes not yet saved.
void MainWindow::set_unsaved(bool unsaved) {
  // The title is built anew on each call, so a changed parameter file name appears as well. Qt
  // shows the [*] as a star while the window is modified and hides it otherwise: "k.par[*]" reads
  // "k.par*" with unsaved edits. setWindowModified() needs that mark in the title, so the title is
  // set first.
  unsaved_parameters_ = unsaved;
  const QString file = QFileInfo(QString::fromStdString(state_.paramfilename.str())).fileName();
  setWindowTitle(file.isEmpty() ? QStringLiteral("Kestrevane[*]")
                                : QStringLiteral("%1[*] \u2014 Kestrevane").arg(file));
  setWindowModified(unsaved);
}

// Wraps the command of a control in its bookkeeping. What undo needs is recorded before
// kv::control_event() runs, because that call may change the state; afterwards steps that changed
// nothing are dropped, and the menu texts and the table are refreshed. Three kinds of step are
// told apart: the measured curve, the whole state for a copied fit, and the edit of a single
// field.
void MainWindow::control_event(Ctl control, int event) {
  const bool is_commit = event == EVENT_COMMIT;
  const bool curve_step = is_commit && changes_measured_curve(control);
  if (curve_step) history_.remember_curve(state_);
  // Copy to model changes many values at once: the whole state is the step.
  const bool copies_fit = is_commit && (control == Ctl::FitCopy || control == Ctl::ModelFitCopy);
  std::string parameters_before;
  if (copies_fit) {
    // The text of the parameter file serves as a fingerprint: if it is the same after the command,
    // the copy changed no parameter.
    parameters_before = kv::parameter_file_text(state_);
    history_.remember_whole(whole_state("Copy to model"));
  }
  std::optional<FieldValue> before;
  // Taken before the command runs, together with the model and list below. The command may switch
  // either of them, while the edit belongs to the place where it was made.
  if (is_commit) before = panels_->take_change(control);
  const ModelKind model = state_.active_model;
  const int list = state_.current_parameter;
  kv::control_event(state_, *ui_, control, event);
  // Erasing when there is no curve, for example, would otherwise leave a step whose undo does
  // nothing visible.
  if (curve_step) history_.drop_if_unchanged(state_);
  if (copies_fit && kv::parameter_file_text(state_) == parameters_before) {
    // Takes the step recorded above off the history again.
    history_.take_next();  // refused: nothing to take back
  } else if (copies_fit) {
    set_unsaved(true);
  }
  if (is_commit && changes_parameters(*panels_, control)) {
    if (before) {
      // Read after the command, so that redo restores the value the program settled on, which can
      // differ from the one typed. The unsaved flag goes in before set_unsaved(true) below, so
      // undoing the first edit after a save also clears the mark.
      FieldValue after = current_field_value(*panels_, control, *before);
      history_.remember_edit({control, std::move(*before), model, list, std::move(after)},
                             unsaved_parameters_);
    }
    set_unsaved(true);
  }
  update_undo_action();
  update_curve_table();
}

void MainWindow::update_curve_table() {
  // curve_table_ is null until the data table is first asked for, and building a table for a
  // closed window would be wasted work.
  if (curve_table_ && curve_table_->is_open()) curve_table_->update(kv::curve_table(state_));
}

namespace {

QString step_name(const UndoHistory::Step* step, const QtPanels& panels) {
  // Without a step the text still needs some wording, shown on a disabled action. This test comes
  // first because the lines below dereference the pointer.
  if (step == nullptr || std::holds_alternative<MeasuredStore>(*step)) {
    return QStringLiteral("measured-curve change");
  }
  if (const auto* whole = std::get_if<UndoHistory::WholeState>(step)) {
    return QString::fromStdString(whole->what);
  }
  // FieldEdit is the one kind left here. A control captioned "Temperature (K)" gives "Temperature
  // (K) edit"; one without a caption gets the general wording.
  const QString caption = panels.caption(std::get<UndoHistory::FieldEdit>(*step).edit.control);
  return caption.isEmpty() ? QStringLiteral("parameter edit") : caption + QStringLiteral(" edit");
}

const char* model_words(ModelKind model) {
  switch (model) {
    case ModelKind::Woodhull:
      return "the Woodhull model";
    case ModelKind::Barrier:
      return "the barrier model";
    case ModelKind::Pnp:
      return "the PNP model";
    default:
      return "the GHK model";
  }
}

}  // namespace

void MainWindow::update_undo_action() {
  // Looks at the steps without removing them. A null pointer means there is nothing to take back
  // or bring again, and the action is disabled.
  const UndoHistory::Step* next = history_.next();
  undo_->setText(QStringLiteral("&Undo %1").arg(step_name(next, *panels_)));
  undo_->setEnabled(next != nullptr);
  const UndoHistory::Step* again = history_.next_redo();
  redo_->setText(QStringLiteral("&Redo %1").arg(step_name(again, *panels_)));
  redo_->setEnabled(again != nullptr);
}

UndoHistory::WholeState MainWindow::whole_state(std::string what) const {
  // Copies the state and the kept fits, so later changes do not reach the snapshot. The const
  // pointers let copies of a step share one snapshot cheaply. The unsaved flag is stored too,
  // because going back to this state also goes back to its relation to the file.
  return {std::make_shared<const ModelState>(state_),
          std::make_shared<const KeptFits>(kv::kept_fits(*ui_)), unsaved_parameters_,
          std::move(what)};
}

// Puts the contents of a step into the state and returns the step that reverses it. In each branch
// the reverse is taken before the state is overwritten; later it would record the new contents and
// redo would have nothing to return to. The caller files the result under undo or redo.
UndoHistory::Step MainWindow::apply_step(UndoHistory::Step step, bool is_undo) {
  const QString verb = is_undo ? QStringLiteral("Undone") : QStringLiteral("Redone");
  if (auto* curve = std::get_if<MeasuredStore>(&step)) {
    // The cast picks out the measured-curve part of the state, so parameters edited since then are
    // left as they are.
    UndoHistory::Step reverse = static_cast<const MeasuredStore&>(state_);
    static_cast<MeasuredStore&>(state_) = std::move(*curve);
    panels_->set_text(Ctl::MainDataFileName, state_.data_filename.view());
    // The restored store may hold no curve, for instance when an import into an empty list is
    // undone; the graph is then cleared so that the old curve does not stay on it.
    if (state_.RAWDATAIV) {
      kv::show_measured_curve(state_, *ui_);
    } else {
      kv::clear_main_graph(state_, *ui_);
    }
    update_curve_table();
    return reverse;
  }
  if (auto* whole = std::get_if<UndoHistory::WholeState>(&step)) {
    // Keeps the same name, so the Undo and Redo entries describe the step in the same words.
    UndoHistory::Step reverse = whole_state(whole->what);
    const ModelKind model_before = state_.active_model;
    // State and fits are both put back before show_session() fills the window from them.
    // set_unsaved() follows because it reads the parameter file name of the restored state for the
    // title.
    state_ = *whole->state;
    kv::kept_fits(*ui_) = *whole->fits;
    kv::show_session(state_, *ui_);
    set_unsaved(whole->was_unsaved);
    update_curve_table();
    QString note = QStringLiteral("%1: %2").arg(verb, QString::fromStdString(whole->what));
    if (state_.active_model != model_before) {
      note += QStringLiteral(" (%1 is shown again)").arg(model_words(state_.active_model));
    }
    statusBar()->showMessage(note, kConsoleLineMilliseconds);
    return reverse;
  }
  auto& field = std::get<UndoHistory::FieldEdit>(step);
  // Compared before the edit is undone, since that call is given the state and may move it to the
  // model and list of the edit.
  const bool elsewhere =
      field.edit.model != state_.active_model || field.edit.list != state_.current_parameter;
  // The reverse swaps the two values and carries the present unsaved flag. For a temperature edit
  // from 295 to 310, undo puts 295 back and the reverse holds 310 as its earlier value, so the
  // same code serves redo.
  UndoHistory::FieldEdit reverse{field.edit, unsaved_parameters_};
  std::swap(reverse.edit.before, reverse.edit.after);
  kv::undo_parameter_edit(state_, *ui_, field.edit);
  set_unsaved(field.was_unsaved);
  const QString caption = panels_->caption(field.edit.control);
  if (!caption.isEmpty()) {
    QString note = QStringLiteral("%1: %2 is %3 again")
                       .arg(verb, caption,
                            QString::fromStdString(panels_->get_text(field.edit.control)));
    // A value of another model, list or window: say where it changed.
    if (elsewhere) {
      note += QStringLiteral(" (in %1, parameter list %2)")
                  .arg(QString::fromLatin1(model_words(field.edit.model)))
                  .arg(field.edit.list);
    }
    statusBar()->showMessage(note, kConsoleLineMilliseconds);
  }
  return reverse;
}

void MainWindow::undo_last_step() {
  // The step leaves the history before it is applied, and its reverse goes to the redo side. With
  // nothing to undo the call ends quietly.
  std::optional<UndoHistory::Step> step = history_.take_next();
  if (!step) return;
  history_.remember_undone(apply_step(std::move(*step), true));
  update_undo_action();
}

void MainWindow::redo_last_step() {
  // Mirror of undo_last_step(): the reverse goes back to the undo side, so the two can alternate
  // without end.
  std::optional<UndoHistory::Step> step = history_.take_redo();
  if (!step) return;
  history_.remember_redone(apply_step(std::move(*step), false));
  update_undo_action();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Qt sends ShortcutOverride to the focused widget before it tries shortcuts. A line edit accepts
  // it for undo keys, which would keep them from the Edit menu; ignoring the event and returning
  // true stops the line edit from seeing it, so the menu action fires.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+Y is tested by itself because redo_ has it as a second shortcut, and the platform's own
    // Redo keys need not include it.
    const bool is_history_key = key->matches(QKeySequence::Undo) ||
                                key->matches(QKeySequence::Redo) ||
                                key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_Y);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // A field's own undo holds while its edit is not committed; afterwards the program's.
    if (is_history_key && edit != nullptr && !edit->isModified() && edit->window() == this) {
      event->ignore();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// The fields now hold what a file gave: edits of what they held before cannot be taken back.
void MainWindow::parameters_read() {
  history_.forget_edits();
  set_unsaved(false);
  update_undo_action();
  remember_recent(QString::fromStdString(state_.paramfilename.str()));
}

void MainWindow::parameters_saved() {
  // The steps carry flags saying whether parameters were unsaved at that time, and those refer to
  // the last save, so the history is told when a new one happens.
  history_.parameters_saved();
  set_unsaved(false);
  remember_recent(QString::fromStdString(state_.paramfilename.str()));
}

void MainWindow::run_active_model() {
  static constexpr Ctl kRunButtons[] = {Ctl::MainRunWoodhull, Ctl::MainRunBarrier, Ctl::MainRunPnp,
                                        Ctl::MainRunGhk};
  // Indexed like the page table in start_up(): the codes must be consecutive and in the order
  // Woodhull, Barrier, PNP, GHK.
  const Ctl run = kRunButtons[model_code(state_.active_model) - model_code(ModelKind::Woodhull)];
  // F5 acts as a click on the model's run button, with the same path and the same bookkeeping. A
  // disabled button therefore holds back the shortcut too.
  if (QWidget* button = panels_->widget(run); button && button->isEnabled()) {
    control_event(run, EVENT_COMMIT);
  }
}

// Asks whether to save parameters changed since they were last read or written, with Save,
// Discard and Cancel; false when the user cancelled, or wanted them saved and they were not
// (the save was cancelled or failed).
bool MainWindow::offer_to_save(const char* before_what) {
  if (!unsaved_parameters_) return true;
  const std::string question =
      std::string("The parameters were changed since they were last saved.\nSave them before ") +
      before_what + "?";
  const std::optional<int> answer =
      popups_->choose("Unsaved parameters", question, {"Save", "Discard"});
  // No answer means cancelled, 0 is Save and 1 is Discard, after the order of the list given
  // above.
  if (!answer) return false;
  if (*answer != 0) return true;
  if (!kv::menu_save_parameters(state_, *ui_)) return false;
  parameters_saved();
  return true;
}

void MainWindow::run_menu_command(MenuItem item) {
  // The commands that touch the unsaved mark, the history or the end of the program are handled
  // here; the rest goes to kv::menu_command(), after which the table is refreshed in case a curve
  // changed.
  switch (item) {
    case MenuItem::OpenParameters:
      // The question comes before the file is chosen, and a cancel there skips the opening
      // altogether.
      if (offer_to_save("opening another parameter file") &&
          kv::menu_openparameters(state_, *ui_)) {
        parameters_read();
      }
      return;
    case MenuItem::WriteParameters:
      if (kv::menu_writeparameters(state_, *ui_)) parameters_saved();
      return;
    case MenuItem::OpenSession: {
      if (!offer_to_save("opening a session")) return;
      // Opening a session is one step of the history: Undo brings back the analysis before it.
      UndoHistory::WholeState before = whole_state("open session");
      if (kv::menu_open_session(state_, *ui_)) {
        parameters_read();
        history_.remember_whole(std::move(before));
        update_undo_action();
        update_curve_table();
      }
      return;
    }
    case MenuItem::SaveParameters:
      if (kv::menu_save_parameters(state_, *ui_)) parameters_saved();
      return;
    case MenuItem::Quit:
      // One question: Save / Discard / Cancel when parameters are unsaved, else whether to quit.
      if (unsaved_parameters_ ? !offer_to_save("quitting") : !kv::menu_quit(*ui_)) return;
      // Set before the event loop ends, so that a close event arriving on the way out is accepted
      // without asking a second time.
      quitting_ = true;
      tasks_->stop();  // a run or fit going on in the background ends at its next step
      QCoreApplication::exit(0);
      return;
    default:
      kv::menu_command(state_, *ui_, item);
      update_curve_table();
  }
}

void MainWindow::stop_on_signals() {
  auto* notifier = new StopSignalNotifier(this);
  notifier->on_signal = [this](int signal_number) { handle_stop_signal(signal_number); };
}

void MainWindow::handle_stop_signal(int signal_number) {
  // Ctrl+C during a run stops only the run and the program stays open. With nothing running, or
  // for another signal, the program ends with 128 plus the signal number, as shells report it:
  // SIGINT, number 2, gives 130.
  if (signal_number == SIGINT && tasks_->is_busy()) {
    tasks_->stop();
    return;
  }
  quitting_ = true;
  tasks_->stop();  // the window's end waits for the worker; its results are not kept
  QCoreApplication::exit(128 + signal_number);
}

void MainWindow::open_recent(const QString& path) {
  // Same steps as Open parameters in the menu, except that the path is already known.
  if (!offer_to_save("opening another parameter file")) return;
  if (kv::open_parameter_file(state_, *ui_, path.toStdString())) parameters_read();
}

QStringList MainWindow::recent_files() const {
  // QSettings without arguments uses the organization and application names, which main() sets
  // before the window is made.
  return QSettings().value(QString::fromLatin1(kRecentFilesKey)).toStringList();
}

void MainWindow::remember_recent(const QString& path) {
  if (path.isEmpty()) return;
  // Stored as an absolute path, so entries still work from another working directory and the same
  // path is recognised as a duplicate.
  const QString absolute = QFileInfo(path).absoluteFilePath();
  QStringList files = recent_files();
  // Removing before prepending moves a known file to the front: A, B, C becomes B, A, C when B is
  // opened again. A ninth file pushes out the oldest.
  files.removeAll(absolute);
  files.prepend(absolute);
  while (files.size() > kRecentFiles) files.removeLast();
  QSettings().setValue(QString::fromLatin1(kRecentFilesKey), files);
  rebuild_recent_menu();
}

void MainWindow::rebuild_recent_menu() {
  recent_menu_->clear();
  const QStringList files = recent_files();
  for (int i = 0; i < files.size(); ++i) {
    const QString& path = files[i];
    // The entry shows the bare file name, such as "&1 k.par"; the full path goes to the status
    // tip, which tells apart files of the same name.
    QAction* action = recent_menu_->addAction(
        QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
    action->setStatusTip(path);
    // The path is captured by value because the list it comes from ends with this function.
    connect(action, &QAction::triggered, this, [this, path] { open_recent(path); });
  }
  recent_menu_->setEnabled(!files.isEmpty());
}

void MainWindow::show_user_guide() {
  // Built on first use and then kept, so a reopened guide is still at the page where it was left.
  if (user_guide_window_ == nullptr) {
    auto* window = new PanelWindow(this, QStringLiteral("Kestrevane user guide"));
    auto* layout = new QVBoxLayout(window->body());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* browser = new QTextBrowser(window);
    browser->setOpenExternalLinks(false);
    browser->setSource(QUrl(QStringLiteral("qrc:/guide/user-guide.html")));
    layout->addWidget(browser);
    window->resize(820, 640);
    user_guide_window_ = window;
  }
  user_guide_window_->show();
  user_guide_window_->raise();
  user_guide_window_->activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The Quit command asks its question and sets quitting_ only if the user agrees, which is why
  // the flag is tested again below. After a signal or Quit from the menu it is already set and
  // nothing is asked.
  if (!quitting_) run_menu_command(MenuItem::Quit);
  if (quitting_) {
    event->accept();
  } else {
    event->ignore();
  }
}

QWidget* MainWindow::build_main_panel() {
  auto* central = new QWidget(this);
  auto* layout = new QHBoxLayout(central);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(6);
  layout->addWidget(build_left_column(central), 0);
  layout->addWidget(build_right_column(central), 1);
  return central;
}

QWidget* MainWindow::build_left_column(QWidget* parent) {
  QtPanels& p = *panels_;
  auto* column = new QWidget(parent);
  // The fields keep their natural width; every spare pixel goes to the graphs.
  column->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);

  auto* selectors = new QGroupBox(QStringLiteral("Model and conditions"), column);
  FormGrid form(p, selectors, tight_grid(selectors));
  form.pairs(QStringLiteral("Model"), {Ctl::MainModel, ControlKind::Choice}, QStringLiteral("List"),
             {Ctl::MainList, ControlKind::Choice});
  set_choices(p, Ctl::MainModel,
              {{"Woodhull block", model_code(ModelKind::Woodhull)},
               {"Two-ion barrier", model_code(ModelKind::Barrier)},
               {"PNP pore", model_code(ModelKind::Pnp)},
               {"GHK", model_code(ModelKind::Ghk)}});
  // The number beside each caption is the list number itself, counted from 1 as in
  // current_parameter.
  set_choices(
      p, Ctl::MainList,
      {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}, {"9", 9}});
  form.pairs(QStringLiteral("Temperature (K)"), {Ctl::MainTemperature, ControlKind::Number},
             QStringLiteral("Pore V (V)"), {Ctl::MainPoreVoltage, ControlKind::Number});
  form.remark(Ctl::MainTemperatureNote)->hide();
  layout->addWidget(selectors);

  model_area_ = new QStackedWidget(column);
  p.set_model_area(model_area_);
  // A model's page is made when the model is first shown, or one of its fields first read or
  // written: start-up builds only the page of the model it opens in.
  using PageBuilder = QWidget* (*)(QtPanels&, QWidget*);
  // Each row gives the first control of a page and the first of the next one; the page owns the
  // controls in between. This depends on the order of Ctl: the Woodhull page runs from
  // WoodPermeantName to the control just before BarIon1Name, so a new control must be declared
  // inside the block of its page.
  const std::tuple<PanelId, Ctl, Ctl, PageBuilder> pages[] = {
      {PanelId::Woodhull, Ctl::WoodPermeantName, Ctl::BarIon1Name, build_woodhull_panel},
      {PanelId::Barrier, Ctl::BarIon1Name, Ctl::PnpBaseline, build_barrier_panel},
      {PanelId::Pnp, Ctl::PnpBaseline, Ctl::GhkIon1Name, build_pnp_panel},
      {PanelId::Ghk, Ctl::GhkIon1Name, Ctl::ParamListNumber, build_ghk_panel},
  };
  for (const auto& [id, first, next, build] : pages) {
    const Ctl last = static_cast<Ctl>(static_cast<int>(next) - 1);
    // id and build are copied by name because C++17 does not let a lambda capture structured
    // bindings directly, and the lambda runs long after this loop has ended.
    p.add_lazy_panel(id, first, last, [this, id = id, build = build] {
      QWidget* page = build(*panels_, model_area_);
      model_area_->addWidget(page);
      panels_->add_panel(id, page);
      set_help_tooltips();
    });
  }
  // A page taller than the window scrolls vertically instead of forcing the window to grow.
  auto* scroll = new QScrollArea(column);
  scroll->setWidget(model_area_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(scroll, 1);

  auto* run = new QGroupBox(QStringLiteral("Run model"), column);
  auto* run_row = new QHBoxLayout(run);
  run_row->setContentsMargins(6, 2, 6, 4);
  run_row->addWidget(button(p, Ctl::MainRunWoodhull, QStringLiteral("Woodhull"), run));
  run_row->addWidget(button(p, Ctl::MainRunBarrier, QStringLiteral("Barrier"), run));
  run_row->addWidget(button(p, Ctl::MainRunPnp, QStringLiteral("PNP"), run));
  run_row->addWidget(button(p, Ctl::MainRunGhk, QStringLiteral("GHK"), run));
  layout->addWidget(run);

  auto* show = new QGroupBox(QStringLiteral("Show and tools"), column);
  auto* show_grid = tight_grid(show);
  show_grid->addWidget(button(p, Ctl::MainShowIv, QStringLiteral("I-V curve"), show), 0, 0);
  show_grid->addWidget(button(p, Ctl::MainShowFlux, QStringLiteral("Flux-V curve"), show), 0, 1);
  show_grid->addWidget(button(p, Ctl::MainShowDg, QStringLiteral("Block energy"), show), 0, 2);
  show_grid->addWidget(button(p, Ctl::MainPnpCond, QStringLiteral("Conductance"), show), 1, 0);
  show_grid->addWidget(button(p, Ctl::MainPnpPx, QStringLiteral("Potential profile"), show), 1, 1);
  show_grid->addWidget(button(p, Ctl::MainPnpCx, QStringLiteral("Conc. profile"), show), 1, 2);
  show_grid->addWidget(button(p, Ctl::MainMorePnpParams, QStringLiteral("PNP params\u2026"), show),
                       2, 0);
  show_grid->addWidget(button(p, Ctl::MainGraphCharge, QStringLiteral("Charge graph"), show), 2, 1);
  show_grid->addWidget(button(p, Ctl::MainHelp, QStringLiteral("Help"), show), 2, 2);
  layout->addWidget(show);
  return column;
}

QWidget* MainWindow::build_right_column(QWidget* parent) {
  QtPanels& p = *panels_;
  auto* column = new QWidget(parent);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  auto* info = new QWidget(column);
  auto* info_row = new QHBoxLayout(info);
  info_row->setContentsMargins(0, 2, 0, 0);
  const auto labelled = [&](const QString& caption, Ctl control, ControlKind kind, int stretch) {
    auto* label = new QLabel(caption, info);
    info_row->addWidget(label);
    info_row->addWidget(make_control(p, control, kind, info, label), stretch);
  };
  labelled(QStringLiteral("Parameter file"), Ctl::MainParamFileName, ControlKind::TextShow, 3);
  labelled(QStringLiteral("Data file"), Ctl::MainDataFileName, ControlKind::TextShow, 3);
  labelled(QStringLiteral("Vrev (mV)"), Ctl::MainVrev, ControlKind::Display, 1);
  labelled(QStringLiteral("blocked"), Ctl::MainVrevBlocked, ControlKind::Display, 1);
  // A reversal potential is read to the microvolt.
  for (const Ctl vrev : {Ctl::MainVrev, Ctl::MainVrevBlocked}) {
    // Display controls must be NumberFields for this cast. The setting takes effect at the next
    // setValue(): -61.23456 then shows as "-61.235", while value() keeps all its digits.
    static_cast<NumberField*>(p.widget(vrev))->setShownDecimals(3);
  }
  layout->addWidget(info);

  // The direction labels sit beside the current axis: outward at the top, inward below.
  auto* main_row = new QHBoxLayout;
  auto* directions = new QVBoxLayout;
  auto* exit_label = make_control(p, Ctl::MainLabelExit, ControlKind::Label, column);
  auto* enter_label = make_control(p, Ctl::MainLabelEnter, ControlKind::Label, column);
  for (QWidget* label : {exit_label, enter_label}) {
    // Room for the widest wording is reserved from the start, so a shorter text does not shift the
    // graph beside it.
    label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(QStringLiteral("+ENTER")) +
                           4);
  }
  directions->addWidget(exit_label, 0, Qt::AlignTop);
  directions->addStretch(1);
  directions->addWidget(enter_label, 0, Qt::AlignBottom);
  main_row->addLayout(directions);
  main_row->addWidget(main_graph_.widget(), 1);
  layout->addLayout(main_row, 3);

  // With stretch 2 against 3 for the row above, the profile graph gets about two fifths of the
  // shared height.
  layout->addWidget(profile_graph_.widget(), 2);
  auto* ends = new QHBoxLayout;
  ends->setContentsMargins(0, 0, 0, 0);
  ends->addWidget(make_control(p, Ctl::MainProfileLabel0, ControlKind::Label, column));
  ends->addStretch(1);
  ends->addWidget(make_control(p, Ctl::MainProfileLabel1, ControlKind::Label, column));
  layout->addLayout(ends);

  auto* data = new QGroupBox(QStringLiteral("Measured curve and tools"), column);
  auto* data_row = new QHBoxLayout(data);
  data_row->setContentsMargins(6, 2, 6, 4);
  data_row->setSpacing(4);
  data_row->addWidget(button(p, Ctl::MainLoadData, QStringLiteral("Load\u2026"), data));
  data_row->addWidget(button(p, Ctl::MainRefreshData, QStringLiteral("Redraw"), data));
  data_row->addWidget(button(p, Ctl::MainEraseData, QStringLiteral("Erase"), data));
  data_row->addWidget(button(p, Ctl::MainSmoothData, QStringLiteral("Smooth"), data));
  data_row->addWidget(button(p, Ctl::MainParseData, QStringLiteral("Thin"), data));
  data_row->addWidget(button(p, Ctl::MainExportData, QStringLiteral("Export curve\u2026"), data));
  data_row->addWidget(button(p, Ctl::MainLastCurve, QStringLiteral("Previous curve"), data));
  data_row->addStretch(1);
  layout->addWidget(data);
  return column;
}

void MainWindow::build_menus() {
  // Makes an action that goes through run_menu_command() and registers it with the panels under
  // its MenuItem. Actions made without this helper are connected separately.
  const auto add = [this](QMenu* menu, MenuItem item, const QString& text,
                          QKeySequence shortcut = {}) {
    QAction* action = menu->addAction(text);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [this, item] { run_menu_command(item); });
    panels_->add_menu_item(item, action);
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  add(file, MenuItem::OpenParameters, QStringLiteral("&Open parameters\u2026"), QKeySequence::Open);
  recent_menu_ = file->addMenu(QStringLiteral("Recen&t files"));
  // Fills the submenu from the saved settings at once; recent_menu_ has to exist by then.
  rebuild_recent_menu();
  add(file, MenuItem::SaveParameters, QStringLiteral("&Save parameters"), QKeySequence::Save);
  add(file, MenuItem::WriteParameters, QStringLiteral("Save parameters &as\u2026"),
      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  // A whole analysis: the parameters with every list's measured curve, the fits and the view.
  file->addSeparator();
  add(file, MenuItem::OpenSession, QStringLiteral("Open sessio&n\u2026"));
  add(file, MenuItem::SaveSession, QStringLiteral("Save sessio&n as\u2026"));
  // Measured curves come in here: the I-V file import, and readers of recordings beside it.
  file->addSeparator();
  add(file, MenuItem::ImportIv, QStringLiteral("&Import I-V curve\u2026"),
      QKeySequence(Qt::CTRL | Qt::Key_I));
  import_recording_ = file->addAction(QStringLiteral("Import &recording\u2026"));
  import_recording_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
  connect(import_recording_, &QAction::triggered, this, [this] {
    // A recording's curve replaces the measured curve: Undo brings the old one back.
    // The recording's curve is the shown list's, drawn alone under the measured curve's title.
    open_recording_import(
        state_, *ui_, this,
        [this] {
          // The shown list's own curve is brought in first, so the step remembered next holds the
          // curve that the recording will replace.
          bring_list_curve(state_, state_.current_parameter);
          history_.remember_curve(state_);
        },
        [this] {
          kv::show_measured_curve(state_, *ui_);
          // If the import left the curve as it was, the step remembered by the first callback is
          // removed again, and only then is the Undo entry refreshed.
          history_.drop_if_unchanged(state_);
          update_undo_action();
          update_curve_table();
        });
  });
  file->addSeparator();
  add(file, MenuItem::ExportIvCurve, QStringLiteral("&Export I-V curve\u2026"),
      QKeySequence(Qt::CTRL | Qt::Key_E));
  add(file, MenuItem::ChargeSave, QStringLiteral("Save &charge profile\u2026"));
  file->addSeparator();
  const auto add_figure = [this, file](const QString& text, QtGraph& graph, const char* title) {
    QAction* action = file->addAction(text);
    // The graph is a member of the window and the title a string literal, so both outlive the
    // action. The project directory is read at the click and is therefore the current one.
    connect(action, &QAction::triggered, this, [this, &graph, title] {
      save_graph_figure(graph, *popups_, state_.proj_dir.str(), title);
    });
    return action;
  };
  save_main_graph_ = add_figure(QStringLiteral("Save current-voltage graph..."), main_graph_,
                                "Name of current-voltage graph picture (PNG, SVG or PDF)");
  save_profile_graph_ = add_figure(QStringLiteral("Save profile graph..."), profile_graph_,
                                   "Name of profile graph picture (PNG, SVG or PDF)");
  file->addSeparator();
  add(file, MenuItem::Print, QStringLiteral("&Print\u2026"), QKeySequence::Print);
  file->addSeparator();
  add(file, MenuItem::Quit, QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  // This text lasts only until update_undo_action() adds the name of the next step.
  undo_ = edit->addAction(QStringLiteral("&Undo"));
  undo_->setShortcut(QKeySequence::Undo);
  undo_->setStatusTip(QStringLiteral(
      "Takes back the last parameter edit, or the last import, smoothing, thinning or erasure "
      "of the measured curve."));
  connect(undo_, &QAction::triggered, this, [this] { undo_last_step(); });
  redo_ = edit->addAction(QStringLiteral("&Redo"));
  redo_->setShortcuts({QKeySequence::Redo, QKeySequence(Qt::CTRL | Qt::Key_Y)});
  redo_->setStatusTip(QStringLiteral("Brings back the step Undo took back last."));
  connect(redo_, &QAction::triggered, this, [this] { redo_last_step(); });
  edit->addSeparator();
  curve_table_action_ = edit->addAction(QStringLiteral("Data &table\u2026"));
  curve_table_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  curve_table_action_->setStatusTip(QStringLiteral(
      "Shows the measured, simulated and previous curves as columns of numbers to copy."));
  connect(curve_table_action_, &QAction::triggered, this, [this] {
    // The window is created at the first request and reused later; each request fills it with a
    // fresh table.
    if (!curve_table_) curve_table_ = std::make_unique<CurveTableWindow>(this);
    curve_table_->show(kv::curve_table(state_));
  });

  QMenu* model = menuBar()->addMenu(QStringLiteral("&Model"));
  run_ = model->addAction(QStringLiteral("&Run current model"));
  run_->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)});
  connect(run_, &QAction::triggered, this, [this] { run_active_model(); });

  QMenu* fit = menuBar()->addMenu(QStringLiteral("F&it"));
  add(fit, MenuItem::WoodhullFit, QStringLiteral("&Woodhull fit\u2026"));
  add(fit, MenuItem::FitLimits, QStringLiteral("Fit &limits\u2026"));
  fit->addSeparator();
  add(fit, MenuItem::PnpFit, QStringLiteral("&PNP fit"));
  add(fit, MenuItem::BarrierFit, QStringLiteral("&Barrier fit"));

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  // Connected by the constructor together with the Console button, once that button exists.
  console_action_ = help->addAction(QStringLiteral("&Console"));
  console_action_->setShortcut(QKeySequence(Qt::Key_F12));
  user_guide_ = help->addAction(QStringLiteral("&User guide"));
  user_guide_->setShortcut(QKeySequence::HelpContents);
  connect(user_guide_, &QAction::triggered, this, [this] { show_user_guide(); });
  add(help, MenuItem::About, QStringLiteral("&About Kestrevane"));

  // Shortcuts work from every window of the program (a panel window, the console), not only
  // from the main window; a modal question still holds them back.
  for (QAction* action : findChildren<QAction*>()) {
    if (!action->shortcuts().isEmpty()) action->setShortcutContext(Qt::ApplicationShortcut);
  }
}

}  // namespace kv::qt
