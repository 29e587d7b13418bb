// The charge-profile file: one line of position (fraction of the pore) and charge (e-) for
// each point of the pore-wall profile, the file the PNP solver reads.
#pragma once

#include <string>

#include "state/model_state.h"

namespace kv {

// The pore-wall profile the PNP solver reads, rewritten whenever the profile changes.
inline constexpr const char* kPoreProfileFile = "pore-pnp.prf";

// Writes the first charge_point_count(state) points, replacing an old file only by a complete
// new one. Returns false, with a message naming the file and the reason in `error`, on failure.
bool save_charge_file(const ModelState& state, const std::string& name,
                      std::string* error = nullptr);

}  // namespace kv
