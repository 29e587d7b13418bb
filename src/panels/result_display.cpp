/*
 * Puts reversal potentials on the main graph and into the main panel's fields, either from values
 * already found or by finding them first from the simulated curve.
 */
#include "panels/result_display.h"

namespace kv {
namespace {

// Without a value it returns before touching either the graph or the field, so the field keeps its
// earlier number.
void mark_and_show(const std::optional<double>& vrev_mV, Ui& ui, Ctl field) {
  if (!vrev_mV) return;
  // The mark lies at y = 0 because the reversal potential is the voltage at which the current
  // crosses zero.
  ui.main_graph.plot_point(*vrev_mV, 0.0, PlotStyle::Point, colors::black);
  ui.panels.set_number(field, *vrev_mV);
}

}  // namespace

std::optional<double> show_reversal_potentials(const ReversalPotentials& found, Ui& ui) {
  mark_and_show(found.current_mV, ui, Ctl::MainVrev);
  // Set on every call, so the second field reappears or disappears when the kind of curve changes.
  ui.panels.set_visible(Ctl::MainVrevBlocked, found.has_blocked_curve);
  if (found.has_blocked_curve) mark_and_show(found.blocked_mV, ui, Ctl::MainVrevBlocked);
  // Empty when the current has no crossing, even if the blocked current has one.
  return found.current_mV;
}

std::optional<double> show_reversal_potentials(const ModelState& state, Ui& ui, int n) {
  return show_reversal_potentials(GetVReversal(state, n), ui);
}

}  // namespace kv
