// The panel side of the views and the reading of result files for the views of solver results.
#include "commands/show_views.h"

#include <algorithm>

#include "commands/show_messages.h"
#include "io/barrier_files.h"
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

template <typename Begin, typename Draw>
void show_pore_view(Ui& ui, const ListCurvesRead& read, Begin begin, Draw draw) {
  begin();
  for (const ListPoints& list : read.lists) draw(ui.main_graph, list.points, list.list);
  show_messages(ui, read.messages);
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

void show_barrier_net_current(ModelState& s, Ui& ui, const CurveRead& read) {
  set_main_view_texts(ui, kBarrierIvTexts);
  show_messages(ui, read.messages);
  if (!read.points) return;
  // Macroscopic current: one channel's current times the number of channels.
  s.barrier_num_iv_pts =
      store_current_results(s, *read.points, s.barrier_num_channels, CURVE_CURRENT);
  draw_barrier_iv(s, ui.main_graph);
  update_rawdata_graph(s, ui);
  show_reversal_potentials(s, ui, s.barrier_num_iv_pts);
}

void update_barrier_iv_graph(ModelState& s, Ui& ui) {
  show_barrier_net_current(s, ui, read_barrier_net_current());
}

void update_barrier_flux_graph(ModelState& s, Ui& ui) {
  set_main_view_texts(ui, kBarrierFluxTexts);
  const CurveRead read = read_barrier_fluxes(s.barrier_valence1, s.barrier_valence2);
  show_messages(ui, read.messages);
  if (!read.points) return;
  // Fluxes of one channel: the number of channels is not applied.
  s.barrier_num_iv_pts = store_flux_results(s, *read.points);
  draw_barrier_flux(s, ui.main_graph);
}

void show_pnp_currents(ModelState& s, Ui& ui, const ListCurvesRead& read) {
  set_main_view_texts(ui, kPnpIvTexts);
  begin_main_view(s, ui.main_graph, MainView::Current);
  for (const ListPoints& list : read.lists) {
    // Single-channel current: the PNP pore is one channel.
    s.pnp_num_iv_pts = store_current_results(s, list.points, 1.0, CURVE_CURRENT);
    draw_pnp_iv_list(s, ui.main_graph, list.list);
    update_rawdata_graph(s, ui);
    show_reversal_potentials(s, ui, s.pnp_num_iv_pts);
  }
  show_messages(ui, read.messages);
}

void update_pnp_iv_graph(ModelState& s, Ui& ui) {
  show_pnp_currents(s, ui, read_pnp_current_lists(s));
}

void update_pnp_flux_graph(ModelState& s, Ui& ui) {
  set_main_view_texts(ui, kPnpFluxTexts);
  begin_main_view(s, ui.main_graph, MainView::Flux);
  const ListCurvesRead read = read_pnp_flux_lists(s);
  for (const ListPoints& list : read.lists) {
    s.pnp_num_iv_pts = store_flux_results(s, list.points);
    draw_pnp_flux_list(s, ui.main_graph, list.list);
  }
  show_messages(ui, read.messages);
}

void update_pnp_cond_graph(ModelState& s, Ui& ui) {
  show_pore_view(
      ui, read_pnp_conductance_lists(s), [&] { begin_pnp_cond_view(s, ui.main_graph); },
      draw_pnp_cond_list);
}

void show_pnp_potentials(ModelState& s, Ui& ui, const ListCurvesRead& read) {
  const double initial_voltage_V = ui.panels.get_number(Ctl::PnpInitialVoltage);
  show_pore_view(
      ui, read, [&] { begin_pnp_px_view(s, ui.main_graph, initial_voltage_V); }, draw_pnp_px_list);
}

void update_pnp_px_graph(ModelState& s, Ui& ui) {
  show_pnp_potentials(s, ui, read_pnp_potential_lists(s));
}

void update_pnp_cx_graph(ModelState& s, Ui& ui) {
  const double initial_voltage_V = ui.panels.get_number(Ctl::PnpInitialVoltage);
  show_pore_view(
      ui, read_pnp_concentration_lists(s),
      [&] { begin_pnp_cx_view(s, ui.main_graph, initial_voltage_V); }, draw_pnp_cx_list);
}

void draw_previous_curve(ModelState& s, Ui& ui) { draw_previous_curve(s, ui.main_graph); }

void update_barrier_graph(ModelState& s, Ui& ui) {
  if (s.MODEL == BARRIER_MODEL) {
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
