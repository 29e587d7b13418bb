// One run of the PNP solver program: the run file in, the current-voltage, potential-profile and
// concentration-profile files out.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pnp_solver.h"

namespace kv::pnp {

// The ramp can hold no more voltages than this.
inline constexpr std::size_t kMaxVoltages = 500;

// Voltages (V) from initial_V towards final_V by |step_V|, final_V included when it falls on the
// ramp within 1e-9 V; a step of 0, or of exactly 1.0 with equal ends, gives initial_V alone.
// At most kMaxVoltages; `truncated` tells whether the ramp was longer.
std::vector<double> ramp_voltages(double initial_V, double final_V, double step_V, bool& truncated);

// The zero-current voltage of the pore between -500 and +500 mV, to 1e-6 mV, found from the
// solutions the ramp left; nothing when the current keeps its sign over that range.
struct ReversalResult {
  std::optional<double> voltage_mV;
  std::optional<PoreState> state;  // a solution within 1e-6 mV of the reversal voltage
  bool is_complete = true;         // false when a solve failed during the search
};

// One converged voltage of the ramp.
struct RampPoint {
  double voltage_V = 0.0;
  PoreCurrents currents;
};

// The ramp solved in order, each voltage started from the last converged one.
struct RampResult {
  std::vector<RampPoint> points;             // converged voltages in ramp order
  std::vector<double> failed_voltages_V;     // voltages without a converged solution
  std::optional<PoreState> initial_state;    // solution at the ramp's first voltage
  std::optional<PoreState> lowest, highest;  // solutions at the lowest and highest converged V
  // The first pair of neighbouring converged voltages between which the current changes sign.
  std::optional<PoreState> bracket_low, bracket_high;
};

RampResult solve_ramp(PnpSolver& solver, const std::vector<double>& voltages_V);

ReversalResult find_reversal(PnpSolver& solver, const RampResult& ramp);

// Chord conductance I/(V - Vrev) in pS for each ramp point (slope conductance within 1e-6 mV of
// Vrev; I/V, and 0 at 0 mV, when there is no Vrev).
std::vector<double> chord_conductances(PnpSolver& solver, const RampResult& ramp,
                                       const ReversalResult& reversal);

// The whole program: arguments without the program name; messages go to `err`. Returns the
// exit status: 0 when every voltage converged, 1 when some did not or a result could not be
// written, 2 for bad input.
int run_dopnp(const std::vector<std::string>& arguments, std::ostream& err);

}  // namespace kv::pnp
