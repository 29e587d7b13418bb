// The undo history of the measured curve: the curve as it was before each smoothing, thinning
// (both sort it first) and erasure, newest last.
#pragma once

#include <cstddef>
#include <deque>

#include "state/curve_stores.h"

namespace kv::qt {

class MeasuredHistory {
 public:
  static constexpr std::size_t kDepth = 20;  // steps kept; older ones are dropped

  // Keeps the curve as it is before a step.
  void remember(const MeasuredStore& before);
  // Drops the step just remembered when it left the curve as it was (a cancelled thinning).
  void drop_if_unchanged(const MeasuredStore& after);

  bool can_undo() const { return !steps_.empty(); }
  // Puts the curve before the last step into `store` and forgets that step; false when there
  // is nothing to undo.
  bool undo(MeasuredStore& store);

 private:
  std::deque<MeasuredStore> steps_;
};

// Whether two measured curves hold the same points, kind and file name.
bool same_measured_curve(const MeasuredStore& a, const MeasuredStore& b);

}  // namespace kv::qt
