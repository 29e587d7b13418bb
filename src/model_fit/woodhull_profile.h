// Profile-likelihood intervals of the Woodhull fit: its model, with the same fit points and
// weights the simplex minimised, as a bounded least-squares problem over the block mode's free
// parameters, so that each parameter is profiled as in the barrier and PNP fits (stepped, the
// others refitted, bounded by the F test on the sum of squares).
#pragma once

#include <optional>
#include <vector>

#include "fit/fit_report.h"
#include "state/model_state.h"
#include "state/run_control.h"

namespace kv {

// `state` holds the fit points and the best start's tables, the best vertex in column k;
// `weights` are 1/sigma of each fit point. Replaces the report's linear intervals where the
// profiles end within cost_factor times the fit's evaluations.
// Held parameters (not free in the report) stay at their values in column k. Returns the values
// of every parameter of the block mode (table rows 1..nvar) at a point below the best that
// profiling met, if any.
std::optional<std::vector<double>> add_woodhull_profiles(const ModelState& state, int k,
                                                         const std::vector<double>& weights,
                                                         FitReport& report, int cost_factor,
                                                         const RunControl* control);

}  // namespace kv
