// The views of the main graph (current and flux curves, measured and previous curves, the
// free energy of block, the PNP conductance and profiles) and of the profile graph (energy
// barriers, concentration gradients, pore-wall charge). Each view draws curves already in the
// state (or points handed to it) through the graph interface; it reads no file and changes no
// stored curve. The panel side of a view (direction labels, reversal-potential fields) is the
// commands layer's.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "graph/view_helpers.h"
#include "graph_port/graph.h"
#include "io/result_store.h"
#include "state/messages.h"
#include "state/model_state.h"

namespace kv {

// The texts of the current and flux views.
inline constexpr MainViewTexts kGhkIvTexts{ViewKind::Current, "GHK Current-Voltage Graph",
                                           "Single Channel Current (pA)", std::nullopt};
inline constexpr MainViewTexts kGhkFluxTexts{ViewKind::Flux, "GHK Flux-Voltage Graph",
                                             "Pore Flux (million ions/s)", std::nullopt};
inline constexpr MainViewTexts kWoodhullIvTexts{ViewKind::Current, "Woodhull Current-Voltage Graph",
                                                "Macroscopic Current (pA) ", std::nullopt};
inline constexpr MainViewTexts kWoodhullDgTexts{
    ViewKind::Current, "Free Energy of Woodhull Blocking ion calculated as (-RTlnKd) vs. Voltage",
    "Gibbs Free Energy (kcal/mol)", std::nullopt};
inline constexpr MainViewTexts kWoodhullFitTexts{ViewKind::Current,
                                                 "Woodhull Fit of the Blocked Current",
                                                 "Macroscopic Current (pA)", "Voltage (mV)"};
inline constexpr MainViewTexts kBarrierIvTexts{ViewKind::Current, "Barrier Current-Voltage Graph",
                                               "Macroscopic Current (pA)", std::nullopt};
inline constexpr MainViewTexts kBarrierFluxTexts{ViewKind::Flux,
                                                 "               Barrier Flux-Voltage Graph",
                                                 "Pore Flux (million ions/s)", std::nullopt};
inline constexpr MainViewTexts kPnpIvTexts{ViewKind::Current, "      PNP Current-Voltage Graph",
                                           "Single Channel Current (pA)", "Voltage (mV)"};
inline constexpr MainViewTexts kPnpFluxTexts{ViewKind::Flux,
                                             "                  PNP Flux-Voltage Graph",
                                             "Pore Flux (million ions/s)", "Voltage (mV)"};

// What a view asks of the panels and the user beyond its drawing: direction labels to show
// (nothing: leave them) and messages.
struct ViewOutcome {
  std::optional<ViewKind> labels;
  Messages messages;
};

// Empties the main graph for a new view of this kind.
void begin_main_view(ModelState& state, Graph& main_graph, MainView view);

// The measured curve over the view the main graph holds (its own texts when that view cannot
// take it); a popup when its kind does not match the simulated curve.
ViewOutcome draw_measured_curve(ModelState& state, Graph& main_graph);
// Every plot removed and the measured curve drawn alone under its own texts.
ViewOutcome draw_measured_curve_alone(ModelState& state, Graph& main_graph);
// Every plot removed, title and axis names blank.
void clear_main_view(ModelState& state, Graph& main_graph);

// The stored curves after their view's texts are set.
void draw_ghk_iv(ModelState& state, Graph& main_graph);
void draw_ghk_flux(ModelState& state, Graph& main_graph);
// Unblocked and blocked curves with their reversal marks; keeps woodhull_vrev up to date.
void draw_woodhull_iv(ModelState& state, Graph& main_graph);
void draw_woodhull_dg(ModelState& state, Graph& main_graph);
// The model's blocked current at the fit points as a line (one per blocker concentration), on an
// emptied graph; nothing when no list is in use.
void draw_woodhull_fit(ModelState& state, Graph& main_graph);
void draw_barrier_iv(ModelState& state, Graph& main_graph);
void draw_barrier_flux(ModelState& state, Graph& main_graph);
// The stored barrier curve of list k, drawn over the lists before it; named by its list and in
// its list's colour when it is one of several.
void draw_barrier_iv_list(const ModelState& state, Graph& main_graph, int k,
                          bool is_one_of_several);
void draw_barrier_flux_list(const ModelState& state, Graph& main_graph, int k,
                            bool is_one_of_several);
// The stored curve of PNP list k, drawn over the lists before it (in its list's colour when it
// is one of several).
void draw_pnp_iv_list(const ModelState& state, Graph& main_graph, int k,
                      bool is_one_of_several = false);
void draw_pnp_flux_list(const ModelState& state, Graph& main_graph, int k);
void draw_previous_curve(const ModelState& state, Graph& main_graph);

// Marks the reversal potential of the current (and in the Woodhull model of the blocked
// current) over n points as a point at 0 pA.
void mark_reversal_potentials(const ModelState& state, Graph& main_graph, int n);

// The PNP pore views: the graph is emptied and titled, then each list's points are drawn as
// open circles. initial_voltage_V: the PNP panel's initial voltage, shown in the title.
void begin_pnp_cond_view(ModelState& state, Graph& main_graph);
void draw_pnp_cond_list(Graph& main_graph, const ResultPoints& points, int k);
void begin_pnp_px_view(ModelState& state, Graph& main_graph, double initial_voltage_V);
void draw_pnp_px_list(Graph& main_graph, const ResultPoints& points, int k);
void begin_pnp_cx_view(ModelState& state, Graph& main_graph, double initial_voltage_V);
void draw_pnp_cx_list(Graph& main_graph, const ResultPoints& points, int k);

// Profile graph, from the energies, concentrations and charge points in the state.
void draw_barrier_profile(const ModelState& state, Graph& profile_graph);
void draw_ghk_pore(const ModelState& state, Graph& profile_graph);
void draw_charge_profile(const ModelState& state, Graph& profile_graph);

// The help text a right click on the previous-curve button shows.
inline constexpr std::string_view kLastCurveHelpText =
    "Show last simulated data curve(s) in gray.\nFlux-V and I-V curves cannot be displayed "
    "together.";

}  // namespace kv
