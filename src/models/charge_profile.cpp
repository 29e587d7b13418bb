/*
 * Evaluates two rectangular charge steps over a set of positions along the pore and smooths the
 * result. The functions that work on the state and the one that works without it both go through
 * step_charges, so equal inputs give equal profiles. compute_charge_profile uses the positions
 * already stored in the state, so redistribute_charge_x has to run first whenever the number of
 * points has changed.
 */
#include "models/charge_profile.h"

#include <algorithm>

#include "processing/data_processing.h"

namespace kv {

StepDescription step_description(const ChargeState& s) {
  return {s.step_baseline, s.step_startx1, s.step_endx1,  s.step_height1,
          s.step_startx2,  s.step_endx2,   s.step_height2};
}

ChargeSmoothing charge_smoothing(const ModelState& s) {
  // The smoothed count comes from list 1 whichever list is current.
  return {s.smooth_type, s.numsmoothpts, s.list(1).num_charge_points};
}

std::vector<double> even_charge_positions(int count) {
  std::vector<double> positions(static_cast<std::size_t>(std::max(count, 0)));
  // Five points give a spacing of 0.25 and positions 0, 0.25, 0.5, 0.75 and 1. A count of zero or
  // less returns an empty vector, as the loop never runs.
  const double spacing = 1.0 / (count - 1);
  for (int i = 0; i < count; ++i) positions[static_cast<std::size_t>(i)] = i * spacing;
  return positions;
}

std::vector<double> step_charges(const StepDescription& steps, std::span<const double> positions,
                                 const ChargeSmoothing& smoothing) {
  std::vector<double> charges(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const double p = positions[i];
    double charge = steps.baseline;
    // The two tests are independent, so overlapping steps add up: baseline 1 with heights 2 and 3
    // gives 6 where both cover the point.
    if (steps.startx1 <= p && p <= steps.endx1) charge += steps.height1;
    if (steps.startx2 <= p && p <= steps.endx2) charge += steps.height2;
    charges[i] = charge;
  }
  // The smoothing never reaches points past the profile just built: in the state those hold
  // charges of an older profile that would leak into its end.
  const auto smoothed = static_cast<std::size_t>(
      std::clamp(smoothing.smoothed_count, 0, static_cast<int>(charges.size())));
  // Works in place through a view of the leading points; charges beyond the view keep their
  // unsmoothed values.
  smooth_charge_values(std::span(charges).first(smoothed), smoothing.numsmoothpts,
                       smoothing.smooth_type != 0);
  return charges;
}

std::vector<ChargePoint> charge_profile_from_steps(const StepDescription& steps, int count,
                                                   const ChargeSmoothing& smoothing) {
  const std::vector<double> positions = even_charge_positions(count);
  const std::vector<double> charges = step_charges(steps, positions, smoothing);
  std::vector<ChargePoint> profile(positions.size());
  for (std::size_t i = 0; i < profile.size(); ++i) profile[i] = {positions[i], charges[i]};
  return profile;
}

void redistribute_charge_x(ModelState& s) {
  const std::vector<double> positions = even_charge_positions(charge_point_count(s));
  for (std::size_t i = 0; i < positions.size(); ++i) s.chargepoints[i].position = positions[i];
}

void compute_charge_profile(ModelState& s) {
  const auto n = static_cast<std::size_t>(charge_point_count(s));
  std::vector<double> positions(n);
  for (std::size_t i = 0; i < n; ++i) positions[i] = s.chargepoints[i].position;
  const std::vector<double> charges =
      step_charges(step_description(s), positions, charge_smoothing(s));
  for (std::size_t i = 0; i < n; ++i) s.chargepoints[i].charge = charges[i];
}

}  // namespace kv
