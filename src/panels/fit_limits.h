// The fit-limits panel's exchange with the model state: the six Woodhull limit pairs, the
// eight PNP pairs and the nine barrier pairs.
#pragma once

#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Writes all 46 limit variables into their fields and enables the Woodhull limit fields that
// the block side in force fits.
void update_fit_panel(const ModelState& state, Panels& panels);

// Reads the PNP and barrier limit fields into fitlimits_pnp rows 1..8 and fitlimits_barrier
// rows 1..9. The Woodhull limit fields are read with the Woodhull values (GetWoodhullValues).
void update_fit_array(ModelState& state, Panels& panels);

}  // namespace kv
