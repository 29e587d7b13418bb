// The run of the Woodhull block model: the unblocked curve of the permeant ion from the barrier
// model in process, then the block applied at every voltage.
#pragma once

#include <optional>
#include <vector>

#include "runs/run_request.h"
#include "state/messages.h"
#include "state/run_control.h"

namespace kv {

struct WoodhullCurves {
  std::vector<double> voltage_mV;
  std::vector<double> unblocked_pA;        // one channel
  std::vector<double> blocked_current_pA;  // macroscopic, number of channels applied
  std::vector<double> binding_energy_kcal;  // free energy of binding; block from one side only
  bool has_binding_energy = false;          // false for a permeant blocker
  std::optional<double> vrev_mV;  // reversal potential of the unblocked macroscopic current
};

struct WoodhullRunResult {
  Messages messages;
  bool is_stopped = false;
  std::optional<WoodhullCurves> curves;  // nothing when the run gave no result
};

// The unblocked current of the single-ion profile on list 1's ramp at the request's
// temperature, times the number of channels, blocked at each voltage; for block from one side
// the binding free energy too.
WoodhullRunResult run_woodhull(const WoodhullRequest& request, const RunControl& control);

}  // namespace kv
