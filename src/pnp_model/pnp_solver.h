// Steady state of the 1-D Poisson-Nernst-Planck pore: Newton's method on the potential and the
// logarithms of the two concentrations, with Scharfetter-Gummel fluxes, and the continuation in
// voltage and in fixed charge that carries it to strongly charged pores.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "pnp_model/pore_model.h"

namespace kv::pnp {

// A solution (or a Newton iterate) on the grid nodes 0..intervals.
struct PoreState {
  double voltage_V = 0.0;          // membrane potential, inside minus outside
  std::vector<double> potential;   // e·phi/(k_B·T), 0 at the extracellular end
  std::vector<double> log_cation;  // ln(c+ in mol/m³)
  std::vector<double> log_anion;   // ln(c- in mol/m³)
};

// How one Newton solve ended: converged, out of iterations, no smaller step for many
// iterations, or a step that is not a number.
enum class SolveOutcome { Converged, MaxIterations, Stalled, Diverged };

// Fluxes through the pore of a converged state.
struct PoreCurrents {
  double cation_flux = 0.0;  // ions/s, positive for ions leaving the cell
  double anion_flux = 0.0;   // ions/s, positive for ions leaving the cell
  double current_pA = 0.0;   // positive outward
  // Largest deviation of the current through one face from the mean, relative to the current
  // plus the diffusive scale of the pore; near 0 at convergence.
  double face_spread = 0.0;
};

// Straight-line start: potential linear from 0 to V, log-concentrations linear between baths.
PoreState linear_state(const PoreModel& pore, double voltage_V);

// Solves one pore; holds the work arrays of the block-tridiagonal elimination, so that the many
// solves of a run reuse them.
class PnpSolver {
 public:
  // A 3x3 block of the Newton matrix, row by row; a right side or step of one node.
  using Block = std::array<double, 9>;
  using Vector = std::array<double, 3>;
  // A block coupling a node to its neighbour: the identity in row 0, and entries 10, 11, 20
  // and 22 (the other entries are zero).
  struct Coupling {
    double a10 = 0.0, a11 = 0.0, a20 = 0.0, a22 = 0.0;
  };

  explicit PnpSolver(const PoreModel& pore);
  const PoreModel& pore() const { return pore_; }

  // Newton iterations from `state` at voltage_V (boundary values are set here) with the wall
  // charge scaled by charge_fraction; `state` holds the solution when the outcome is Converged.
  SolveOutcome newton_solve(PoreState& state, double voltage_V, double charge_fraction = 1.0,
                            int* iterations = nullptr);

  // A solution from nothing: a direct solve, else the wall charge ramped up from 0, else the
  // charge ramped at 0 V followed by a voltage ramp. Nothing when every way fails.
  std::optional<PoreState> solve_cold(double voltage_V);

  // A solution at voltage_V started from a neighbouring solution, with smaller voltage steps in
  // between where a direct step fails.
  std::optional<PoreState> solve_from(const PoreState& from, double voltage_V);

  // currents() of the state the latest converged Newton solve left, which every solve above
  // returns.
  const PoreCurrents& converged_currents() const { return converged_currents_; }

  // For the state the latest converged solve left: the change of its current (pA) per unit of a
  // parameter that changes the fixed charge at node i by d_fixed_charge[i] (mol/m³ per unit,
  // size intervals+1). One forward and back substitution with the factors of the last Newton
  // step, which solves the linearised equations for the change of the unknowns.
  double current_sensitivity(const PoreState& state, const std::vector<double>& d_fixed_charge);
  // The same for `count` parameters at once (d_fixed_charges[j], d_current_pA[j] for parameter
  // j), in one sweep over the factors.
  void current_sensitivities(const PoreState& state, const std::vector<double>* d_fixed_charges,
                             std::size_t count, double* d_current_pA);

 private:
  bool ramp_charge(PoreState& s, double from_fraction, double to_fraction, int depth);
  bool charge_continuation(PoreState& s);
  bool ramp_voltage(PoreState& s, double voltage_V, int depth);
  void update_terms(const PoreState& s);

  const PoreModel& pore_;
  // Per node: concentrations (mol/m³); per face: Bernoulli function and its derivative, and
  // room for one more value (the exponentials of a pass, or the potential drops before a step).
  std::vector<double> cation_, anion_, bernoulli_, bernoulli_slope_, face_work_;
  // Per interior node: inverse of the reduced diagonal block, upper block, reduced right side.
  PoreCurrents converged_currents_;
  std::vector<Block> inverse_;
  std::vector<Coupling> lower_, upper_;
  std::vector<Vector> rhs_, sensitivity_;
  std::vector<double> sensitivity_sums_;
};

PoreCurrents currents(const PoreModel& pore, const PoreState& state);

// The start at voltage_V extrapolated from three solutions at distinct voltages, every unknown
// on the parabola through their values against voltage: along a ramp it leaves Newton about one
// step from the solution.
PoreState extrapolated(const PoreState& a, const PoreState& b, const PoreState& c,
                       double voltage_V);

// Whether every unknown of the state is a finite number.
bool is_finite(const PoreState& state);

}  // namespace kv::pnp
