// The barrier fit: the energy profile of the two-ion 2-barrier 1-site model (barrier_ga1..3,
// barrier_gb1..3, barrier_dd2..4) fitted within fitlimits_barrier to measured currents, each
// curve computed with its own list's concentrations and the model's valences and channel
// count, with the in-process barrier model. The positions stay ascending.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "model_fit/model_fit.h"
#include "state/model_state.h"
#include "state/run_control.h"

namespace kv {

// Net current (pA, all channels) of the barrier model of `state` with the concentrations of
// list `list`, at the given voltages. Nothing where the model has no finite result.
std::optional<std::vector<double>> barrier_model_current(const ModelState& state, int list,
                                                         const std::vector<double>& voltage_mV);

// Derivatives of that current with respect to the nine fit variables in table order (pA per kT,
// or per unit of electrical distance), one row per voltage, from dual numbers. Nothing where the
// model has no finite result.
std::optional<std::vector<std::array<double, 9>>> barrier_model_current_derivatives(
    const ModelState& state, int list, const std::vector<double>& voltage_mV);

// Held variables keep the state's values; free ones start from them (first start) and from
// points spread inside their limits. `control` may be null.
ModelFitRun fit_barrier(const ModelState& state, const std::vector<FitPair>& pairs,
                        const ModelFitSettings& settings, const RunControl* control);

}  // namespace kv
