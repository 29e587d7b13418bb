// The views as the commands show them: the panel side of each view (direction labels,
// reversal-potential fields, the panel values a profile picture takes) around the drawing of
// graph/views.h; the views of a run's results draw the curves the last run left in the state.
#pragma once

#include <optional>
#include <string_view>

#include "graph/views.h"
#include "panels/result_display.h"
#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Sets the direction labels for the kind of view, the main graph's title and y-axis name, and
// the x-axis name when one is given.
void set_main_view_texts(Ui& ui, const MainViewTexts& texts);
void set_main_view_texts(Ui& ui, ViewKind kind, std::string_view title, std::string_view y_name,
                         std::optional<std::string_view> x_name = std::nullopt);

// Main graph: current and flux views. The barrier and PNP views store the last run's curves
// (keeping the previous curve) and draw them; without a run of that model they say so.
void update_rawdata_graph(ModelState& state, Ui& ui);
void update_GHK_iv_graph(ModelState& state, Ui& ui);
void update_GHK_flux_graph(ModelState& state, Ui& ui);
void update_woodhull_iv(ModelState& state, Ui& ui);
void update_barrier_iv_graph(ModelState& state, Ui& ui);
void update_barrier_flux_graph(ModelState& state, Ui& ui);
void update_pnp_iv_graph(ModelState& state, Ui& ui);
void update_pnp_flux_graph(ModelState& state, Ui& ui);
void draw_previous_curve(ModelState& state, Ui& ui);  // the previous-curve button

// The last run's barrier currents, PNP currents or PNP potential profiles drawn, every list in
// use over the ones before it.
void show_barrier_currents(ModelState& state, Ui& ui);
void show_pnp_currents(ModelState& state, Ui& ui);
void show_pnp_potentials(ModelState& state, Ui& ui);

// Removes every plot of the main graph and draws the measured curve alone, under its own
// title and axis names (after an import, a smoothing, a thinning or an undo).
void show_measured_curve(ModelState& state, Ui& ui);

// Removes every plot of the main graph and blanks its title and axis names.
void clear_main_graph(ModelState& state, Ui& ui);

// Main graph: free energy of block and the PNP pore views.
void update_woodhull_dg(ModelState& state, Ui& ui);
void update_pnp_cond_graph(ModelState& state, Ui& ui);
void update_pnp_px_graph(ModelState& state, Ui& ui);
void update_pnp_cx_graph(ModelState& state, Ui& ui);

// Profile graph; the barrier and GHK pictures first take their model's panel values.
void update_barrier_graph(ModelState& state, Ui& ui);
void update_GHK_pore_graph(ModelState& state, Ui& ui);
void update_charge_graph(ModelState& state, Ui& ui);

}  // namespace kv
