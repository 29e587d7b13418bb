// The main window of the desktop program: the main panel with its two graphs, menu bar and
// model area, the panels that open as windows of their own, and the Qt implementations of
// the user-interface interfaces, all wired to the core's entry points.
#pragma once

#include <QMainWindow>
#include <array>
#include <memory>

#include "state/model_state.h"
#include "ui/qt_console.h"
#include "ui/qt_graph.h"
#include "ui/qt_panels.h"
#include "ui/qt_popups.h"

class QAction;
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
  QtPanels& panels() { return *panels_; }
  QtGraph& main_graph() { return main_graph_; }
  QtGraph& profile_graph() { return profile_graph_; }
  QtConsole& console() { return *console_; }
  QStackedWidget* model_area() const { return model_area_; }

  // Runs a menu command; a confirmed Quit ends the event loop.
  void run_menu_command(MenuItem item);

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
  void control_event(Ctl control, int event);

  ModelState& state_;
  QtPanels* panels_;
  QtGraph main_graph_;
  QtGraph profile_graph_;
  std::unique_ptr<QtConsole> console_;
  std::unique_ptr<QtPopups> own_popups_;
  Popups* popups_;
  QtEventPump events_;
  std::unique_ptr<Ui> ui_;
  QStackedWidget* model_area_ = nullptr;
  QAction* save_main_graph_ = nullptr;
  QAction* save_profile_graph_ = nullptr;
  bool quitting_ = false;
};

}  // namespace kv::qt
