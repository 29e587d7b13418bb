// The run of the PNP pore model: the charge profile, one run file and one solver run for every
// parameter list in use, then the current-voltage or potential view of the results.
#pragma once

#include "solvers/solver_runner.h"
#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Commit on the PNP run button. Takes every panel into the state; refuses to run (with an
// "! Error" popup naming the list and the field) when a used list's file names are not plain
// file names of the working directory; writes the charge profile under the first used list's
// charge_file; for each list k in use deletes its three old result files, writes run.k and
// runs "dopnp run.k". current_parameter ends as the first list in use. With the I-V/profile
// switch on I-V the current-voltage view follows, otherwise the potential view. A file that
// cannot be written abandons the run with an "! Error" popup naming it.
void button_run_pnp(ModelState& state, Ui& ui, SolverRunner& runner);

// The run file of list k: "run.k".
std::string pnp_run_file_name(int k);

}  // namespace kv
