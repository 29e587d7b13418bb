// A run's curve put into the simulated-curve store, the previous curve kept first: the store
// that the current and flux graphs of the barrier, Woodhull and PNP runs draw from.
#pragma once

#include <cstdint>
#include <vector>

#include "state/model_state.h"

namespace kv {

// Points of a run's columns, up to the store's capacity: x and up to two value columns.
struct ResultPoints {
  SimArray x{};
  SimArray value1{};
  SimArray value2{};
  int n = 0;
};

// Up to a store's capacity of points of a run's columns (value2 may be left out).
ResultPoints result_points(const std::vector<double>& x, const std::vector<double>& value1,
                           const std::vector<double>* value2 = nullptr);

// Replace the simulated curve with a run's points, keeping the previous curve first (current or
// flux form): x with value1 times `scale` as the current of curve type `type`, or x with value1
// and value2 as the fluxes of two ions. Each sets num_simulated_pts and DATATYPE and returns the
// number of points, for the caller's own model count.
int store_current_results(ModelState& state, const ResultPoints& results, double scale,
                          std::uint8_t type);
int store_flux_results(ModelState& state, const ResultPoints& results);

}  // namespace kv
