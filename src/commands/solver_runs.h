// The run buttons of the models computed by the solver programs: the panels are read into the
// state, the run goes to the background tasks (the solver is started, its results read), and
// what it found is stored, shown on the panels and drawn. A stopped run keeps nothing: the
// curves, graph and fields stay as they were and the console says the run was stopped.
#pragma once

#include "solvers/barrier_run.h"
#include "solvers/pnp_run.h"
#include "solvers/solver_runner.h"
#include "solvers/woodhull_run.h"
#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Commit on the barrier model's run button. Every list takes the barrier panel's ramp and
// concentrations; for each list in use the solver runs on that list's input files; the result
// of the last run is read, drawn and its reversal potential marked. current_parameter ends as
// the first list in use. An input file that cannot be written abandons the run with an
// "! Error" popup naming it.
void button_run_barrier(ModelState& state, Ui& ui, SolverRunner& runner);

// Commit on the Woodhull run button. The barrier solver runs once on list 1 with the Woodhull
// panel's single-ion profile; the unblocked current (times the number of channels), the blocked
// current and, for block from one side, the binding free energy at each voltage fill the
// simulated store (type 1).
void button_barrier_woodhull_iv(ModelState& state, Ui& ui, SolverRunner& runner);

// Commit on the PNP run button. Takes every panel into the state and runs every list in use;
// with the I-V/profile switch on I-V the current-voltage view follows, otherwise the potential
// view. current_parameter ends as the first list in use.
void button_run_pnp(ModelState& state, Ui& ui, SolverRunner& runner);

// The two halves of each button for callers that run the solver themselves (the command
// line): the panels read into the state before the run, and what the run found stored, shown on
// the panels and drawn after it. read_pnp_run_panels returns the I-V/profile switch (true: I-V).
void read_barrier_run_panels(ModelState& state, Panels& panels);
void show_barrier_run(ModelState& state, Ui& ui, const BarrierRun& run);
void read_woodhull_run_panels(ModelState& state, Ui& ui);
void show_woodhull_run(ModelState& state, Ui& ui, const WoodhullRun& run);
bool read_pnp_run_panels(ModelState& state, Panels& panels);
void show_pnp_run(ModelState& state, Ui& ui, const PnpRun& run, bool iv_mode);

// The console line of a run stopped by the user, e.g. "PNP run stopped by the user; no
// results were kept.\n".
std::string stopped_run_line(std::string_view run_title);

}  // namespace kv
