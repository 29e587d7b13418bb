// The views of the main graph (current and flux curves, measured and previous curves, the
// free energy of block, the PNP conductance and profiles) and of the profile graph (energy
// barriers, concentration gradients, pore-wall charge). Each view decides what is drawn and
// draws it through the graph interface.
#pragma once

#include <string_view>

#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Main graph: current and flux views.
void update_rawdata_graph(ModelState& state, Ui& ui);
void update_GHK_iv_graph(ModelState& state, Ui& ui);
void update_GHK_flux_graph(ModelState& state, Ui& ui);
void update_woodhull_iv(ModelState& state, Ui& ui);
void update_barrier_iv_graph(ModelState& state, Ui& ui);
void update_barrier_flux_graph(ModelState& state, Ui& ui);
void update_pnp_iv_graph(ModelState& state, Ui& ui);
void update_pnp_flux_graph(ModelState& state, Ui& ui);
void draw_previous_curve(ModelState& state, Ui& ui);  // the previous-curve button

// Removes every plot of the main graph and draws the measured curve alone, under its own
// title and axis names (after an import, a smoothing, a thinning or an undo).
void show_measured_curve(ModelState& state, Ui& ui);

// Removes every plot of the main graph and blanks its title and axis names.
void clear_main_graph(ModelState& state, Ui& ui);

// The help text a right click on the previous-curve button shows.
inline constexpr std::string_view kLastCurveHelpText =
    "Show last simulated data curve(s) in gray.\nFlux-V and I-V curves cannot be displayed "
    "together.";

// Main graph: free energy of block and the PNP pore views.
void update_woodhull_dg(ModelState& state, Ui& ui);
void update_pnp_cond_graph(ModelState& state, Ui& ui);
void update_pnp_px_graph(ModelState& state, Ui& ui);
void update_pnp_cx_graph(ModelState& state, Ui& ui);

// Profile graph.
void update_barrier_graph(ModelState& state, Ui& ui);
void update_GHK_pore_graph(ModelState& state, Ui& ui);
void update_charge_graph(ModelState& state, Ui& ui);

}  // namespace kv
