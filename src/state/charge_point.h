// One point of the pore-wall charge profile, as the program keeps it and the PNP solver reads it.
#pragma once

#include "state/capacities.h"

namespace kv {

struct ChargePoint {
  double position = 0.0;  // fraction of the pore, 0 extracellular, 1 intracellular
  double charge = 0.0;    // elementary charges
};

}  // namespace kv
