// A voltage ramp through the PNP pore: the current, fluxes and chord conductance at every
// voltage, the reversal voltage, and the potential and concentration profiles at the first
// voltage, as values. Callers that solve many times pass the previous call's solution as a warm
// start; a run control is polled between voltages and told how many are done.
#pragma once

#include <optional>
#include <vector>

#include "pnp_model/pnp_solver.h"
#include "state/run_control.h"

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
  bool is_stopped = false;         // the run control asked to stop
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
  // The currents (pA) of the four states above as their solves gave them, which decided the
  // bracket: a current recomputed from a state may differ in its last bits, and so in its sign
  // where it is noise about 0.
  double lowest_pA = 0.0, highest_pA = 0.0, bracket_low_pA = 0.0, bracket_high_pA = 0.0;
  bool is_stopped = false;
};

// `warm_start` (optional) starts the first voltage; the ramp stops early, leaving
// `is_stopped`, when `control` asks for it.
RampResult solve_ramp(PnpSolver& solver, const std::vector<double>& voltages_V,
                      const PoreState* warm_start = nullptr, const RunControl* control = nullptr,
                      RunProgress where = {});

ReversalResult find_reversal(PnpSolver& solver, const RampResult& ramp,
                             const RunControl* control = nullptr);

// Chord conductance I/(V - Vrev) in pS for each ramp point (slope conductance within 1e-6 mV of
// Vrev; I/V, and 0 at 0 mV, when there is no Vrev).
std::vector<double> chord_conductances(PnpSolver& solver, const RampResult& ramp,
                                       const ReversalResult& reversal);

// One voltage of the current-voltage curve; fluxes are positive for ions leaving the cell.
struct PnpIvPoint {
  double voltage_mV = 0.0;
  double current_pA = 0.0;
  double conductance_pS = 0.0;  // chord conductance; not finite where none could be formed
  double cation_flux_per_s = 0.0;
  double anion_flux_per_s = 0.0;
};

// One node of the profiles at the ramp's first voltage.
struct PnpProfilePoint {
  double position_A = 0.0;  // from the extracellular end
  double potential_mV = 0.0;
  double cation_M = 0.0;
  double anion_M = 0.0;
};

// The profiles hold at most this many nodes, spread evenly over the grid.
inline constexpr std::size_t kMaxProfileNodes = 500;

struct PnpResult {
  bool is_ramp_truncated = false;           // the ramp was cut at kMaxVoltages
  std::vector<double> failed_voltages_V;    // voltages without a converged solution
  std::vector<PnpIvPoint> iv;               // the converged voltages in ramp order
  std::optional<double> reversal_mV;        // zero-current voltage between -500 and +500 mV
  bool is_reversal_search_complete = true;  // false: a solve failed, conductances are I/V
  std::vector<PnpProfilePoint> profile;     // empty when the first voltage has no solution
  // The solution at the ramp's first voltage: the warm start of a next call on the same ramp.
  std::optional<PoreState> first_state;
  bool is_stopped = false;  // the run control asked to stop: nothing else is set
};

// Solves the ramp of `inputs`. The first voltage starts from `warm_start` when it is given and
// has the grid of these inputs, else from nothing. `control`, when given, is polled before each
// voltage and between the solves of the reversal search, and receives `where` with the voltages
// done and their total after each voltage.
PnpResult solve_pnp(const PnpInputs& inputs, const PoreState* warm_start = nullptr,
                    const RunControl* control = nullptr, RunProgress where = {});

}  // namespace kv::pnp
