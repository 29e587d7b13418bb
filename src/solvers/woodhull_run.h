// The run of the Woodhull block model: the unblocked curve of the permeant ion from the barrier
// solver, then the block applied at every voltage.
#pragma once

#include "solvers/solver_runner.h"
#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Commit on the Woodhull run button. The barrier solver runs once on list 1 with the Woodhull
// panel's single-ion profile (the second ion shut out by 500 kT barriers); the barrier model's
// own energies, positions and list-1 concentrations are put back afterwards. The unblocked
// current (times the number of channels), the blocked current and, for block from one side,
// the binding free energy at each voltage fill the simulated store (type 1).
void button_barrier_woodhull_iv(ModelState& state, Ui& ui, SolverRunner& runner);

}  // namespace kv
