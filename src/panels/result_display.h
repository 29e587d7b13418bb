// Shows results the core computed on the window: the reversal potentials on the main panel and
// graph.
#pragma once

#include <optional>
#include <string_view>

#include "models/reversal.h"
#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Marks the reversal potential of the simulated current on the main graph and shows it in the
// reversal-potential field; in the Woodhull model does the same for the blocked current in the
// second field, which the other models hide. A curve without a crossing leaves its field as it
// was and marks nothing. Returns the reversal potential of the current (mV).
std::optional<double> show_reversal_potentials(const ReversalPotentials& found, Ui& ui);
// The same for the first n points of the simulated curve.
std::optional<double> show_reversal_potentials(const ModelState& state, Ui& ui, int n);

}  // namespace kv
