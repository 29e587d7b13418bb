// The pore-wall charge profile: a uniform baseline plus rectangular step charges, sampled on an
// even grid along the pore and smoothed.
#pragma once

#include <span>
#include <vector>

#include "state/model_state.h"

namespace kv {

// The two step charges on a baseline that make up the profile (the third step of the state
// takes no part in it).
struct StepDescription {
  double baseline = 0.0;                             // e
  double startx1 = 0.0, endx1 = 0.0, height1 = 0.0;  // fraction, fraction, e
  double startx2 = 0.0, endx2 = 0.0, height2 = 0.0;
};

StepDescription step_description(const ChargeState& state);

// How the profile is smoothed: the settings of the state and the count of list 1, which the
// smoothing covers.
struct ChargeSmoothing {
  int smooth_type = 1;  // 0 running mean, otherwise 2^-distance weights
  int numsmoothpts = 7;
  int smoothed_count = 0;  // the first this many points (kept within the profile)
};

ChargeSmoothing charge_smoothing(const ModelState& state);

// Positions i/(N-1), i = 0..N-1, as i * (1/(N-1)).
std::vector<double> even_charge_positions(int count);

// Charges at `positions` from the steps (both ends of a step included, a start beyond its end
// covering nothing), smoothed.
std::vector<double> step_charges(const StepDescription& steps, std::span<const double> positions,
                                 const ChargeSmoothing& smoothing);

// The profile on the even grid of `count` points: what redistribute_charge_x followed by
// compute_charge_profile leaves in the state, computed without one.
std::vector<ChargePoint> charge_profile_from_steps(const StepDescription& steps, int count,
                                                   const ChargeSmoothing& smoothing);

// Positions i/(N-1), i = 0..N-1, N = charge_point_count(state).
void redistribute_charge_x(ModelState& state);

// The charges from the step description and the smoothing settings, without reading a panel.
void compute_charge_profile(ModelState& state);

}  // namespace kv
