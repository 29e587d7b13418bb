/*
 * Draws a model run on the main figure as the run reports its progress. Selecting a model clears
 * the graph and shows the measured curve, beginning a view sets its texts and empties or prepares
 * the graph, and each stored curve is then drawn from the state or from the list handed over. The
 * selection has to come first, because it saves the ramp start that the PNP profile view uses
 * later. Where a current view is drawn, the measured curve is drawn again over it.
 */
#include "cli/run_views.h"

#include <optional>

#include "cli/cli_session.h"
#include "graph/views.h"
#include "io/result_store.h"
#include "models/reversal.h"

namespace kv::cli {
namespace {

// Marks the reversal potentials of the first n points of the simulated curve at 0 pA.
void mark_reversal(const ModelState& state, MainFigure& figure, int n) {
  const ReversalPotentials found = GetVReversal(state, n);
  // A curve that does not cross zero has no reversal potential and gets no mark.
  const auto mark = [&figure](const std::optional<double>& vrev_mV) {
    if (vrev_mV) figure.graph.plot_point(*vrev_mV, 0.0, PlotStyle::Point, colors::black);
  };
  mark(found.current_mV);
  if (found.has_blocked_curve) mark(found.blocked_mV);
}

}  // namespace

void draw_measured(ModelState& state, MainFigure& figure, bool console_to_stderr) {
  figure.show(draw_measured_curve(state, figure.graph), console_to_stderr);
}

void FigureRunDisplay::messages(const Messages& messages) {
  print_messages(messages, console_to_stderr_);
}

void FigureRunDisplay::warning(const std::string& line) { print_error("warning: " + line); }

void FigureRunDisplay::model_selected(ModelState& state, bool iv_mode) {
  clear_main_view(state, figure_.graph);
  // The PNP profile is plotted against position, so the labels of the current view would not
  // apply.
  if (state.active_model == ModelKind::Pnp && !iv_mode) {
    figure_.clear_labels();
  } else {
    figure_.set_labels(ViewKind::Current);
  }
  if (state.active_model != ModelKind::Pnp) figure_.graph.set_x_name("Voltage (mV)");
  draw_measured(state, figure_, console_to_stderr_);
  // Kept from the moment of selection, so the profile view's title does not depend on a later
  // change of the shown list.
  initial_voltage_V_ = state.list(state.current_parameter).initial_voltage;
}

void FigureRunDisplay::view_begun(ModelState& state, RunView view) {
  switch (view) {
    case RunView::BarrierCurrent:
      figure_.set_texts(kBarrierIvTexts);
      begin_main_view(state, figure_.graph, MainView::Current);
      break;
    case RunView::BarrierFlux:
      figure_.set_texts(kBarrierFluxTexts);
      begin_main_view(state, figure_.graph, MainView::Flux);
      break;
    case RunView::WoodhullCurrent:
      figure_.set_texts(kWoodhullIvTexts);
      // This view does not go through begin_main_view, so main_view has to be set by hand.
      figure_.graph.delete_plots(true);
      state.main_view = MainView::Current;
      break;
    case RunView::PnpCurrent:
      figure_.set_texts(kPnpIvTexts);
      begin_main_view(state, figure_.graph, MainView::Current);
      break;
    case RunView::PnpProfile:
      begin_pnp_px_view(state, figure_.graph, initial_voltage_V_);
      break;
    case RunView::PnpFlux:
      figure_.set_texts(kPnpFluxTexts);
      begin_main_view(state, figure_.graph, MainView::Flux);
      break;
    // Nothing to prepare: curve_stored sets the texts and draws the whole GHK view in one step.
    case RunView::GhkCurrent:
    case RunView::GhkFlux:
      break;
  }
}

// `list` is dereferenced for the barrier and PNP views, which need it non-null; the GHK and
// Woodhull views draw from the state alone.
void FigureRunDisplay::curve_stored(ModelState& state, RunView view, const ListRunCurves* list,
                                    std::size_t count) {
  switch (view) {
    case RunView::GhkCurrent:
      figure_.set_texts(kGhkIvTexts);
      draw_ghk_iv(state, figure_.graph);
      draw_measured(state, figure_, console_to_stderr_);
      mark_reversal(state, figure_, state.GHK_num_iv_pts);
      break;
    case RunView::GhkFlux:
      figure_.set_texts(kGhkFluxTexts);
      draw_ghk_flux(state, figure_.graph);
      break;
    case RunView::BarrierCurrent:
      // The last argument tells whether several lists take part: false for count = 1, true from 2
      // up.
      draw_barrier_iv_list(state, figure_.graph, list->list, count > 1);
      draw_measured(state, figure_, console_to_stderr_);
      mark_reversal(state, figure_, state.barrier_num_iv_pts);
      break;
    case RunView::BarrierFlux:
      draw_barrier_flux_list(state, figure_.graph, list->list, count > 1);
      break;
    case RunView::WoodhullCurrent:
      // The plots are deleted before the marks are set; deleting them afterwards would remove the
      // marks as well.
      figure_.graph.delete_plots(true);
      mark_reversal(state, figure_, state.woodhull_num_iv_pts);
      figure_.set_texts(kWoodhullIvTexts);
      draw_woodhull_iv(state, figure_.graph);
      draw_measured(state, figure_, console_to_stderr_);
      break;
    case RunView::PnpCurrent:
      draw_pnp_iv_list(state, figure_.graph, list->list);
      draw_measured(state, figure_, console_to_stderr_);
      mark_reversal(state, figure_, state.pnp_num_iv_pts);
      break;
    case RunView::PnpProfile:
      // Drawn from the list's own arrays, not from the state's simulated curve.
      draw_pnp_px_list(figure_.graph, result_points(list->position_A, list->potential_mV),
                       list->list);
      break;
    case RunView::PnpFlux:
      draw_pnp_flux_list(state, figure_.graph, list->list);
      break;
  }
}

}  // namespace kv::cli
