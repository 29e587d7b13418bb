// The run of the two-ion barrier model: input files and one solver run for every parameter list
// in use, then the current-voltage view of the result.
#pragma once

#include "solvers/solver_runner.h"
#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Commit on the barrier model's run button. Every list takes the barrier panel's ramp and
// concentrations; for each list in use the solver runs on that list's input files; the result
// of the last run is read, drawn and its reversal potential marked. current_parameter ends as
// the first list in use. An input file that cannot be written abandons the run with an
// "! Error" popup naming it.
void button_run_barrier(ModelState& state, Ui& ui, SolverRunner& runner);

}  // namespace kv
