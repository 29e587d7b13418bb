// Steady state of the 2-barrier 1-site single-occupancy scheme, solved in closed form on the
// logarithms of the rate constants.
#include "barrier_model/barrier_model.h"

#include <cmath>

#include "barrier_model/steady_state.h"

namespace kv::barrier {

// Solves the barrier model at one voltage, or point by point along a curve. Each point carries its
// own voltage and solutions, and its result does not depend on the points before it. The
// calculation itself is done by the steady_state template, here in double.
SteadyState solve_steady_state(const BarrierModel& model, double voltage_mV,
                               const Solutions& solutions) {
  const auto ion = [](const IonProfile& p) {
    // The initialisers are positional, so their order must match the fields of IonEnergies.
    return IonEnergies<double>{p.outer_barrier_kT, p.well_kT, p.inner_barrier_kT, p.valence};
  };
  const SteadyStateOf<double> state = steady_state<double>(
      ion(model.ion1), ion(model.ion2),
      {model.positions.outer_barrier, model.positions.well, model.positions.inner_barrier},
      voltage_mV, solutions, model.temperature_K);
  return {state.occupancy,       state.ion1_flux,       state.ion2_flux,
          state.ion1_current_pA, state.ion2_current_pA, state.net_current_pA};
}

BarrierCurve solve_barrier_curve(const BarrierInput& input) {
  BarrierCurve curve;
  curve.points.reserve(input.points.size());
  for (std::size_t i = 0; i < input.points.size(); ++i) {
    const VoltagePoint& point = input.points[i];
    const SteadyState state = solve_steady_state(input.model, point.voltage_mV, point.solutions);
    // The two ion fluxes are not part of this test.
    const bool finite = std::isfinite(state.occupancy) && std::isfinite(state.net_current_pA) &&
                        std::isfinite(state.ion1_current_pA) &&
                        std::isfinite(state.ion2_current_pA);
    if (!finite) {
      // The caller gets a full curve or no points at all. If the third point fails, the two solved
      // ones are dropped and nonfinite_point is 2.
      curve.points.clear();
      curve.nonfinite_point = i;
      return curve;
    }
    curve.points.push_back(CurvePoint{point.voltage_mV, state});
  }
  return curve;
}

}  // namespace kv::barrier
