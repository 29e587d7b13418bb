// The run of the PNP pore model: the charge profile, one run file and one solver run for every
// parameter list in use, then the results of every list read back.
#pragma once

#include <string>

#include "solvers/solver_results.h"
#include "solvers/solver_runner.h"
#include "state/messages.h"
#include "state/model_state.h"
#include "state/run_control.h"

namespace kv {

struct PnpRun {
  Messages messages;
  bool is_stopped = false;    // stopped on request; no result file of this run is left
  bool is_abandoned = false;  // refused or an input file could not be written: nothing to show
  // I-V mode: each used list's current; profile mode: its potential profile.
  ListCurvesRead results;
};

// Refuses to run (with an "! Error" popup naming the list and the field) when a used list's
// file names are not plain file names of the working directory; writes the charge profile
// under the first used list's charge_file; for each list k in use deletes its three old result
// files, writes run.k and runs "dopnp run.k"; then reads the results. iv_mode: a voltage ramp
// (I-V) or the profiles at the initial voltage alone. A file that cannot be written abandons
// the run with an "! Error" popup naming it. Progress: list k of the lists in use, with the
// voltages of its ramp.
PnpRun run_pnp_model(const ModelState& state, bool iv_mode, SolverRunner& runner,
                     const RunControl& control);

// The run file of list k: "run.k".
std::string pnp_run_file_name(int k);

}  // namespace kv
