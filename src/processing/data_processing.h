// Sorting, window smoothing and thinning of the measured curve, and the window smoothing of
// the pore-wall charge profile.
#pragma once

#include <span>

#include "state/model_state.h"

namespace kv {

// Shell's method over n points by ascending voltage, the two other columns moving along.
void shellsort3(float* voltage, float* column2, float* column3, int n);

// The same sort applied to the measured store, moving every column with its voltage (fluxes and
// blocker concentrations included, so no column loses its alignment with the voltages).
void sort_measured_points(ModelState& state);

// Weighted (2^-distance) window smoothing of data_current and data_blocked_current.
void gaussian_smooth_data(ModelState& state, int width);

// Window smoothing of the first n charges of the profile: running mean or 2^-distance weights.
void smooth_curve(ModelState& state, int width, int n);
void gaussian_smooth_curve(ModelState& state, int width, int n);
// The same smoothing of charges held apart from the state (at most kMaxChargePoints of them).
void smooth_charge_values(std::span<double> charges, int width, bool is_weighted);

// Replicates: the points at one voltage (within kSameVoltage_mV of the first of them, after
// sorting) and, for MULTWOOD curves, at one pair of blocker concentrations, replaced by one point
// with the mean of every value, the standard deviation of the mean currents (the sample SD over
// the square root of the count: data_current_sd, data_blocked_current_sd; 0 where a voltage has a
// single point) and the count (data_replicates). RAWDATASD and RAWDATACOUNT become 1 when any
// voltage has replicates.
inline constexpr float kSameVoltage_mV = 0.05f;
struct ReplicateAverage {
  int points_before = 0, points_after = 0;
  int single_points = 0;  // voltages measured once: no SD there
};
ReplicateAverage average_replicates(ModelState& state);
// Keeps the points 0, interval, 2 interval, ... (every column); an interval below 1 keeps all.
void thin_measured_points(ModelState& state, int interval);

// The smoothing width made odd, as the smoothing-width field keeps it.
int odd_smoothing_width(int width);

}  // namespace kv
