// The run of the two-ion barrier model: input files and one solver run for every parameter list
// in use, then the current-voltage curve read from the last run's result.
#pragma once

#include <optional>

#include "solvers/solver_results.h"
#include "solvers/solver_runner.h"
#include "state/messages.h"
#include "state/model_state.h"
#include "state/run_control.h"

namespace kv {

struct BarrierRun {
  Messages messages;                     // solver messages and failures, in order
  bool is_stopped = false;               // stopped on request; no result file is left
  std::optional<CurveRead> net_current;  // othe1.dat after the runs; nothing when abandoned
};

// For each list in use (whose ramp and concentrations the caller has taken from the barrier
// panel) writes the solver's input files and runs the barrier solver; then reads the net
// current of one channel. An input file that cannot be written abandons the run with an
// "! Error" popup naming it. Progress: list k of the lists in use.
BarrierRun run_barrier_model(const ModelState& state, SolverRunner& runner,
                             const RunControl& control);

}  // namespace kv
