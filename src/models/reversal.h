// Reversal potential: the voltage at which a simulated current first changes sign, found by
// linear interpolation between the two points around the change.
#pragma once

#include <optional>

#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Zero crossing of y over x[0..n-1] (mV). Nothing when the curve has fewer than two points,
// never changes sign, or changes sign between two points of equal voltage.
std::optional<double> zero_crossing(const double* x, const double* y, int n);

// Finds the reversal potential of `current` over n points, marks it on the main graph and
// shows it in the reversal-potential field; in the Woodhull model does the same for
// `blocked_current` in the second field, which the other models hide. A curve without a
// crossing leaves its field as it was and marks nothing.
std::optional<double> GetVReversal(const ModelState& state, Ui& ui, int n);

}  // namespace kv
