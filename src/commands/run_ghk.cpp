#include "commands/run_ghk.h"

#include <memory>

#include "graph/views.h"
#include "io/number_text.h"
#include "models/ghk.h"
#include "panels/bindings.h"
#include "panels/result_display.h"
#include "state/curve_rules.h"

namespace kv {

void button_run_ghk(ModelState& state, Ui& ui) {
  GetGHKValues(state, ui.panels);
  if (const std::string problem = ghk::input_problem(state); !problem.empty()) {
    ui.popups.message("! Error", problem);
    return;
  }
  // The curve is tried on a copy first: one that is not finite everywhere is not stored.
  {
    const auto trial = std::make_unique<ModelState>(state);
    ghk::compute_curve(*trial);
    if (const int bad = first_non_finite_point(*trial); bad >= 0) {
      ui.popups.message("! Error", "The GHK model gives no finite current at " +
                                       numtext::le(trial->x[static_cast<std::size_t>(bad)]) +
                                       " mV of list 1: check the valences, concentrations "
                                       "and voltages.");
      return;
    }
  }
  keep_previous_curve(state, KeepForm::Full);
  state.current_parameter = 1;
  ghk::compute_curve(state);
  update_GHK_iv_graph(state, ui);
  show_reversal_potentials(state, ui, state.GHK_num_iv_pts);
}

}  // namespace kv
