// What the window shows while a solver run or a fit goes on in the background: a busy cursor, the
// run's progress and elapsed time in the status bar, a Stop button there (Esc does the same), and
// the commands that would conflict with the run dimmed until it ends.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <string>
#include <utility>
#include <vector>

#include "state/run_control.h"

class QAction;
class QLabel;
class QPushButton;
class QStatusBar;
class QTimer;
class QWidget;

namespace kv::qt {

class QtPanels;
class QtBackgroundTasks;

class RunStatus final : public QObject {
 public:
  // extra_actions: window actions to dim besides the conflicting controls and menu items.
  RunStatus(QWidget* window, QStatusBar* status_bar, QtPanels& panels, QtBackgroundTasks& tasks,
            std::vector<QAction*> extra_actions);

  void set_busy(bool busy);
  void show_progress(const std::string& title, const RunProgress& progress);

  QPushButton* stop_button() const { return stop_; }
  QLabel* progress_label() const { return label_; }
  // The progress text as it stands, e.g. "PNP run: list 1 of 2, 201 voltages, 3 s" or
  // "Woodhull fit, 812 of 2300 evaluations, 1 s".
  QString progress_text() const;

 private:
  void refresh();

  QWidget* window_;
  QtPanels& panels_;
  QtBackgroundTasks& tasks_;
  std::vector<QAction*> extra_actions_;
  QLabel* label_;
  QPushButton* stop_;
  QTimer* clock_;
  QElapsedTimer elapsed_;
  std::string title_;
  RunProgress progress_;
  // What was enabled before the run dimmed it, put back when the run ends.
  std::vector<std::pair<QPointer<QWidget>, bool>> dimmed_widgets_;
  std::vector<std::pair<QPointer<QAction>, bool>> dimmed_actions_;
};

}  // namespace kv::qt
