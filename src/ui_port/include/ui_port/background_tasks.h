// Long computations (solver runs, fits) run away from the window's thread: the work runs with a
// run control that reports progress and asks it to stop; what the work found is then shown on
// the window's thread. The desktop program runs the work on a worker thread and keeps the
// window alive meanwhile; tests and the command line run it at once.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "state/run_control.h"

namespace kv {

class BackgroundTasks {
 public:
  virtual ~BackgroundTasks() = default;
  // Runs `work` (which must not touch the user interface) and afterwards `finish` on the
  // window's thread, told whether a stop was asked. `title` names the task in the progress
  // display, e.g. "PNP run"; `show_progress` (may be empty) gets the work's progress reports on
  // the window's thread. One task at a time: while one runs, the commands that could start
  // another are dimmed, and a second start is refused without calling its finish.
  virtual void start(std::string title, std::function<void(const RunControl&)> work,
                     std::function<void(bool stopped)> finish,
                     std::function<void(const RunProgress&)> show_progress) = 0;
  virtual bool is_busy() const = 0;
  // Asks the running task to stop; it ends as soon as its work sees the request.
  virtual void stop() = 0;
};

// Runs the work and then the finish at once on the caller's thread. `before_work` lets a test
// act on the run control (e.g. ask for a stop) before the work starts.
class SynchronousTasks final : public BackgroundTasks {
 public:
  void start(std::string /*title*/, std::function<void(const RunControl&)> work,
             std::function<void(bool stopped)> finish,
             std::function<void(const RunProgress&)> show_progress) override {
    RunControl control(std::move(show_progress));
    if (before_work) before_work(control);
    work(control);
    finish(control.stop_requested());
  }
  bool is_busy() const override { return false; }
  void stop() override {}
  std::function<void(RunControl&)> before_work;
};

}  // namespace kv
