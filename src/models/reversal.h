// Reversal potential: the voltage at which a simulated current first changes sign, found by
// linear interpolation between the two points around the change.
#pragma once

#include <optional>

#include "state/model_state.h"

namespace kv {

// Zero crossing of y over x[0..n-1] (mV). Nothing when the curve has fewer than two points,
// never changes sign, or changes sign between two points of equal voltage.
std::optional<double> zero_crossing(const double* x, const double* y, int n);

struct ReversalPotentials {
  std::optional<double> current_mV;  // of `current`
  // Of `blocked_current`, in the Woodhull model only (the other models have no blocked curve).
  std::optional<double> blocked_mV;
  bool has_blocked_curve = false;  // the Woodhull model is active
};

// The reversal potentials of the simulated curve over its first n points (clamped to the
// store): nothing for a curve without a crossing.
ReversalPotentials GetVReversal(const ModelState& state, int n);

}  // namespace kv
