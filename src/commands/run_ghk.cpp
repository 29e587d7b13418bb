/*
 * Runs the GHK model on the panel's values within the button call, then stores and draws the curve
 * it gives.
 */
#include "commands/run_ghk.h"

#include "commands/run_checks.h"
#include "commands/show_messages.h"
#include "commands/show_views.h"
#include "models/ghk.h"
#include "panels/bindings.h"
#include "panels/result_display.h"
#include "runs/ghk_run.h"
#include "state/curve_rules.h"

namespace kv {

void button_run_ghk(ModelState& state, Ui& ui) {
  GetGHKValues(state, ui.panels);
  if (!values_fit_for_run(state, ui, ModelKind::Ghk)) return;
  const RunControl unwatched;
  show_ghk_run(state, ui, run_ghk(ghk_request(state), unwatched));
}

void show_ghk_run(ModelState& state, Ui& ui, const ghk::Run& run) {
  show_messages(ui, run.messages);
  // Without a curve only the messages are shown, and the stored curves stay as they were.
  if (!run.curve) return;
  // Must come before store_curve, which replaces the curve kept here.
  keep_previous_curve(state, KeepForm::Full);
  state.current_parameter = 1;
  ghk::store_curve(state, *run.curve);
  update_GHK_iv_graph(state, ui);
  show_reversal_potentials(state, ui, state.GHK_num_iv_pts);
}

}  // namespace kv
