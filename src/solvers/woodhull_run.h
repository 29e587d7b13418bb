// The run of the Woodhull block model: the unblocked curve of the permeant ion from the barrier
// solver, then the block applied at every voltage.
#pragma once

#include <optional>

#include "io/barrier_files.h"
#include "solvers/solver_runner.h"
#include "state/messages.h"
#include "state/model_state.h"
#include "state/run_control.h"

namespace kv {

struct WoodhullCurves {
  ResultPoints unblocked;           // x = voltage (mV), value1 = current of one channel (pA)
  SimArray blocked_current_pA{};    // macroscopic, number of channels applied
  SimArray binding_energy_kcal{};   // free energy of binding; block from one side only
  bool has_binding_energy = false;  // false for a permeant blocker
  std::optional<double> vrev_mV;    // reversal potential of the unblocked macroscopic current
};

struct WoodhullRun {
  Messages messages;
  bool is_stopped = false;               // stopped on request; no result file is left
  std::optional<WoodhullCurves> curves;  // nothing when the run gave no result
};

// The barrier solver runs once on list 1 with the Woodhull panel's single-ion profile (the
// second ion shut out by 500 kT barriers), on a copy of the state: the barrier model's own
// energies and list-1 concentrations stay as they are. The unblocked current times the number
// of channels is blocked at each voltage; for block from one side the binding free energy is
// computed too.
WoodhullRun run_woodhull_model(const ModelState& state, SolverRunner& runner,
                               const RunControl& control);

}  // namespace kv
