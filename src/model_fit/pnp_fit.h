// The PNP fit: the pore's charge description (step_baseline, the start, end and height of the
// two charge steps) and pore_radius fitted within fitlimits_pnp to measured currents, the charge
// profile rebuilt (grid, steps, smoothing) at every evaluation, each curve computed with its own
// list's baths with the in-process PNP solver, warm-started from the previous evaluation.
#pragma once

#include <optional>
#include <vector>

#include "model_fit/model_fit.h"
#include "pnp_model/pore_model.h"
#include "state/model_state.h"
#include "state/run_control.h"

namespace kv {

// The solver inputs of list `list` as a PNP run would write them into its run file, with the
// charge profile of `state` (which the caller has computed), but not rounded to the run file's
// seven digits: a fit's finite differences must see every change of a value.
pnp::PnpInputs pnp_inputs_for_list(const ModelState& state, int list);

// Current (pA) of the PNP model of `state` with list `list` at the given voltages, the charge
// profile rebuilt from the step description first. Nothing where a voltage has no solution.
std::optional<std::vector<double>> pnp_model_current(const ModelState& state, int list,
                                                     const std::vector<double>& voltage_mV);

ModelFitRun fit_pnp(const ModelState& state, const std::vector<FitPair>& pairs,
                    const ModelFitSettings& settings, const RunControl* control);

}  // namespace kv
