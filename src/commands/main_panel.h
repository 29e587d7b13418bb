// The main panel kept in line with the active model, and the three switches that change it:
// the model selector, the PNP I-V/profile switch and the Woodhull block side.
#pragma once

#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// The state of the I-V/profile switch: true in I-V mode, false in profile mode.
bool pnp_iv_mode(const Panels& panels);

// Brings the panel of `model` (clamped into 1..4) in front and hides the other model panels.
void show_model_panel(Panels& panels, ModelKind model);

// Enables and dims the main panel's buttons, writes its labels and graph titles for the active model
// (clamped into 1..4) and draws the profile picture of that model.
void BuildMainPanel(ModelState& state, Ui& ui);

// Commit of the model selector: stores the panel being left, fills and shows the new one.
void on_model_mode(ModelState& state, Ui& ui);

// Any event of the I-V/profile switch: dims what the mode does not use, whatever the model.
void fluxpore_switch(Panels& panels);

// Commit of the block-side selector of the Woodhull panel.
void on_block_side(ModelState& state, Panels& panels);

}  // namespace kv
