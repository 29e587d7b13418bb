// The barrier model's run.
#include "solvers/barrier_run.h"

#include "io/barrier_files.h"
#include "solvers/solver_run_common.h"

namespace kv {

BarrierRun run_barrier_model(const ModelState& s, SolverRunner& runner, const RunControl& control) {
  BarrierRun run;
  int lists = 0;
  // The lists in use are counted first, because every progress report needs the total. List
  // numbers start at 1.
  for (int k = 1; k <= kNumParamLists; ++k) {
    if (s.use_paramlist[static_cast<std::size_t>(k)] != 0) ++lists;
  }
  int list = 0;
  for (int k = 1; k <= kNumParamLists; ++k) {
    if (s.use_paramlist[static_cast<std::size_t>(k)] == 0) continue;
    const int voltages = ramp_voltage_count(s.list(k));
    // Counts positions among the lists in use, not list numbers: with lists 1 and 3 in use, list 3
    // is reported as 2 of 2.
    control.report({++list, lists, 0, voltages});
    if (const auto error = save_barrier_param(s, k)) {
      add_file_error(run.messages, *error, "The barrier model was not run.");
      return run;
    }
    const SolverOutcome outcome = runner.run_watched(kBarrierSolverProgram, {}, control);
    if (outcome.kind == SolverOutcome::Kind::Stopped) {
      // Removed before returning, so a half-written curve cannot be taken for a result later.
      remove_partial_result(kBarrierResultFile);
      run.is_stopped = true;
      return run;
    }
    // A solver that failed adds console lines here, and the loop goes on to the next list.
    report_solver_outcome(run.messages, kBarrierSolverProgram, {}, outcome);
    control.report({list, lists, voltages, voltages});
  }
  run.net_current = read_barrier_net_current();
  return run;
}

}  // namespace kv
