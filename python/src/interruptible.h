// A long computation run without the interpreter lock, stoppable by Ctrl+C: it runs on a thread
// of its own with a RunControl, while the calling thread waits and lets Python check for
// signals; a KeyboardInterrupt asks the computation to stop, waits for it to end and is raised.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <future>

#include "state/run_control.h"

namespace kv::py {

template <class Work>
auto run_interruptible(Work&& work) -> decltype(work(std::declval<const RunControl&>())) {
  RunControl control;
  auto task = std::async(std::launch::async, [&work, &control] { return work(control); });
  bool interrupted = false;
  {
    pybind11::gil_scoped_release release;
    while (task.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      pybind11::gil_scoped_acquire acquire;
      if (PyErr_CheckSignals() != 0) {
        interrupted = true;
        control.request_stop();
        break;
      }
    }
    task.wait();
  }
  if (interrupted) throw pybind11::error_already_set();
  return task.get();
}

}  // namespace kv::py
