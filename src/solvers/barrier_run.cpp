// The barrier model's run.
#include "solvers/barrier_run.h"

#include "graph/views.h"
#include "io/barrier_files.h"
#include "panels/bindings.h"
#include "panels/result_display.h"

namespace kv {

void button_run_barrier(ModelState& s, Ui& ui, SolverRunner& runner) {
  for (int k = 1; k <= kNumParamLists; ++k) {
    GetBarrierValues(s, ui.panels);
    GetCommonModelValues(s, ui.panels, k, BARRIER_MODEL);
    if (s.use_paramlist[static_cast<std::size_t>(k)] == 0) continue;
    if (const auto error = save_barrier_param(s, k)) {
      show_file_error(ui, *error, "The barrier model was not run.");
      return;
    }
    const SolverOutcome outcome = runner.run(kBarrierSolverProgram, {});
    report_solver_outcome(ui.console, kBarrierSolverProgram, {}, outcome);
  }
  update_barrier_iv_graph(s, ui);
  s.current_parameter = first_used_fitlist(s);
}

}  // namespace kv
