// The measured curves of the parameter lists. Each list may hold its own measured curve, taken
// at that list's concentrations. The measured store holds one of them, the curve of
// `measured_list`, which the processing (sort, smooth, thin, erase), the import and the views
// of one curve work on; the other lists' curves are parked here until their list is shown.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "state/capacities.h"
#include "state/curve_stores.h"

namespace kv {

struct ModelState;

struct ListCurvesStore {
  std::int32_t measured_list = 1;  // the list whose curve the measured store holds
  // Element k: list k's curve while it is not in the measured store; null: none parked.
  std::array<std::shared_ptr<const MeasuredStore>, kNumParamLists + 1> parked_curves{};
};

// Whether a measured store holds a curve.
bool holds_curve(const MeasuredStore& store);

// Brings list k's curve into the measured store, parking the one it held under its own list;
// a list without a curve leaves the store empty.
void bring_list_curve(ModelState& state, int k);

// List k's measured curve, wherever it is; null when the list has none.
const MeasuredStore* list_curve(const ModelState& state, int k);

// The lists holding a measured curve, in increasing order.
std::vector<int> lists_with_curves(const ModelState& state);

// Every list's curve removed (a new analysis); the store stays the shown list's.
void drop_parked_curves(ModelState& state);

}  // namespace kv
