// The Woodhull model's run.
#include "runs/woodhull_run.h"

#include <cmath>
#include <string>

#include "models/reversal.h"
#include "models/woodhull_block.h"

namespace kv {

// Builds the permeant ion's unblocked curve point by point, finds its zero crossing, then goes
// over the same voltages again to apply the block. The second pass has to wait because it needs
// the reversal potential of the whole curve. The curves are gathered in a local and handed over at
// the end, so a stop or an error returns a result without them.
WoodhullRunResult run_woodhull(const WoodhullRequest& request, const RunControl& control) {
  WoodhullRunResult run;
  const barrier::BarrierInput input = barrier_input(request.single_ion, request.ramp);
  const int total = static_cast<int>(input.points.size());
  const WoodhullParams& block = request.block;
  WoodhullCurves c;
  c.has_binding_energy = block.woodhull_internal_external != PERMEANT_BLOCK;
  std::vector<double> macroscopic_pA;
  for (int i = 0; i < total; ++i) {
    if (control.stop_requested()) {
      run.is_stopped = true;
      return run;
    }
    const barrier::VoltagePoint& at = input.points[static_cast<std::size_t>(i)];
    const double current_pA =
        barrier::solve_steady_state(input.model, at.voltage_mV, at.solutions).net_current_pA;
    // Checked before anything is stored, so an infinite or NaN current never reaches the search
    // for the zero crossing.
    if (!std::isfinite(current_pA)) {
      run.messages.popup("! Error",
                         "The Woodhull model's permeant ion has no finite current at " +
                             std::to_string(at.voltage_mV) +
                             " mV: check the energies and concentrations.\n"
                             "The Woodhull model was not run.");
      return run;
    }
    c.voltage_mV.push_back(at.voltage_mV);
    c.unblocked_pA.push_back(current_pA);
    macroscopic_pA.push_back(block.woodhull_num_channels * current_pA);
    // Reported once the point is done: with 5 voltages the first report says 1 of 5 and the last 5
    // of 5.
    control.report({1, 1, i + 1, total});
  }
  c.vrev_mV = zero_crossing(c.voltage_mV.data(), macroscopic_pA.data(), total);
  for (int i = 0; i < total; ++i) {
    const auto j = static_cast<std::size_t>(i);
    const double v = c.voltage_mV[j];
    c.blocked_current_pA.push_back(
        v == c.vrev_mV ? 0.0
                       : woodhull::unblocked_fraction(block, request.temperature_K, v) *
                             macroscopic_pA[j]);
    c.binding_energy_kcal.push_back(
        c.has_binding_energy ? woodhull::binding_free_energy(block, request.temperature_K, v)
                             : 0.0);
  }
  run.curves = std::move(c);
  return run;
}

}  // namespace kv
