// The run of the two-ion barrier model: each parameter list in use computed in process with
// its own ramp and baths, returning every list's curves as values.
#pragma once

#include <vector>

#include "runs/run_request.h"
#include "state/messages.h"
#include "state/run_control.h"
#include "state/run_results.h"

namespace kv {

struct BarrierRunResult {
  Messages messages;
  bool is_stopped = false;  // stopped on request: no curve is given
  // Every list in use, in order: voltage (mV), net current of one channel (pA), the two ions'
  // fluxes of one channel (million ions/s; 0 for an ion of valence 0) and the reversal voltage.
  // Empty when the run gave no result (see messages).
  std::vector<ListRunCurves> lists;
};

// Polls `control` between voltages; progress: list i of the lists in use, voltages done.
BarrierRunResult run_barrier(const BarrierRequest& request, const RunControl& control);

}  // namespace kv
