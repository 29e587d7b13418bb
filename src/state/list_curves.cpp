/*
 * Swaps measured curves between the one working store and a parking slot per list, and finds a
 * list's curve in either place. After a swap the shown list's own slot is null, so its curve
 * exists only in the store.
 */
#include "state/list_curves.h"

#include "state/model_state.h"

namespace kv {

bool holds_curve(const MeasuredStore& store) {
  return store.RAWDATAIV != 0 && store.num_data_points > 0;
}

void bring_list_curve(ModelState& s, int k) {
  if (k < 1 || k > kNumParamLists || k == s.measured_list) return;
  MeasuredStore& store = s;
  auto& parked = s.parked_curves;
  const auto from = static_cast<std::size_t>(s.measured_list);
  const auto to = static_cast<std::size_t>(k);
  // Parking must come before the store is overwritten, or the shown curve would be lost.
  parked[from] = holds_curve(store) ? std::make_shared<const MeasuredStore>(store) : nullptr;
  if (parked[to]) {
    store = *parked[to];
  } else {
    store = MeasuredStore{};
  }
  parked[to] = nullptr;
  s.measured_list = k;
}

// For the shown list the pointer leads into the state itself, so its contents change with the next
// bring_list_curve.
const MeasuredStore* list_curve(const ModelState& s, int k) {
  if (k < 1 || k > kNumParamLists) return nullptr;
  if (k == s.measured_list) {
    const MeasuredStore& store = s;
    return holds_curve(store) ? &store : nullptr;
  }
  return s.parked_curves[static_cast<std::size_t>(k)].get();
}

std::vector<int> lists_with_curves(const ModelState& s) {
  std::vector<int> lists;
  for (int k = 1; k <= kNumParamLists; ++k) {
    if (list_curve(s, k) != nullptr) lists.push_back(k);
  }
  return lists;
}

void drop_parked_curves(ModelState& s) {
  for (auto& curve : s.parked_curves) curve = nullptr;
}

}  // namespace kv
