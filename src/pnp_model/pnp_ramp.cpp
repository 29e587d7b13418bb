// The voltage ramp, the reversal voltage and chord conductances, and the profiles of a PNP run.
#include "pnp_model/pnp_ramp.h"

#include <algorithm>
#include <cmath>

namespace kv::pnp {
namespace {

constexpr double kReversalRange_V = 0.5;        // the search covers -500 .. +500 mV
constexpr double kReversalTolerance_V = 1e-10;  // bracket width at the end of the search
// Outside the ramp the current is sampled every 25 mV, at k/40 V (exact for ±500 mV).
constexpr double kScansPerVolt = 40.0;
constexpr double kSlopeHalfWidth_V = 1e-5;  // slope conductance from I(Vrev ± 0.01 mV)
// Within this distance of the reversal voltage, or of 0 mV when there is none, the chord quotient
// would divide by almost nothing, so chord_conductances does not form it.
constexpr double kAtReversal_mV = 1e-6;

// The 1e-12 V of slack keeps an end of the range inside it when the voltage carries rounding
// error.
bool in_reversal_range(double voltage_V) { return std::abs(voltage_V) <= kReversalRange_V + 1e-12; }

// A zero current counts as either sign, so an end that sits exactly at reversal still makes a
// bracket. A NaN fails every comparison and makes none.
bool changes_sign(double a, double b) { return (a <= 0.0 && b >= 0.0) || (a >= 0.0 && b <= 0.0); }

// A solution with its current, the end of a bracket around the reversal voltage.
struct Sample {
  double voltage_V;
  double current_pA;
  PoreState state;
};

// The current is read straight after the solve because the solver keeps only that of its latest
// converged one.
std::optional<Sample> sample_from(PnpSolver& solver, const PoreState& from, double voltage_V) {
  auto state = solver.solve_from(from, voltage_V);
  if (!state) return std::nullopt;
  const double current = solver.converged_currents().current_pA;
  return Sample{voltage_V, current, std::move(*state)};
}

// Illinois (modified regula falsi) on a bracket across which the current changes sign; each
// solve starts from the nearer end of the bracket.
bool stop_requested(const RunControl* control) { return control && control->stop_requested(); }

// The ends may come in either voltage order, but their currents must not share a sign. A stop or a
// failed solve returns without a voltage, even though the bracket has already shrunk.
ReversalResult refine_reversal(PnpSolver& solver, Sample a, Sample b, const RunControl* control) {
  ReversalResult result;
  // The weights start as the true currents but may be halved below, so sign tests and the final
  // choice use the currents stored in the samples instead.
  double fa = a.current_pA, fb = b.current_pA;  // weights of the interpolation
  int side = 0;
  for (int iteration = 0; iteration < 200 && fa != 0.0 && fb != 0.0; ++iteration) {
    if (std::abs(b.voltage_V - a.voltage_V) <= kReversalTolerance_V) break;
    if (stop_requested(control)) {
      result.is_stopped = true;
      return result;
    }
    // Zero of the straight line through both ends: -1 pA at 10 mV and 4 pA at 35 mV give (0.010·4
    // + 0.035·1)/5 = 0.015 V.
    double v = (a.voltage_V * fb - b.voltage_V * fa) / (fb - fa);
    const double low = std::min(a.voltage_V, b.voltage_V);
    const double high = std::max(a.voltage_V, b.voltage_V);
    // Written as a negation so that a NaN also falls back to bisection, as does an estimate that
    // rounding puts on an end of the bracket.
    if (!(v > low && v < high)) v = 0.5 * (a.voltage_V + b.voltage_V);
    const Sample& nearer = std::abs(v - a.voltage_V) < std::abs(v - b.voltage_V) ? a : b;
    auto c = sample_from(solver, nearer.state, v);
    if (!c) {
      result.is_complete = false;
      return result;
    }
    // The new sample replaces the end whose sign it shares, which keeps the sign change inside the
    // bracket. A current of exactly 0 goes to the other branch, where it sets fa to 0 and ends the
    // loop.
    if ((c->current_pA > 0.0) == (b.current_pA > 0.0) && c->current_pA != 0.0) {
      b = std::move(*c);
      fb = b.current_pA;
      // b has now been replaced twice running, so a is stale; halving its weight pulls the next
      // estimate towards a. Without this one end could stay put and the bracket would never narrow
      // to the tolerance.
      if (side == -1) fa *= 0.5;
      side = -1;
    } else {
      a = std::move(*c);
      fa = a.current_pA;
      if (side == 1) fb *= 0.5;
      side = 1;
    }
  }
  const Sample& best = std::abs(a.current_pA) <= std::abs(b.current_pA) ? a : b;
  // A narrow bracket reports its midpoint, at most half the tolerance from the state returned. An
  // exact zero, or a search that ran out of iterations, reports the voltage of the better end
  // itself.
  const bool is_narrow = std::abs(b.voltage_V - a.voltage_V) <= kReversalTolerance_V;
  result.voltage_mV =
      (best.current_pA != 0.0 && is_narrow ? 0.5 * (a.voltage_V + b.voltage_V) : best.voltage_V) *
      1000.0;
  result.state = best.state;
  return result;
}

// Samples the current every 25 mV from `start` towards `limit_V`, and refines the first sign
// change inside the search range.
ReversalResult scan_for_reversal(PnpSolver& solver, const PoreState& start, double start_pA,
                                 double limit_V, bool& is_complete, const RunControl* control) {
  const double direction = limit_V > start.voltage_V ? 1.0 : -1.0;
  // A start beyond the search range on the far side leaves nothing to search: the ramp has
  // covered the voltages between it and the range.
  if (!in_reversal_range(start.voltage_V) && direction * start.voltage_V < 0.0) return {};
  Sample previous{start.voltage_V, start_pA, start};
  while (direction * (limit_V - previous.voltage_V) > 1e-12) {
    if (stop_requested(control)) {
      ReversalResult stopped;
      stopped.is_stopped = true;
      return stopped;
    }
    // Next multiple of 25 mV strictly beyond the previous voltage: from 30 mV, 0.030·40 = 1.2
    // gives k = 2 (50 mV) upwards and k = 1 (25 mV) downwards. The 1e-9 treats a voltage within
    // rounding of a multiple as being on it, so the scan does not repeat it.
    const double k = direction > 0 ? std::floor(previous.voltage_V * kScansPerVolt + 1e-9) + 1.0
                                   : std::ceil(previous.voltage_V * kScansPerVolt - 1e-9) - 1.0;
    double next = k / kScansPerVolt;
    if (direction * (next - limit_V) > 0.0) next = limit_V;
    auto sample = sample_from(solver, previous.state, next);
    // Only the caller's flag records this failure; the returned result still reads as complete,
    // which lets find_reversal go on to the other direction.
    if (!sample) {
      is_complete = false;
      return {};
    }
    if (in_reversal_range(previous.voltage_V) && in_reversal_range(next) &&
        changes_sign(previous.current_pA, sample->current_pA)) {
      return refine_reversal(solver, std::move(previous), std::move(*sample), control);
    }
    previous = std::move(*sample);
  }
  return {};
}

std::vector<std::size_t> profile_nodes(int intervals) {
  const std::size_t nodes = static_cast<std::size_t>(intervals) + 1;
  std::vector<std::size_t> chosen;
  if (nodes <= kMaxProfileNodes) {
    for (std::size_t i = 0; i < nodes; ++i) chosen.push_back(i);
  } else {
    // Here intervals is at least 500, so the spacing exceeds one node and no index repeats. Both
    // ends are included: with 998 intervals, k = 1 gives node 2 and k = 499 gives node 998.
    for (std::size_t k = 0; k < kMaxProfileNodes; ++k) {
      chosen.push_back(static_cast<std::size_t>(
          std::llround(static_cast<double>(k) * intervals / (kMaxProfileNodes - 1))));
    }
  }
  return chosen;
}

}  // namespace

std::vector<double> ramp_voltages(double initial_V, double final_V, double step_V,
                                  bool& truncated) {
  truncated = false;
  const double step = std::abs(step_V);
  if (step == 0.0 || initial_V == final_V) return {initial_V};
  const double span = std::abs(final_V - initial_V);
  const double direction = final_V > initial_V ? 1.0 : -1.0;
  // The slack keeps the last voltage when the division falls just short of a whole number: -100 to
  // 100 mV by 10 mV gives 20 steps, hence 21 voltages.
  const double steps = std::floor((span + 1e-9) / step);
  if (steps + 1.0 > static_cast<double>(kMaxVoltages)) truncated = true;
  // The minimum is taken in floating point, before the cast, because a tiny step can give a
  // quotient too large for an integer.
  const std::size_t count = static_cast<std::size_t>(std::min(steps + 1.0, double(kMaxVoltages)));
  std::vector<double> voltages(count);
  for (std::size_t k = 0; k < count; ++k) {
    // Each voltage is computed from its index rather than from the one before, so rounding does
    // not build up along the ramp.
    double v = initial_V + direction * static_cast<double>(k) * step;
    if (std::abs(v - final_V) <= 1e-9 || direction * (v - final_V) > 0.0) v = final_V;
    if (std::abs(v) < 1e-9 * step) v = 0.0;  // rounding of a ramp through 0
    voltages[k] = v;
  }
  return voltages;
}

// Each voltage tries up to three starts: the parabola through recent solutions, the last solution,
// then a cold solve. A voltage that fails them all is recorded and skipped, leaving the last good
// solution as the start for the next.
RampResult solve_ramp(PnpSolver& solver, const std::vector<double>& voltages_V,
                      const PoreState* warm_start, const RunControl* control, RunProgress where) {
  RampResult ramp;
  std::optional<PoreState> last;
  const std::size_t nodes = static_cast<std::size_t>(solver.pore().intervals) + 1;
  // A start from another grid would be indexed wrongly, and one that is not finite cannot
  // converge, so either is ignored.
  if (warm_start && warm_start->potential.size() == nodes && is_finite(*warm_start)) {
    last = *warm_start;
  }
  std::vector<PoreState> recent;
  recent.reserve(3);
  double last_current = 0.0;
  where.total = static_cast<int>(voltages_V.size());
  for (std::size_t k = 0; k < voltages_V.size(); ++k) {
    if (control && k > 0) {
      where.done = static_cast<int>(k);
      control->report(where);
    }
    if (stop_requested(control)) {
      ramp.is_stopped = true;
      return ramp;
    }
    const double v = voltages_V[k];
    std::optional<PoreState> state;
    if (recent.size() == 3) {
      // For evenly spaced voltages the weights are 1, -3 and 3, as for 0, 10 and 20 mV predicting
      // 30 mV. They divide by the voltage differences, so the three must be distinct. A failed
      // attempt spoils only this copy, and the fallback starts from the untouched last state.
      PoreState predicted = extrapolated(recent[0], recent[1], recent[2], v);
      if (solver.newton_solve(predicted, v) == SolveOutcome::Converged)
        state = std::move(predicted);
    }
    if (!state && last) state = solver.solve_from(*last, v);
    if (!state) state = solver.solve_cold(v);
    if (!state) {
      ramp.failed_voltages_V.push_back(v);
      continue;
    }
    const PoreCurrents flow = solver.converged_currents();
    const bool is_finite_result = std::isfinite(flow.current_pA) &&
                                  std::isfinite(flow.cation_flux) && std::isfinite(flow.anion_flux);
    if (!is_finite_result) {
      ramp.failed_voltages_V.push_back(v);
      continue;
    }
    // Tied to the first voltage, not to the first success: if that voltage fails, this stays empty
    // and solve_pnp returns neither a profile nor a first state.
    if (k == 0) ramp.initial_state = *state;
    if (!ramp.lowest || v < ramp.lowest->voltage_V) {
      ramp.lowest = *state;
      ramp.lowest_pA = flow.current_pA;
    }
    if (!ramp.highest || v > ramp.highest->voltage_V) {
      ramp.highest = *state;
      ramp.highest_pA = flow.current_pA;
    }
    // The warm start is no point of this ramp: brackets join converged ramp voltages only.
    if (!ramp.points.empty() && !ramp.bracket_low && in_reversal_range(last->voltage_V) &&
        in_reversal_range(v) && changes_sign(last_current, flow.current_pA)) {
      // Low and high follow ramp order, not voltage: on a descending ramp bracket_low has the
      // higher voltage.
      ramp.bracket_low = *last;
      ramp.bracket_high = *state;
      ramp.bracket_low_pA = last_current;
      ramp.bracket_high_pA = flow.current_pA;
    }
    ramp.points.push_back({v, flow});
    // The last three converged voltages of this ramp predict the next one's start.
    if (recent.size() == 3) recent.erase(recent.begin());
    // Copied before the move on the next line empties the state.
    recent.push_back(*state);
    last = std::move(state);
    last_current = flow.current_pA;
  }
  if (control) {
    where.done = where.total;
    control->report(where);
  }
  return ramp;
}

// A sign change within the ramp is refined directly. Otherwise the search scans outwards from the
// ramp's extreme voltages, since the ramp has already covered what lies between them.
ReversalResult find_reversal(PnpSolver& solver, const RampResult& ramp, const RunControl* control) {
  if (ramp.bracket_low) {
    const auto& a = *ramp.bracket_low;
    const auto& b = *ramp.bracket_high;
    return refine_reversal(solver, {a.voltage_V, ramp.bracket_low_pA, a},
                           {b.voltage_V, ramp.bracket_high_pA, b}, control);
  }
  if (!ramp.lowest) return {};
  // The current usually rises with the voltage: below the ramp when it is positive throughout.
  const bool search_below_first = ramp.lowest_pA > 0.0;
  bool is_complete = true;
  for (int pass = 0; pass < 2; ++pass) {
    // With a positive current at the lowest voltage, pass 0 scans below the ramp and pass 1 above
    // it; otherwise the order is reversed.
    const bool below = (pass == 0) == search_below_first;
    ReversalResult found =
        below ? scan_for_reversal(solver, *ramp.lowest, ramp.lowest_pA, -kReversalRange_V,
                                  is_complete, control)
              : scan_for_reversal(solver, *ramp.highest, ramp.highest_pA, kReversalRange_V,
                                  is_complete, control);
    // The second direction is tried only when the first found no sign change. A bracket that was
    // found but could not be refined ends the search here.
    if (found.voltage_mV || !found.is_complete || found.is_stopped) return found;
  }
  ReversalResult none;
  none.is_complete = is_complete;
  return none;
}

std::vector<double> chord_conductances(PnpSolver& solver, const RampResult& ramp,
                                       const ReversalResult& reversal) {
  std::optional<double> slope_pS;
  std::vector<double> conductances;
  for (const auto& point : ramp.points) {
    const double v_mV = point.voltage_V * 1000.0;
    const double i_pA = point.currents.current_pA;
    double g_pS = 0.0;  // pA/mV = 1000 pS
    if (reversal.voltage_mV) {
      const double offset_mV = v_mV - *reversal.voltage_mV;
      if (std::abs(offset_mV) > kAtReversal_mV) {
        // For example, 2 pA at 40 mV with reversal at -10 mV gives 1000·2/50 = 40 pS.
        g_pS = 1000.0 * i_pA / offset_mV;
      } else {
        // Computed at most once, however many points lie at the reversal voltage. These solves
        // replace the solver's latest currents, but the ramp points hold their own copies.
        if (!slope_pS && reversal.state) {
          const double centre_V = *reversal.voltage_mV / 1000.0;
          const auto current_at = [&](double voltage_V) -> std::optional<double> {
            if (!solver.solve_from(*reversal.state, voltage_V)) return std::nullopt;
            return solver.converged_currents().current_pA;
          };
          const auto up = current_at(centre_V + kSlopeHalfWidth_V);
          const auto down = current_at(centre_V - kSlopeHalfWidth_V);
          // The two voltages are 0.02 mV apart, so a difference of 0.0008 pA gives 40 pS. If
          // either solve fails, the stored 0 also prevents another attempt.
          slope_pS = up && down ? 1000.0 * (*up - *down) / (2000.0 * kSlopeHalfWidth_V) : 0.0;
        }
        g_pS = slope_pS.value_or(0.0);
      }
    } else if (std::abs(v_mV) > kAtReversal_mV) {
      g_pS = 1000.0 * i_pA / v_mV;
    }
    // One entry is added per point, in order, because solve_pnp pairs the two lists by index.
    conductances.push_back(g_pS);
  }
  return conductances;
}

PnpResult solve_pnp(const PnpInputs& inputs, const PoreState* warm_start, const RunControl* control,
                    RunProgress where) {
  PnpResult result;
  const PoreModel pore = make_pore_model(inputs);
  const auto voltages = ramp_voltages(inputs.initial_voltage_V, inputs.final_voltage_V,
                                      inputs.voltage_step_V, result.is_ramp_truncated);
  PnpSolver solver(pore);
  RampResult ramp = solve_ramp(solver, voltages, warm_start, control, where);
  const ReversalResult reversal =
      ramp.is_stopped ? ReversalResult{} : find_reversal(solver, ramp, control);
  if (ramp.is_stopped || reversal.is_stopped) {
    // A fresh result is returned so that nothing from the partial run, such as the truncation
    // flag, reaches the caller.
    PnpResult stopped;
    stopped.is_stopped = true;
    return stopped;
  }
  result.failed_voltages_V = std::move(ramp.failed_voltages_V);
  result.reversal_mV = reversal.voltage_mV;
  result.is_reversal_search_complete = reversal.is_complete;
  const auto conductances = chord_conductances(solver, ramp, reversal);
  result.iv.reserve(ramp.points.size());
  for (std::size_t k = 0; k < ramp.points.size(); ++k) {
    const RampPoint& p = ramp.points[k];
    result.iv.push_back({p.voltage_V * 1000.0, p.currents.current_pA, conductances[k],
                         p.currents.cation_flux, p.currents.anion_flux});
  }
  if (ramp.initial_state) {
    const PoreState& s = *ramp.initial_state;
    const double position_step_A = inputs.pore_length_A / pore.intervals;
    const double to_mV = pore.thermal_voltage_V() * 1000.0;
    for (std::size_t i : profile_nodes(pore.intervals)) {
      // Potentials are scaled from thermal voltages to mV, and concentrations from the logarithm
      // of mol/m³ to mol/L, hence the division by 1000.
      result.profile.push_back({static_cast<double>(i) * position_step_A, s.potential[i] * to_mV,
                                std::exp(s.log_cation[i]) / 1000.0,
                                std::exp(s.log_anion[i]) / 1000.0});
    }
    // Moved only after the profile loop, which reads the same state through s.
    result.first_state = std::move(ramp.initial_state);
  }
  return result;
}

}  // namespace kv::pnp
