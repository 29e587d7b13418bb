// Steady state of the 1-D Poisson-Nernst-Planck pore: Newton's method on the potential and the
// logarithms of the two concentrations, with Scharfetter-Gummel fluxes, and the continuation in
// voltage and in fixed charge that carries it to strongly charged pores.
#pragma once

#include <optional>
#include <vector>

#include "pore_model.h"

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

// Newton iterations from `state` at voltage_V (boundary values are set here) with the wall charge
// scaled by charge_fraction; `state` holds the solution when the outcome is Converged.
SolveOutcome newton_solve(const PoreModel& pore, PoreState& state, double voltage_V,
                          double charge_fraction = 1.0, int* iterations = nullptr);

// A solution from nothing: a direct solve, else the wall charge ramped up from 0, else the
// charge ramped at 0 V followed by a voltage ramp. Nothing when every way fails.
std::optional<PoreState> solve_cold(const PoreModel& pore, double voltage_V);

// A solution at voltage_V started from a neighbouring solution, with smaller voltage steps in
// between where a direct step fails.
std::optional<PoreState> solve_from(const PoreModel& pore, const PoreState& from, double voltage_V);

PoreCurrents currents(const PoreModel& pore, const PoreState& state);

}  // namespace kv::pnp
