// The check made before a model run on the values it reads, so that a value no channel can
// have (a negative radius, a site outside the membrane, millivolts typed into a volt field) is
// reported by its field instead of reaching a model.
#pragma once

#include "runs/run_rules.h"
#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Shows the message and returns false when a value `model`'s run reads from the state (the
// panels already read into it) is out of range.
bool values_fit_for_run(const ModelState& state, Ui& ui, ModelKind model, bool pnp_iv_mode = true);

}  // namespace kv
