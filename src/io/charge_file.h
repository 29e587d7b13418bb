// The charge-profile file: one line of position (fraction of the pore) and charge (e-) for
// each point of the pore-wall profile, the file the PNP solver reads.
#pragma once

#include <string>

#include "state/model_state.h"

namespace kv {

// Writes the first charge_point_count(state) points; a file that cannot be created is
// skipped silently.
void save_charge_file(const ModelState& state, const std::string& name);

}  // namespace kv
