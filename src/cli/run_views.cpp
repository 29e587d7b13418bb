#include "cli/run_views.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "cli/cli_session.h"
#include "graph/views.h"
#include "io/result_store.h"
#include "models/charge_profile.h"
#include "models/ghk.h"
#include "models/reversal.h"
#include "runs/run_request.h"
#include "state/curve_rules.h"

namespace kv::cli {
namespace {

// The charge profile recomputed from the step description.
void refresh_pore_profile(ModelState& state) {
  redistribute_charge_x(state);
  compute_charge_profile(state);
}


}  // namespace

void switch_model(ModelState& state, int model, bool pnp_iv_mode, MainFigure& figure,
                  bool console_to_stderr) {
  clear_main_view(state, figure.graph);
  state.MODEL = model;
  if (model == PNP_MODEL) refresh_pore_profile(state);
  // Reversal potentials belong to the model whose curve they were read from.
  state.shown_model = state.MODEL;
  if (model == PNP_MODEL && !pnp_iv_mode) {
    figure.clear_labels();
  } else {
    figure.set_labels(ViewKind::Current);
  }
  if (model != PNP_MODEL) figure.graph.set_x_name("Voltage (mV)");
  if (model == WOODHULL_MODEL) state.current_parameter = 1;
  draw_measured(state, figure, console_to_stderr);
}

void draw_measured(ModelState& state, MainFigure& figure, bool console_to_stderr) {
  figure.show(draw_measured_curve(state, figure.graph), console_to_stderr);
}

std::optional<double> mark_reversal(const ModelState& state, MainFigure& figure, int n) {
  const ReversalPotentials found = GetVReversal(state, n);
  const auto mark = [&figure](const std::optional<double>& vrev_mV) {
    if (vrev_mV) figure.graph.plot_point(*vrev_mV, 0.0, PlotStyle::Point, colors::black);
  };
  mark(found.current_mV);
  if (found.has_blocked_curve) mark(found.blocked_mV);
  return found.current_mV;
}

void show_ghk(ModelState& state, MainFigure& figure, const ghk::Run& run, bool console_to_stderr) {
  print_messages(run.messages, console_to_stderr);
  if (!run.curve) return;
  keep_previous_curve(state, KeepForm::Full);
  state.current_parameter = 1;
  ghk::store_curve(state, *run.curve);
  figure.set_texts(kGhkIvTexts);
  draw_ghk_iv(state, figure.graph);
  draw_measured(state, figure, console_to_stderr);
  mark_reversal(state, figure, state.GHK_num_iv_pts);
}

void show_ghk_flux(ModelState& state, MainFigure& figure) {
  figure.set_texts(kGhkFluxTexts);
  draw_ghk_flux(state, figure.graph);
}

void show_barrier(ModelState& state, MainFigure& figure, BarrierRunResult& run,
                  bool console_to_stderr) {
  print_messages(run.messages, console_to_stderr);
  if (run.lists.empty()) return;
  state.last_run = {kv::RunModel::Barrier, true, std::move(run.lists)};
  figure.set_texts(kBarrierIvTexts);
  begin_main_view(state, figure.graph, MainView::Current);
  const bool several = state.last_run.lists.size() > 1;
  for (const ListRunCurves& list : state.last_run.lists) {
    // Macroscopic current: one channel's current times the number of channels.
    state.barrier_num_iv_pts =
        store_current_results(state, result_points(list.voltage_mV, list.current_pA),
                              state.barrier_num_channels, CURVE_CURRENT);
    draw_barrier_iv_list(state, figure.graph, list.list, several);
    draw_measured(state, figure, console_to_stderr);
    mark_reversal(state, figure, state.barrier_num_iv_pts);
  }
  state.current_parameter = first_used_fitlist(state);
}

void show_barrier_flux(ModelState& state, MainFigure& figure, bool console_to_stderr) {
  figure.set_texts(kBarrierFluxTexts);
  begin_main_view(state, figure.graph, MainView::Flux);
  const bool several = state.last_run.lists.size() > 1;
  for (const ListRunCurves& list : state.last_run.lists) {
    // Fluxes of one channel: the number of channels is not applied.
    state.barrier_num_iv_pts = store_flux_results(
        state, result_points(list.voltage_mV, list.flux1_1e6_per_s, &list.flux2_1e6_per_s));
    draw_barrier_flux_list(state, figure.graph, list.list, several);
  }
  Messages notes;
  for (const auto& [ion, valence] :
       {std::pair{1, state.barrier_valence1}, {2, state.barrier_valence2}}) {
    if (whole_valence(valence) == 0.0) {
      notes.console("Ion " + std::to_string(ion) +
                    " has valence 0: its flux cannot be derived from its current and is shown "
                    "as 0.\n");
    }
  }
  print_messages(notes, console_to_stderr);
}

void show_woodhull(ModelState& state, MainFigure& figure, const WoodhullRunResult& run,
                   bool console_to_stderr) {
  figure.set_texts(kWoodhullIvTexts);
  figure.graph.delete_plots(true);
  state.main_view = MainView::Current;
  print_messages(run.messages, console_to_stderr);
  if (!run.curves) return;
  const WoodhullCurves& c = *run.curves;
  const int n = state.woodhull_num_iv_pts = store_current_results(
      state, result_points(c.voltage_mV, c.unblocked_pA), state.woodhull_num_channels,
      CURVE_WOODHULL);
  for (int i = 0; i < n; ++i) {
    const auto j = static_cast<std::size_t>(i);
    state.blocked_current[j] = c.blocked_current_pA[j];
    if (c.has_binding_energy) state.woodhull_G[j] = c.binding_energy_kcal[j];  // kcal/mol
  }
  figure.graph.delete_plots(true);
  // A curve without a crossing leaves woodhull_vrev as it was.
  if (const auto vrev = mark_reversal(state, figure, n)) state.woodhull_vrev = *vrev;
  figure.set_texts(kWoodhullIvTexts);
  draw_woodhull_iv(state, figure.graph);
  draw_measured(state, figure, console_to_stderr);
}

void show_pnp(ModelState& state, MainFigure& figure, const PnpRunResult& run, bool iv_mode,
              double initial_voltage_V, bool console_to_stderr) {
  state.last_run = {kv::RunModel::Pnp, iv_mode, pnp_run_curves(run)};
  state.current_parameter = first_used_fitlist(state);
  if (iv_mode) {
    figure.set_texts(kPnpIvTexts);
    begin_main_view(state, figure.graph, MainView::Current);
    for (const ListRunCurves& list : state.last_run.lists) {
      // Single-channel current: the PNP pore is one channel.
      state.pnp_num_iv_pts = store_current_results(
          state, result_points(list.voltage_mV, list.current_pA), 1.0, CURVE_CURRENT);
      draw_pnp_iv_list(state, figure.graph, list.list);
      draw_measured(state, figure, console_to_stderr);
      mark_reversal(state, figure, state.pnp_num_iv_pts);
    }
  } else {
    begin_pnp_px_view(state, figure.graph, initial_voltage_V);
    for (const ListRunCurves& list : state.last_run.lists) {
      draw_pnp_px_list(figure.graph, result_points(list.position_A, list.potential_mV),
                       list.list);
    }
  }
}

void show_pnp_flux(ModelState& state, MainFigure& figure) {
  figure.set_texts(kPnpFluxTexts);
  begin_main_view(state, figure.graph, MainView::Flux);
  for (const ListRunCurves& list : state.last_run.lists) {
    state.pnp_num_iv_pts = store_flux_results(
        state, result_points(list.voltage_mV, list.flux1_1e6_per_s, &list.flux2_1e6_per_s));
    draw_pnp_flux_list(state, figure.graph, list.list);
  }
}

}  // namespace kv::cli
