// The pore-wall charge profile and the step charges that describe it.
#pragma once

#include <array>

#include "state/capacities.h"
#include "state/charge_point.h"

namespace kv {

// The step description of the wall charge: a baseline and up to three steps, each from a start
// to an end position (fractions of the pore length) with a height (e-).
struct StepCharges {
  double step_baseline = 0.0;  // e-
  double step_startx1 = 0.0, step_endx1 = 0.0, step_height1 = 0.0;
  double step_startx2 = 0.0, step_endx2 = 0.0, step_height2 = 0.0;
  double step_startx3 = 0.0, step_endx3 = 0.0, step_height3 = 0.0;
};

struct ChargeState : StepCharges {
  std::array<ChargePoint, kMaxChargePoints> chargepoints{};
};

}  // namespace kv
