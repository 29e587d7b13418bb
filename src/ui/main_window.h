// The main window of the desktop program: the main panel with its two graphs, menu bar and
// model area, the panels that open as windows of their own, and the Qt implementations of
// the user-interface interfaces, all wired to the core's entry points.
#pragma once

#include <QMainWindow>
#include <array>
#include <memory>

#include "state/model_state.h"
#include "ui/curve_table_window.h"
#include "ui/qt_background_tasks.h"
#include "ui/qt_clipboard.h"
#include "ui/qt_console.h"
#include "ui/qt_graph.h"
#include "ui/qt_panels.h"
#include "ui/qt_popups.h"
#include "ui/run_status.h"
#include "ui/undo_history.h"

class QAction;
class QMenu;
class QPushButton;
class QStackedWidget;

namespace kv::qt {

class PanelWindow;

class MainWindow final : public QMainWindow {
 public:
  // popups: what the core's popups go to; nullptr shows Qt dialogs (tests pass a script).
  explicit MainWindow(ModelState& state, Popups* popups = nullptr, bool echo_console = true);
  ~MainWindow() override;

  // The working directory becomes the project directory; then the core's start-up fills
  // the panels, puts the active model's panel in front and builds the main panel for it.
  void start_up();

  Ui& ui() { return *ui_; }
  ModelState& state() { return state_; }
  QtPanels& panels() { return *panels_; }
  QtGraph& main_graph() { return main_graph_; }
  QtGraph& profile_graph() { return profile_graph_; }
  QtConsole& console() { return *console_; }
  QStackedWidget* model_area() const { return model_area_; }
  // Solver runs go here and run on a worker thread; the run status shows them.
  QtBackgroundTasks& background_tasks() { return *tasks_; }
  RunStatus& run_status() { return *run_status_; }

  // Runs a menu command; a confirmed Quit ends the event loop. Quit and Open offer to save
  // parameters changed since they were last read or written.
  void run_menu_command(MenuItem item);

  // From now on SIGINT, SIGTERM and SIGHUP reach handle_stop_signal through the event loop.
  void stop_on_signals();
  // SIGINT during a run or fit stops it, as the Stop button does. SIGINT when idle, SIGTERM
  // and SIGHUP end the program with status 128 + the signal's number: a run or fit going on
  // is stopped and waited for, nothing is asked and nothing is written (parameter edits not
  // saved stay unsaved, files stay as they were).
  void handle_stop_signal(int signal_number);

  // Whether parameter fields were changed since the parameters were last read or written.
  bool has_unsaved_parameters() const { return unsaved_parameters_; }

  // Edit > Undo: takes back the last parameter edit or measured-curve step (smoothing,
  // thinning, erasure, import), newest first.
  QAction* undo_action() const { return undo_; }
  QAction* redo_action() const { return redo_; }
  // Edit > Data table: the curves held as columns of numbers, to read and copy.
  QAction* curve_table_action() const { return curve_table_action_; }
  CurveTableWindow* curve_table() const { return curve_table_.get(); }
  // Model > Run: presses the run button of the active model.
  QAction* run_action() const { return run_; }
  QAction* user_guide_action() const { return user_guide_; }
  QAction* import_recording_action() const { return import_recording_; }
  QMenu* recent_files_menu() const { return recent_menu_; }
  // The user guide window (created when first shown).
  QWidget* user_guide_window() const { return user_guide_window_; }

  // The parameter files opened or saved most recently, newest first.
  QStringList recent_files() const;

  // File menu commands of the desktop program alone: save the current-voltage graph or the
  // profile graph as a PNG, SVG or PDF picture.
  QAction* save_main_graph_action() const { return save_main_graph_; }
  QAction* save_profile_graph_action() const { return save_profile_graph_; }

 protected:
  // Closing the window asks the same confirmation as the Quit command.
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* build_main_panel();
  QWidget* build_left_column(QWidget* parent);
  QWidget* build_right_column(QWidget* parent);
  void build_menus();
  void set_help_tooltips();
  void control_event(Ctl control, int event);
  void run_active_model();
  void undo_last_step();
  void redo_last_step();
  // Puts a step of the history back into effect and returns its reverse.
  UndoHistory::Step apply_step(UndoHistory::Step step, bool is_undo);
  UndoHistory::WholeState whole_state(std::string what) const;
  void update_undo_action();
  // Ctrl+Z and Ctrl+Shift+Z reach the history while a field has the focus but no edit of its
  // own under way.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Shows the curves held now in the data table, when it is open.
  void update_curve_table();
  // After parameters were read from or written to a file.
  void parameters_read();
  void parameters_saved();
  void show_user_guide();
  bool offer_to_save(const char* before_what);
  void open_recent(const QString& path);
  void remember_recent(const QString& path);
  void rebuild_recent_menu();
  void set_unsaved(bool unsaved);
  void show_console();
  void show_cursor(double x, double y, const QString& x_name, const QString& y_name);

  ModelState& state_;
  QtPanels* panels_;
  QtGraph main_graph_;
  QtGraph profile_graph_;
  std::unique_ptr<QtGraph> fit_residuals_;        // residual plot of the Woodhull fit panel
  std::unique_ptr<QtGraph> model_fit_residuals_;  // residual plot of the barrier and PNP fit
  std::unique_ptr<QtConsole> console_;
  std::unique_ptr<QtPopups> own_popups_;
  Popups* popups_;
  QtEventPump events_;
  QtClipboard clipboard_;
  QtBackgroundTasks* tasks_ = nullptr;
  RunStatus* run_status_ = nullptr;
  std::unique_ptr<Ui> ui_;
  QStackedWidget* model_area_ = nullptr;
  QAction* save_main_graph_ = nullptr;
  QAction* save_profile_graph_ = nullptr;
  QAction* undo_ = nullptr;
  QAction* redo_ = nullptr;
  QAction* curve_table_action_ = nullptr;
  std::unique_ptr<CurveTableWindow> curve_table_;
  QAction* run_ = nullptr;
  QAction* user_guide_ = nullptr;
  QAction* import_recording_ = nullptr;
  QAction* console_action_ = nullptr;
  QPushButton* console_button_ = nullptr;  // bold while it holds lines not yet seen
  QMenu* recent_menu_ = nullptr;
  QWidget* user_guide_window_ = nullptr;
  UndoHistory history_;
  bool unsaved_parameters_ = false;
  bool quitting_ = false;
};

}  // namespace kv::qt
