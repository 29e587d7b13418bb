// The pore-wall charge profile: a uniform baseline plus rectangular step charges, sampled on an
// even grid along the pore and smoothed.
#pragma once

#include "state/model_state.h"

namespace kv {

// Positions i/(N-1), i = 0..N-1, N = charge_point_count(state).
void redistribute_charge_x(ModelState& state);

// The charges from the step description and the smoothing settings, without reading a panel.
void compute_charge_profile(ModelState& state);

}  // namespace kv
