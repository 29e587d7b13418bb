// Copies between the panel fields and the model state ("Get": panels to state, "Set": state to
// panels), and the switch between the nine parameter lists that rests on them.
#pragma once

#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

void GetGHKValues(ModelState& state, Panels& panels);
void SetGHKValues(const ModelState& state, Panels& panels);

// The twelve Woodhull fit limits and their fields on the fit-limits panel.
void GetWoodhullLimits(ModelState& state, const Panels& panels);
void SetWoodhullLimits(const ModelState& state, Panels& panels);

void GetWoodhullValues(ModelState& state, Panels& panels);
void SetWoodhullValues(const ModelState& state, Panels& panels);

void GetBarrierValues(ModelState& state, Panels& panels);
void SetBarrierValues(const ModelState& state, Panels& panels);

// Reads the seven shared list fields of the panel of `model` (2 barrier, 3 PNP) into `list`;
// other models read nothing.
void GetCommonModelValues(ModelState& state, Panels& panels, int list, ModelKind model);
void SetCommonModelValues(const ModelState& state, Panels& panels, int list);

void GetPNPValues(ModelState& state, Panels& panels, int list);
void SetPNPValues(const ModelState& state, Panels& panels, int list);

void GetPNPParamValues(ModelState& state, Panels& panels);
void SetPNPParamValues(const ModelState& state, Panels& panels);

void update_param_array(ModelState& state, Panels& panels);
void update_param_panel(ModelState& state, Panels& panels);

// Reads the PNP panel into the state, then recomputes and smooths the charges.
void update_charge_array(ModelState& state, Panels& panels);

// Enables and dims the blocker-concentration and rate-ratio fields for a block side.
void apply_block_side_dimming(Panels& panels, int block_side);

// List switch to the number the user entered in `selector` (the main panel's list selector
// or the list-number field of the additional PNP parameters panel).
void switch_parameter_list(ModelState& state, Panels& panels, Ctl selector);

}  // namespace kv
