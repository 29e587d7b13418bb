// The parts of the report of `run --json` built from a run's values: the simulated curve the
// state holds, and each list's curves.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "state/model_state.h"
#include "state/run_results.h"

namespace kv {

// A number, or null when there is none or it is not finite.
nlohmann::json optional_number(std::optional<double> value);

// The state's simulated curve by its data type: voltages (mV) with the current (pA), the
// current with and without block, or the fluxes (million ions/s).
nlohmann::json curve_json(const ModelState& state);

// Each list's current-voltage curve as drawn: the current of one channel times `channels`.
nlohmann::json lists_current_json(const std::vector<ListRunCurves>& lists, double channels);

// Each PNP list's own results: its current-voltage curve, or its profiles along the pore.
nlohmann::json pnp_lists_json(const std::vector<ListRunCurves>& lists, bool iv_mode);

}  // namespace kv
