// Long computations (solver runs, fits) run away from the window's thread: the work runs with a
// run control that reports progress and asks it to stop; what the work found is then shown on
// the window's thread. The desktop program runs the work on a worker thread and keeps the
// window alive meanwhile; tests and the command line run it at once.
#pragma once

#include <functional>
#include <string>

#include "state/run_control.h"

namespace kv {

class BackgroundTasks {
 public:
  virtual ~BackgroundTasks() = default;
  // Runs `work` (which must not touch the user interface) and afterwards `finish` on the
  // window's thread, told whether a stop was asked. `title` names the task in the progress
  // display, e.g. "PNP run". One task at a time: while one runs, the commands that could
  // start another are dimmed.
  virtual void start(std::string title, std::function<void(const RunControl&)> work,
                     std::function<void(bool stopped)> finish) = 0;
};

// Runs the work and then the finish at once on the caller's thread. `before_work` lets a test
// act on the run control (e.g. ask for a stop) before the work starts.
class SynchronousTasks final : public BackgroundTasks {
 public:
  void start(std::string /*title*/, std::function<void(const RunControl&)> work,
             std::function<void(bool stopped)> finish) override {
    RunControl control;
    if (before_work) before_work(control);
    work(control);
    finish(control.stop_requested());
  }
  std::function<void(RunControl&)> before_work;
};

}  // namespace kv
