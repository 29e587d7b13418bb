// The continuations of the multi-species solver: in fixed charge at one voltage, and along the
// voltage, with the same stages and halvings as the two-ion solver.
#include "pnp_model/mixture_solver.h"

#include <algorithm>
#include <cmath>

namespace kv::pnp {
namespace species_detail {

// Ten halvings allow pieces as small as 1/1024 of a step before a continuation gives up.
constexpr int kLargestHalvings = 10;

std::unique_ptr<SpeciesNewton> newton_for(const SpeciesPoreModel& m);

// The old solution with the potential difference added as a linear ramp.
SpeciesState shifted(const SpeciesPoreModel& m, const SpeciesState& from, double voltage_V) {
  SpeciesState s = from;
  const int n = m.pore.intervals;
  const double du = (voltage_V - from.voltage_V) / m.pore.thermal_voltage_V();
  // Node 0 keeps its potential and node n takes the full change: with 100 intervals, node 50 gets
  // half. The change is in units of the thermal voltage, like the potential itself.
  for (int i = 0; i <= n; ++i) s.potential[i] += du * i / n;
  s.voltage_V = voltage_V;
  return s;
}

}  // namespace species_detail

SpeciesSolver::SpeciesSolver(const SpeciesPoreModel& model)
    : model_(model), newton_(species_detail::newton_for(model)) {}

// Moves s from one fraction of the fixed charge to another, splitting the step where Newton fails:
// 0.4 to 0.7 becomes 0.4 to 0.55 to 0.7. On failure s may be left at a fraction reached on the
// way.
bool SpeciesSolver::ramp_charge(SpeciesState& s, double from_fraction, double to_fraction,
                                int depth) {
  SpeciesState trial = s;
  if (newton_solve(trial, s.voltage_V, to_fraction) == SolveOutcome::Converged) {
    s = std::move(trial);
    return true;
  }
  if (depth >= species_detail::kLargestHalvings) return false;
  const double middle = 0.5 * (from_fraction + to_fraction);
  return ramp_charge(s, from_fraction, middle, depth + 1) &&
         ramp_charge(s, middle, to_fraction, depth + 1);
}

bool SpeciesSolver::charge_continuation(SpeciesState& s) {
  // The pore without fixed charge comes first; its solution starts the steps up to the full
  // charge.
  if (newton_solve(s, s.voltage_V, 0.0) != SolveOutcome::Converged) return false;
  double fraction = 0.0;
  for (double next : {0.1, 0.2, 0.4, 0.7, 1.0}) {
    if (!ramp_charge(s, fraction, next, 0)) return false;
    fraction = next;
  }
  return true;
}

bool SpeciesSolver::ramp_voltage(SpeciesState& s, double voltage_V, int depth) {
  SpeciesState trial = species_detail::shifted(model_, s, voltage_V);
  if (newton_solve(trial, voltage_V) == SolveOutcome::Converged) {
    s = std::move(trial);
    return true;
  }
  if (depth >= species_detail::kLargestHalvings) return false;
  // Taken before the recursion, because the first half moves s and its voltage: a step from 0 to
  // 0.1 V goes through 0.05 V. If the second half fails, s stays at an intermediate voltage.
  const double middle = 0.5 * (s.voltage_V + voltage_V);
  return ramp_voltage(s, middle, depth + 1) && ramp_voltage(s, voltage_V, depth + 1);
}

std::optional<SpeciesState> SpeciesSolver::solve_cold(double voltage_V) {
  SpeciesState direct = linear_species_state(model_, voltage_V);
  if (newton_solve(direct, voltage_V) == SolveOutcome::Converged) return direct;
  // Built afresh because the failed attempt worked on direct in place.
  SpeciesState staged = linear_species_state(model_, voltage_V);
  if (charge_continuation(staged)) return staged;
  // At 0 V this last route would only repeat the charge steps that have just failed.
  if (voltage_V != 0.0) {
    SpeciesState from_rest = linear_species_state(model_, 0.0);
    if (charge_continuation(from_rest) && ramp_voltage(from_rest, voltage_V, 0)) return from_rest;
  }
  return std::nullopt;
}

std::optional<SpeciesState> SpeciesSolver::solve_from(const SpeciesState& from, double voltage_V) {
  // The continuation works on a copy, so a failure leaves the caller's state as it was.
  SpeciesState s = from;
  if (ramp_voltage(s, voltage_V, 0)) return s;
  return std::nullopt;
}

// The parabola through three solutions, whose voltages must differ. From 0, 10 and 20 mV to 30 mV
// the weights are 1, -3 and 3.
SpeciesState extrapolated(const SpeciesState& a, const SpeciesState& b, const SpeciesState& c,
                          double voltage_V) {
  const double va = a.voltage_V, vb = b.voltage_V, vc = c.voltage_V, v = voltage_V;
  const double wa = (v - vb) * (v - vc) / ((va - vb) * (va - vc));
  const double wb = (v - va) * (v - vc) / ((vb - va) * (vb - vc));
  const double wc = (v - va) * (v - vb) / ((vc - va) * (vc - vb));
  SpeciesState s = c;
  s.voltage_V = voltage_V;
  const auto mix = [&](const std::vector<double>& x, const std::vector<double>& y,
                       const std::vector<double>& z, std::vector<double>& out) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = wa * x[i] + wb * y[i] + wc * z[i];
  };
  mix(a.potential, b.potential, c.potential, s.potential);
  mix(a.log_conc, b.log_conc, c.log_conc, s.log_conc);
  return s;
}

bool is_finite(const SpeciesState& s) {
  const auto finite = [](const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
  };
  return std::isfinite(s.voltage_V) && finite(s.potential) && finite(s.log_conc);
}

}  // namespace kv::pnp
