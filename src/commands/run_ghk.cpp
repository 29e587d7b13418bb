#include "commands/run_ghk.h"

#include "graph/views.h"
#include "models/ghk.h"
#include "models/reversal.h"
#include "panels/bindings.h"
#include "state/curve_rules.h"

namespace kv {

void button_run_ghk(ModelState& state, Ui& ui) {
  GetGHKValues(state, ui.panels);
  if (const std::string problem = ghk::input_problem(state); !problem.empty()) {
    ui.popups.message("! Error", problem);
    return;
  }
  keep_previous_curve(state, KeepForm::Full);
  state.current_parameter = 1;
  ghk::compute_curve(state);
  update_GHK_iv_graph(state, ui);
  GetVReversal(state, ui, state.GHK_num_iv_pts);
}

}  // namespace kv
