// The Woodhull model's run.
#include "solvers/woodhull_run.h"

#include <algorithm>
#include <memory>

#include "models/reversal.h"
#include "models/woodhull_block.h"
#include "solvers/solver_run_common.h"

namespace kv {

namespace {

// Barrier energies of the second ion that keep it out of the channel, and its concentration.
constexpr double kExcludedBarrier = 500.0;  // kT
constexpr double kExcludedWell = -0.01;     // kT
constexpr double kExcludedConc = 0.0001;    // M

// Overwrites the barrier model's ion 1 energies, barrier positions and list 1 concentrations, so
// the caller must pass a copy of the state. Ion 2 gets the excluded profile and the same low
// concentration on both sides.
void substitute_single_ion_problem(ModelState& s) {
  s.barrier_dd2 = s.woodhull_barrier_dd2;
  s.barrier_dd3 = s.woodhull_barrier_dd3;
  s.barrier_dd4 = s.woodhull_barrier_dd4;
  s.barrier_ga1 = s.woodhull_barrier_ga1;
  s.barrier_ga2 = s.woodhull_barrier_ga2;
  s.barrier_ga3 = s.woodhull_barrier_ga3;
  s.barrier_gb1 = kExcludedBarrier;
  s.barrier_gb2 = kExcludedWell;
  s.barrier_gb3 = kExcludedBarrier;
  ParamList& l = s.list(1);
  l.ion1_internal_conc = s.woodhull_internal_permeant_conc;
  l.ion1_external_conc = s.woodhull_external_permeant_conc;
  l.ion2_internal_conc = kExcludedConc;
  l.ion2_external_conc = kExcludedConc;
}

// Scales the one-channel curve to all channels, then applies the block point by point. With 100
// channels, 0.5 pA per channel and an unblocked fraction of 0.4, current_pA is 50 and the blocked
// current is 20 pA.
WoodhullCurves block(const ModelState& s, const ResultPoints& unblocked) {
  WoodhullCurves curves;
  curves.unblocked = unblocked;
  // Keeps the loops inside the 500-element arrays; a negative count becomes 0 instead of turning
  // huge in the cast to size_t.
  const int n = std::clamp(unblocked.n, 0, kMaxSimulatedPoints);
  // Macroscopic unblocked current: one channel's current times the number of channels.
  SimArray current_pA{};
  for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
    current_pA[j] = s.woodhull_num_channels * unblocked.value1[j];
  }
  curves.vrev_mV = zero_crossing(unblocked.x.data(), current_pA.data(), n);
  curves.has_binding_energy = s.woodhull_internal_external != PERMEANT_BLOCK;
  for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
    const double v = unblocked.x[j];  // mV
    // At the reversal potential the current is set to 0 without calling the block model. An empty
    // vrev_mV equals no voltage, so then every point goes through unblocked_fraction.
    curves.blocked_current_pA[j] =
        v == curves.vrev_mV ? 0.0 : woodhull::unblocked_fraction(s, v) * current_pA[j];
    if (curves.has_binding_energy) {
      curves.binding_energy_kcal[j] = woodhull::binding_free_energy(s, v);
    }
  }
  return curves;
}

}  // namespace

WoodhullRun run_woodhull_model(const ModelState& state, SolverRunner& runner,
                               const RunControl& control) {
  WoodhullRun run;
  // ModelState holds its curve and fit tables by value, so this copy goes on the heap to spare the
  // stack.
  const auto single_ion = std::make_unique<ModelState>(state);
  substitute_single_ion_problem(*single_ion);
  const int voltages = ramp_voltage_count(single_ion->list(1));
  control.report({1, 1, 0, voltages});
  if (const auto error = save_barrier_param(*single_ion, 1)) {
    add_file_error(run.messages, *error, "The Woodhull model was not run.");
    return run;
  }
  const SolverOutcome outcome = runner.run_watched(kBarrierSolverProgram, {}, control);
  // A stop returns before any result is read, and the partial file is removed so that it cannot
  // pass for a finished curve.
  if (outcome.kind == SolverOutcome::Kind::Stopped) {
    remove_partial_result(kBarrierResultFile);
    run.is_stopped = true;
    return run;
  }
  report_solver_outcome(run.messages, kBarrierSolverProgram, {}, outcome);
  control.report({1, 1, voltages, voltages});

  const auto results = read_barrier_iv_results();
  if (!results) {
    run.messages.console(std::string("Error opening ") + kBarrierResultFile + " for read.\n");
    return run;
  }
  // The block works from the caller's state; the altered copy was the barrier solver's input.
  run.curves = block(state, *results);
  return run;
}

}  // namespace kv
