// Lets a long computation (a solver run, a fit) be watched and stopped from another thread:
// the computation reports its progress and polls stop_requested(); the window asks it to stop.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace kv {

// What `done` and `total` count: the voltages of a solver run, or the evaluations of a fit
// against its cap.
enum class ProgressUnit { Voltages, Evaluations };

struct RunProgress {
  int list = 0;   // parameter list being computed (1-based), 0 when lists do not apply
  int lists = 0;  // lists in this run
  int done = 0;   // voltages (or evaluations) done in the current list
  int total = 0;  // voltages (or evaluations) of the current list, 0 when unknown
  ProgressUnit unit = ProgressUnit::Voltages;
};

class RunControl {
 public:
  RunControl() = default;
  explicit RunControl(std::function<void(const RunProgress&)> on_progress)
      : on_progress_(std::move(on_progress)) {}
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;

  void request_stop() { stop_.store(true, std::memory_order_relaxed); }
  bool stop_requested() const { return stop_.load(std::memory_order_relaxed); }
  // Called from the computing thread; the receiver must hand it over to its own thread.
  void report(const RunProgress& progress) const {
    if (on_progress_) on_progress_(progress);
  }

 private:
  std::atomic<bool> stop_{false};
  std::function<void(const RunProgress&)> on_progress_;
};

}  // namespace kv
