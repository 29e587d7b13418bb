// What a committed field does at once: redraw the profile picture, keep the barrier positions
// in order, keep the PNP panels in step, show a derived value, or carry a fit seed over.
#pragma once

#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

void on_temperature(ModelState& state, Ui& ui);
void on_barrier_pore_voltage(ModelState& state, Ui& ui);

// The energy profile of the barrier models on the profile graph.
void redraw_profile(ModelState& state, Ui& ui);

// Which of the three barrier positions was edited.
enum class BarrierPosition { Outer, Well, Inner };
// Keeps outer barrier <= well <= inner barrier by moving the edited position 0.01 past its
// neighbour, writes the positions back to the active model's panel and redraws the profile.
void order_barrier_positions(ModelState& state, Ui& ui, BarrierPosition edited);

// The PNP panel into list current_parameter, shown at once on the additional PNP panel.
void sync_pnp_list(ModelState& state, Ui& ui);
void recompute_charge(ModelState& state, Ui& ui);
void redraw_gradients(ModelState& state, Ui& ui);
// Reads the Woodhull panel and shows woodhull_delta * woodhull_z.
void show_zdelta(ModelState& state, Ui& ui);

// Fit seed panel: with a permeant blocker, the z*delta field reports z times delta.
void on_fit_z_delta(const ModelState& state, Panels& panels);
// Fit seed panel: the blocker concentration of the active side into the state and the
// Woodhull panel.
void on_concentration(ModelState& state, Panels& panels);

}  // namespace kv
