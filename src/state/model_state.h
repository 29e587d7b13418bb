// The whole working state of the program: one object, passed explicitly to every operation.
#pragma once

#include <vector>

#include "state/charge_state.h"
#include "state/codes.h"
#include "state/curve_stores.h"
#include "state/fit_state.h"
#include "state/list_curves.h"
#include "state/model_params.h"
#include "state/run_results.h"
#include "state/shell_state.h"

namespace kv {

struct ModelState : SelectionState,
                    GhkParams,
                    WoodhullParams,
                    BarrierParams,
                    PnpSettings,
                    FileNames,
                    SimulatedStore,
                    PreviousStore,
                    MeasuredStore,
                    ChargeState,
                    FitLimits,
                    FitChoices,
                    MinimiserState,
                    WoodhullFitArrays,
                    ShellState,
                    RunResultsStore,
                    ListCurvesStore {};

// The smallest list number in use, or 1 when no list is in use.
int first_used_fitlist(const ModelState& state);

// The lists marked for use, in increasing order.
std::vector<ListInUse> lists_in_use(const ModelState& state);

// num_charge_points of the first list in use, kept within 2..500.
int charge_point_count(const ModelState& state);

}  // namespace kv
