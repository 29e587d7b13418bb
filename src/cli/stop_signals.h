// Ending a long run or fit of the command line on SIGINT, SIGTERM or SIGHUP: the signal asks
// the computation's RunControl to stop, the command keeps nothing it had not finished writing,
// and exits with 128 + the signal number (130 for SIGINT, 143 for SIGTERM).
#pragma once

#include "state/run_control.h"

namespace kv::cli {

// While it lives, the three signals ask `control` to stop (a second signal of the same kind
// ends the program at once, as without this guard). Earlier handlers come back at its end.
class StopOnSignals {
 public:
  explicit StopOnSignals(RunControl& control);
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  // The signal that asked to stop; 0 when none came.
  int received() const;
  // 128 + received().
  int exit_status() const { return 128 + received(); }
};

}  // namespace kv::cli
