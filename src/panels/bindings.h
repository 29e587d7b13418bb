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

// Every panel into the state: the shared values, and the fields of the list shown (of the
// concentrations and ramp, which three panels show, the additional PNP panel's copy); then
// every copy shows the list's values again.
void store_panel_into_list(ModelState& state, Panels& panels);
// Every panel from the state, the list fields from the list shown.
void update_param_panel(ModelState& state, Panels& panels);

// The list fields of the panel of `model` (barrier or PNP), the one in front that a run or a fit
// reads, into the list shown and onto the other panels: its values win over the other copies.
void store_model_panel_list(ModelState& state, Panels& panels, ModelKind model);

// The concentration and ramp fields of the list shown, on the barrier, PNP and additional PNP
// panels alike.
void show_list_fields(const ModelState& state, Panels& panels);
// A committed concentration or ramp field of any of those panels into the list shown, and its
// value onto the other panels.
void store_list_field(ModelState& state, Panels& panels, Ctl edited);

// Reads the PNP panel into the state, then recomputes and smooths the charges.
void update_charge_array(ModelState& state, Panels& panels);

// Enables and dims the blocker-concentration and rate-ratio fields for a block side.
void apply_block_side_dimming(Panels& panels, int block_side);

// List switch to the number the user entered in `selector` (the main panel's list selector
// or the list-number field of the additional PNP parameters panel).
void switch_parameter_list(ModelState& state, Panels& panels, Ctl selector);

}  // namespace kv
