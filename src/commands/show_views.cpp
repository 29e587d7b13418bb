// The panel side of the views, and the views of the last run's results held in the state.
#include "commands/show_views.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "commands/show_messages.h"
#include "io/result_store.h"
#include "runs/run_request.h"
#include "models/reversal.h"
#include "panels/bindings.h"

namespace kv {

namespace {

void show_outcome(Ui& ui, const ViewOutcome& outcome) {
  if (outcome.labels) {
    ui.panels.set_text(Ctl::MainLabelExit, exit_label(*outcome.labels));
    ui.panels.set_text(Ctl::MainLabelEnter, enter_label(*outcome.labels));
  }
  show_messages(ui, outcome.messages);
}

// The reversal-potential fields of the main panel alone, for a view that marked the graph
// itself; see show_reversal_potentials.
void show_reversal_fields(const ModelState& s, Panels& panels, int n) {
  const ReversalPotentials found = GetVReversal(s, n);
  if (found.current_mV) panels.set_number(Ctl::MainVrev, *found.current_mV);
  panels.set_visible(Ctl::MainVrevBlocked, found.has_blocked_curve);
  if (found.has_blocked_curve && found.blocked_mV) {
    panels.set_number(Ctl::MainVrevBlocked, *found.blocked_mV);
  }
}

// The reversal potential of the list shown, from the last run's curve of that list; the field
// is blanked when that list has none (it did not run, or its current does not cross 0).
void show_shown_list_reversal(const ModelState& s, Panels& panels) {
  panels.set_visible(Ctl::MainVrevBlocked, false);
  for (const ListRunCurves& list : s.last_run.lists) {
    if (list.list != s.current_parameter) continue;
    const auto n = static_cast<int>(std::min(list.voltage_mV.size(), list.current_pA.size()));
    if (const auto vrev = zero_crossing(list.voltage_mV.data(), list.current_pA.data(), n)) {
      panels.set_number(Ctl::MainVrev, *vrev);
      return;
    }
  }
  panels.set_text(Ctl::MainVrev, "");
}

// The conductance view has room for this many points.
constexpr std::size_t kMaxConductancePoints = 50;

// The barrier views draw the curves of the last run held in memory; after another model's run,
// or before any run, there are none.
constexpr const char* kNoBarrierResults =
    "No barrier results: run the barrier model first (the last run was of another model, or "
    "none has run).";

// Whether the last run was the PNP model's; if not, the current-voltage and flux views say so
// on the console and the pore views stay empty.
bool has_pnp_results(const ModelState& s, Ui& ui, bool is_reported) {
  if (s.last_run.model == RunModel::Pnp) return true;
  if (is_reported) ui.console.print("No PNP results: run the PNP model first.\n");
  return false;
}

}  // namespace

void set_main_view_texts(Ui& ui, const MainViewTexts& texts) {
  ui.panels.set_text(Ctl::MainLabelExit, exit_label(texts.kind));
  ui.panels.set_text(Ctl::MainLabelEnter, enter_label(texts.kind));
  set_view_texts(ui.main_graph, texts);
}

void set_main_view_texts(Ui& ui, ViewKind kind, std::string_view title, std::string_view y_name,
                         std::optional<std::string_view> x_name) {
  set_main_view_texts(ui, MainViewTexts{kind, title, y_name, x_name});
}

void update_rawdata_graph(ModelState& s, Ui& ui) {
  show_outcome(ui, draw_measured_curve(s, ui.main_graph));
}

void show_measured_curve(ModelState& s, Ui& ui) {
  show_outcome(ui, draw_measured_curve_alone(s, ui.main_graph));
}

void clear_main_graph(ModelState& s, Ui& ui) { clear_main_view(s, ui.main_graph); }

void update_GHK_iv_graph(ModelState& s, Ui& ui) {
  set_main_view_texts(ui, kGhkIvTexts);
  draw_ghk_iv(s, ui.main_graph);
  update_rawdata_graph(s, ui);
}

void update_GHK_flux_graph(ModelState& s, Ui& ui) {
  set_main_view_texts(ui, kGhkFluxTexts);
  draw_ghk_flux(s, ui.main_graph);
}

void update_woodhull_iv(ModelState& s, Ui& ui) {
  set_main_view_texts(ui, kWoodhullIvTexts);
  draw_woodhull_iv(s, ui.main_graph);
  show_reversal_fields(s, ui.panels, s.woodhull_num_iv_pts);
}

void update_woodhull_dg(ModelState& s, Ui& ui) {
  set_main_view_texts(ui, kWoodhullDgTexts);
  draw_woodhull_dg(s, ui.main_graph);
}

void show_barrier_currents(ModelState& s, Ui& ui) {
  set_main_view_texts(ui, kBarrierIvTexts);
  if (s.last_run.model != RunModel::Barrier) {
    ui.popups.message("! Error", kNoBarrierResults);
    return;
  }
  begin_main_view(s, ui.main_graph, MainView::Current);
  const bool several = s.last_run.lists.size() > 1;
  for (const ListRunCurves& list : s.last_run.lists) {
    // Macroscopic current: one channel's current times the number of channels.
    s.barrier_num_iv_pts = store_current_results(
        s, result_points(list.voltage_mV, list.current_pA), s.barrier_num_channels, CURVE_CURRENT);
    draw_barrier_iv_list(s, ui.main_graph, list.list, several);
    mark_reversal_potentials(s, ui.main_graph, s.barrier_num_iv_pts);
  }
  update_rawdata_graph(s, ui);
  show_shown_list_reversal(s, ui.panels);
}

void update_barrier_iv_graph(ModelState& s, Ui& ui) { show_barrier_currents(s, ui); }

void update_barrier_flux_graph(ModelState& s, Ui& ui) {
  set_main_view_texts(ui, kBarrierFluxTexts);
  if (s.last_run.model != RunModel::Barrier) {
    ui.popups.message("! Error", kNoBarrierResults);
    return;
  }
  begin_main_view(s, ui.main_graph, MainView::Flux);
  const bool several = s.last_run.lists.size() > 1;
  for (const ListRunCurves& list : s.last_run.lists) {
    // Fluxes of one channel: the number of channels is not applied.
    s.barrier_num_iv_pts = store_flux_results(
        s, result_points(list.voltage_mV, list.flux1_1e6_per_s, &list.flux2_1e6_per_s));
    draw_barrier_flux_list(s, ui.main_graph, list.list, several);
  }
  for (const auto& [ion, valence] : {std::pair{1, s.barrier_valence1}, {2, s.barrier_valence2}}) {
    if (whole_valence(valence) == 0.0 && !s.last_run.lists.empty()) {
      ui.console.print("Ion " + std::to_string(ion) +
                       " has valence 0: its flux cannot be derived from its current and is "
                       "shown as 0.\n");
    }
  }
}

void show_pnp_currents(ModelState& s, Ui& ui) {
  set_main_view_texts(ui, kPnpIvTexts);
  begin_main_view(s, ui.main_graph, MainView::Current);
  if (!has_pnp_results(s, ui, true)) return;
  const bool several = s.last_run.lists.size() > 1;
  for (const ListRunCurves& list : s.last_run.lists) {
    // Single-channel current: the PNP pore is one channel.
    s.pnp_num_iv_pts = store_current_results(s, result_points(list.voltage_mV, list.current_pA),
                                             1.0, CURVE_CURRENT);
    draw_pnp_iv_list(s, ui.main_graph, list.list, several);
    mark_reversal_potentials(s, ui.main_graph, s.pnp_num_iv_pts);
  }
  update_rawdata_graph(s, ui);
  show_shown_list_reversal(s, ui.panels);
}

void update_pnp_iv_graph(ModelState& s, Ui& ui) { show_pnp_currents(s, ui); }

void update_pnp_flux_graph(ModelState& s, Ui& ui) {
  set_main_view_texts(ui, kPnpFluxTexts);
  begin_main_view(s, ui.main_graph, MainView::Flux);
  if (!has_pnp_results(s, ui, true)) return;
  for (const ListRunCurves& list : s.last_run.lists) {
    s.pnp_num_iv_pts = store_flux_results(
        s, result_points(list.voltage_mV, list.flux1_1e6_per_s, &list.flux2_1e6_per_s));
    draw_pnp_flux_list(s, ui.main_graph, list.list);
  }
}

void update_pnp_cond_graph(ModelState& s, Ui& ui) {
  begin_pnp_cond_view(s, ui.main_graph);
  if (!has_pnp_results(s, ui, false)) return;
  for (const ListRunCurves& list : s.last_run.lists) {
    // The voltages with a chord conductance, as many as the view holds.
    std::vector<double> voltage_mV, conductance_pS;
    for (std::size_t i = 0; i < list.conductance_pS.size(); ++i) {
      if (!std::isfinite(list.conductance_pS[i])) continue;
      if (voltage_mV.size() == kMaxConductancePoints) break;
      voltage_mV.push_back(list.voltage_mV[i]);
      conductance_pS.push_back(list.conductance_pS[i]);
    }
    draw_pnp_cond_list(ui.main_graph, result_points(voltage_mV, conductance_pS), list.list);
  }
}

void show_pnp_potentials(ModelState& s, Ui& ui) {
  begin_pnp_px_view(s, ui.main_graph, ui.panels.get_number(Ctl::PnpInitialVoltage));
  if (!has_pnp_results(s, ui, false)) return;
  for (const ListRunCurves& list : s.last_run.lists) {
    draw_pnp_px_list(ui.main_graph, result_points(list.position_A, list.potential_mV), list.list);
  }
}

void update_pnp_px_graph(ModelState& s, Ui& ui) { show_pnp_potentials(s, ui); }

void update_pnp_cx_graph(ModelState& s, Ui& ui) {
  begin_pnp_cx_view(s, ui.main_graph, ui.panels.get_number(Ctl::PnpInitialVoltage));
  if (!has_pnp_results(s, ui, false)) return;
  for (const ListRunCurves& list : s.last_run.lists) {
    draw_pnp_cx_list(ui.main_graph,
                     result_points(list.position_A, list.cation_M, &list.anion_M), list.list);
  }
}

void draw_previous_curve(ModelState& s, Ui& ui) { draw_previous_curve(s, ui.main_graph); }

void update_barrier_graph(ModelState& s, Ui& ui) {
  if (s.active_model == ModelKind::Barrier) {
    GetBarrierValues(s, ui.panels);
  } else {
    GetWoodhullValues(s, ui.panels);
  }
  draw_barrier_profile(s, ui.profile_graph);
}

void update_GHK_pore_graph(ModelState& s, Ui& ui) {
  GetGHKValues(s, ui.panels);
  draw_ghk_pore(s, ui.profile_graph);
}

void update_charge_graph(ModelState& s, Ui& ui) { draw_charge_profile(s, ui.profile_graph); }

}  // namespace kv
