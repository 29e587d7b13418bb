// Steady state of the PNP pore with two to six mobile species: Newton's method on the potential
// and the logarithm of every concentration, with Scharfetter-Gummel fluxes for each valence, a
// block-tridiagonal elimination with one (species + 1)-square block per node, and the same
// continuation in voltage and in fixed charge as the two-ion solver.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "pnp_model/pnp_solver.h"
#include "pnp_model/mixture_pore_model.h"

namespace kv::pnp {

// A solution (or a Newton iterate) on the grid nodes 0..intervals.
struct SpeciesState {
  double voltage_V = 0.0;
  std::vector<double> potential;  // e·phi/(k_B·T), 0 at the extracellular end
  std::vector<double> log_conc;   // ln(c in mol/m³), node by node: [node·species + species]
};

// Fluxes of a converged state.
struct SpeciesCurrents {
  std::vector<double> flux;  // ions/s per species, positive for ions leaving the cell
  double current_pA = 0.0;   // positive outward
  // Largest deviation of the current through one face from the mean, relative to the current
  // plus the diffusive scale of the pore; near 0 at convergence.
  double face_spread = 0.0;
};

// Straight-line start: potential linear from 0 to V, log-concentrations linear between baths.
SpeciesState linear_species_state(const SpeciesPoreModel& model, double voltage_V);

// The start at voltage_V on the parabola through three solutions at distinct voltages.
SpeciesState extrapolated(const SpeciesState& a, const SpeciesState& b, const SpeciesState& c,
                          double voltage_V);

bool is_finite(const SpeciesState& state);

SpeciesCurrents species_currents(const SpeciesPoreModel& model, const SpeciesState& state);

// The Newton iteration for one number of species; holds the work arrays.
class SpeciesNewton {
 public:
  virtual ~SpeciesNewton() = default;
  virtual SolveOutcome solve(SpeciesState& state, double voltage_V, double charge_fraction) = 0;
  virtual const SpeciesCurrents& converged_currents() const = 0;
};

// Solves one pore: Newton solves, and the continuations that reach a solution from nothing or
// from a neighbouring voltage.
class SpeciesSolver {
 public:
  explicit SpeciesSolver(const SpeciesPoreModel& model);
  const SpeciesPoreModel& model() const { return model_; }

  // Newton iterations from `state` at voltage_V with the wall charge scaled by charge_fraction.
  SolveOutcome newton_solve(SpeciesState& state, double voltage_V, double charge_fraction = 1.0) {
    return newton_->solve(state, voltage_V, charge_fraction);
  }
  // A direct solve, else the wall charge ramped up from 0, else the charge ramped at 0 V
  // followed by a voltage ramp; nothing when every way fails.
  std::optional<SpeciesState> solve_cold(double voltage_V);
  // From a neighbouring solution, with smaller voltage steps in between where a step fails.
  std::optional<SpeciesState> solve_from(const SpeciesState& from, double voltage_V);
  // The currents of the state the latest converged solve left.
  const SpeciesCurrents& converged_currents() const { return newton_->converged_currents(); }

 private:
  bool ramp_charge(SpeciesState& s, double from_fraction, double to_fraction, int depth);
  bool charge_continuation(SpeciesState& s);
  bool ramp_voltage(SpeciesState& s, double voltage_V, int depth);

  const SpeciesPoreModel& model_;
  std::unique_ptr<SpeciesNewton> newton_;
};

}  // namespace kv::pnp
