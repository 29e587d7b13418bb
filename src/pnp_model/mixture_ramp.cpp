// The voltage ramp, reversal voltage, chord conductances and profiles of the multi-species pore,
// found the same way as for two ions: each voltage from the parabola through the last three, a
// sign change of the current refined by the Illinois method, the range beyond the ramp scanned
// every 25 mV up to ±500 mV.
#include "pnp_model/mixture_ramp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace kv::pnp {
namespace species_detail {

constexpr double kReversalRange_V = 0.5;
constexpr double kReversalTolerance_V = 1e-10;
// Scan voltages are whole multiples of 1/40 V, so the grid does not depend on where the ramp ends.
constexpr double kScansPerVolt = 40.0;
constexpr double kSlopeHalfWidth_V = 1e-5;
constexpr double kAtReversal_mV = 1e-6;

// The slack of 1e-12 V keeps a voltage that rounding has pushed just past ±0.5 V inside the range.
bool within_reversal_range(double v) { return std::abs(v) <= kReversalRange_V + 1e-12; }
// A zero at either end counts as a crossing, so a reversal exactly on a solved voltage is found. A
// NaN fails each comparison and gives false.
bool crosses_zero(double a, double b) { return (a <= 0.0 && b >= 0.0) || (a >= 0.0 && b <= 0.0); }
bool should_stop(const RunControl* control) { return control && control->stop_requested(); }

struct SpeciesSample {
  double voltage_V;
  double current_pA;
  SpeciesState state;
};

// The voltage and its state are set together by refine. An empty voltage means no crossing was
// found, a solve failed (is_complete false) or the user's control asked to stop.
struct SpeciesReversal {
  std::optional<double> voltage_mV;
  std::optional<SpeciesState> state;
  bool is_complete = true;
  bool is_stopped = false;
};

// The two bracket states are set as a pair, in the order of the ramp: on a descending ramp
// bracket_low has the higher voltage. The lowest and highest states are ordered by voltage
// whatever the ramp's direction.
struct SpeciesRamp {
  std::vector<std::pair<double, SpeciesCurrents>> points;  // voltage (V), currents
  std::vector<double> failed_voltages_V;
  std::optional<SpeciesState> initial_state, lowest, highest, bracket_low, bracket_high;
  bool is_stopped = false;
};

double current_of(const SpeciesSolver& solver, const SpeciesState& s) {
  return species_currents(solver.model(), s).current_pA;
}

std::optional<SpeciesSample> sample_at(SpeciesSolver& solver, const SpeciesState& from,
                                       double voltage_V) {
  auto state = solver.solve_from(from, voltage_V);
  if (!state) return std::nullopt;
  const double current = current_of(solver, *state);
  return SpeciesSample{voltage_V, current, std::move(*state)};
}

// Narrows the interval between two samples whose currents differ in sign, keeping the crossing
// between a and b. The samples may come in either voltage order. A failed solve ends the search as
// incomplete, without a voltage.
SpeciesReversal refine(SpeciesSolver& solver, SpeciesSample a, SpeciesSample b,
                       const RunControl* control) {
  SpeciesReversal result;
  // These are the weights of the secant step, kept apart from the samples' currents because the
  // Illinois method halves them. Signs and the final choice of the better end use the true
  // currents.
  double fa = a.current_pA, fb = b.current_pA;
  int side = 0;
  for (int iteration = 0; iteration < 200 && fa != 0.0 && fb != 0.0; ++iteration) {
    if (std::abs(b.voltage_V - a.voltage_V) <= kReversalTolerance_V) break;
    if (should_stop(control)) {
      result.is_stopped = true;
      return result;
    }
    // The zero of the straight line through both ends: with -2 at 0 V and 3 at 0.025 V it is 0.05
    // / 5 = 0.01 V.
    double v = (a.voltage_V * fb - b.voltage_V * fa) / (fb - fa);
    const double low = std::min(a.voltage_V, b.voltage_V);
    const double high = std::max(a.voltage_V, b.voltage_V);
    // Written as a negation so that a NaN, like a value rounded onto an end, also falls back to
    // the midpoint; the interval therefore keeps shrinking.
    if (!(v > low && v < high)) v = 0.5 * (a.voltage_V + b.voltage_V);
    const SpeciesSample& nearer = std::abs(v - a.voltage_V) < std::abs(v - b.voltage_V) ? a : b;
    auto c = sample_at(solver, nearer.state, v);
    if (!c) {
      result.is_complete = false;
      return result;
    }
    // The new sample replaces the end whose current has the same sign. An exact zero goes to a,
    // which makes fa zero and ends the loop.
    if ((c->current_pA > 0.0) == (b.current_pA > 0.0) && c->current_pA != 0.0) {
      b = std::move(*c);
      fb = b.current_pA;
      // When b is replaced twice running, a's weight is halved to pull the next voltage towards
      // the end that has not moved. With a at 0 V and weight -2, and b at 0.006 V and weight 1,
      // the next voltage is 0.003 V instead of 0.004 V.
      if (side == -1) fa *= 0.5;
      side = -1;
    } else {
      a = std::move(*c);
      fa = a.current_pA;
      if (side == 1) fb *= 0.5;
      side = 1;
    }
  }
  const SpeciesSample& best = std::abs(a.current_pA) <= std::abs(b.current_pA) ? a : b;
  const bool is_narrow = std::abs(b.voltage_V - a.voltage_V) <= kReversalTolerance_V;
  // A zero current gives that sample's own voltage, and a narrow interval its midpoint. If the
  // iterations run out first, the end with the smaller current is taken. The state is that of the
  // better end, so it can lie a fraction of the tolerance away from the voltage.
  result.voltage_mV =
      (best.current_pA != 0.0 && is_narrow ? 0.5 * (a.voltage_V + b.voltage_V) : best.voltage_V) *
      1000.0;
  result.state = best.state;
  return result;
}

// Walks from a solved state to limit_V, each solution starting the next, and refines the first
// sign change. A failed step clears the caller's is_complete but not the result's own flag, so
// that the caller still tries the other side.
SpeciesReversal scan(SpeciesSolver& solver, const SpeciesState& start, double limit_V,
                     bool& is_complete, const RunControl* control) {
  const double direction = limit_V > start.voltage_V ? 1.0 : -1.0;
  // A ramp end already past the limit is not scanned back: from 0.6 V to a limit of 0.5 V the
  // direction is -1, and -0.6 < 0 returns an empty result.
  if (!within_reversal_range(start.voltage_V) && direction * start.voltage_V < 0.0) return {};
  SpeciesSample previous{start.voltage_V, current_of(solver, start), start};
  while (direction * (limit_V - previous.voltage_V) > 1e-12) {
    if (should_stop(control)) {
      SpeciesReversal stopped;
      stopped.is_stopped = true;
      return stopped;
    }
    // The next grid point strictly beyond the previous voltage: from 0.03 V, 1.2 becomes 2 going
    // up (0.05 V) and 1 going down (0.025 V). The 1e-9 treats a voltage rounded just short of a
    // grid point as being on it, which avoids a tiny extra step.
    const double k = direction > 0 ? std::floor(previous.voltage_V * kScansPerVolt + 1e-9) + 1.0
                                   : std::ceil(previous.voltage_V * kScansPerVolt - 1e-9) - 1.0;
    double next = k / kScansPerVolt;
    if (direction * (next - limit_V) > 0.0) next = limit_V;
    auto sample = sample_at(solver, previous.state, next);
    if (!sample) {
      is_complete = false;
      return {};
    }
    if (within_reversal_range(previous.voltage_V) && within_reversal_range(next) &&
        crosses_zero(previous.current_pA, sample->current_pA)) {
      return refine(solver, std::move(previous), std::move(*sample), control);
    }
    previous = std::move(*sample);
  }
  return {};
}

// A sign change inside the ramp is refined directly. Otherwise the ranges below and above the ramp
// are scanned from its outermost solutions.
SpeciesReversal find_species_reversal(SpeciesSolver& solver, const SpeciesRamp& ramp,
                                      const RunControl* control) {
  if (ramp.bracket_low) {
    const auto& a = *ramp.bracket_low;
    const auto& b = *ramp.bracket_high;
    return refine(solver, {a.voltage_V, current_of(solver, a), a},
                  {b.voltage_V, current_of(solver, b), b}, control);
  }
  if (!ramp.lowest) return {};
  // Where the current rises with voltage, a positive current at the lowest voltage puts the
  // reversal below the ramp, so that side goes first. This only sets the order; the second pass
  // takes the other side.
  const bool search_below_first = current_of(solver, *ramp.lowest) > 0.0;
  bool is_complete = true;
  for (int pass = 0; pass < 2; ++pass) {
    const bool below = (pass == 0) == search_below_first;
    SpeciesReversal found =
        below ? scan(solver, *ramp.lowest, -kReversalRange_V, is_complete, control)
              : scan(solver, *ramp.highest, kReversalRange_V, is_complete, control);
    // Only an empty scan goes on to the other side. A failure inside refine ends the search, since
    // a crossing had already been bracketed.
    if (found.voltage_mV || !found.is_complete || found.is_stopped) return found;
  }
  SpeciesReversal none;
  none.is_complete = is_complete;
  return none;
}

// The start at voltage_V on the cubic through four solutions at distinct voltages.
SpeciesState cubic_extrapolated(const std::vector<SpeciesState>& at, double voltage_V) {
  std::array<double, 4> weight;
  for (std::size_t j = 0; j < 4; ++j) {  // Lagrange weights
    weight[j] = 1.0;
    for (std::size_t k = 0; k < 4; ++k) {
      if (k == j) continue;
      // For solutions at 0, 10, 20 and 30 mV and a start at 40 mV the weights are -1, 4, -6 and 4.
      // Equal voltages would divide by zero.
      weight[j] *= (voltage_V - at[k].voltage_V) / (at[j].voltage_V - at[k].voltage_V);
    }
  }
  SpeciesState s = at[3];
  s.voltage_V = voltage_V;
  const auto mix = [&](std::vector<double> SpeciesState::*values) {
    std::vector<double>& out = s.*values;
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = weight[0] * (at[0].*values)[i] + weight[1] * (at[1].*values)[i] +
               weight[2] * (at[2].*values)[i] + weight[3] * (at[3].*values)[i];
    }
  };
  mix(&SpeciesState::potential);
  // Mixing the logarithms keeps every extrapolated concentration positive, even with negative
  // weights.
  mix(&SpeciesState::log_conc);
  return s;
}

// One voltage of the ramp: from the parabola through the last three solutions, else from the
// last solution, else from nothing. With more than two species the concentrations of divalent
// ions bend too much for the parabola to leave Newton a single step: the cubic through the last
// four solutions starts those pores.
std::optional<SpeciesState> solve_next(SpeciesSolver& solver, const std::vector<SpeciesState>& recent,
                                       const std::optional<SpeciesState>& last, double v) {
  // This must match the length at which solve_species_ramp trims its list of recent solutions;
  // otherwise the prediction is never tried.
  const std::size_t points = solver.model().count() > 2 ? 4 : 3;
  if (recent.size() == points) {
    SpeciesState predicted = points == 4 ? cubic_extrapolated(recent, v)
                                         : extrapolated(recent[0], recent[1], recent[2], v);
    if (solver.newton_solve(predicted, v) == SolveOutcome::Converged) return predicted;
  }
  std::optional<SpeciesState> state;
  // A failed prediction is dropped, and the continuation starts again from the untouched last
  // solution.
  if (last) state = solver.solve_from(*last, v);
  if (!state) state = solver.solve_cold(v);
  return state;
}

SpeciesRamp solve_species_ramp(SpeciesSolver& solver, const std::vector<double>& voltages_V,
                               const RunControl* control, RunProgress where) {
  SpeciesRamp ramp;
  std::optional<SpeciesState> last;
  std::vector<SpeciesState> recent;
  double last_current = 0.0;
  where.total = static_cast<int>(voltages_V.size());
  for (std::size_t k = 0; k < voltages_V.size(); ++k) {
    if (control && k > 0) {
      where.done = static_cast<int>(k);
      control->report(where);
    }
    if (should_stop(control)) {
      ramp.is_stopped = true;
      return ramp;
    }
    const double v = voltages_V[k];
    std::optional<SpeciesState> state = solve_next(solver, recent, last, v);
    // The call takes no state and reads from the solver, so it must come before any further solve.
    const SpeciesCurrents flow = state ? solver.converged_currents() : SpeciesCurrents{};
    const bool is_finite_result =
        state && is_finite(*state) && std::isfinite(flow.current_pA) &&
        std::all_of(flow.flux.begin(), flow.flux.end(), [](double f) { return std::isfinite(f); });
    // A converged but non-finite solution counts as a failure. It leaves last and recent alone, so
    // the next voltage starts from the last good solution.
    if (!is_finite_result) {
      ramp.failed_voltages_V.push_back(v);
      continue;
    }
    // Tests the index, not the first success: if the first voltage fails, the profile stays empty
    // instead of showing another voltage.
    if (k == 0) ramp.initial_state = *state;
    if (!ramp.lowest || v < ramp.lowest->voltage_V) ramp.lowest = *state;
    if (!ramp.highest || v > ramp.highest->voltage_V) ramp.highest = *state;
    // Only the first crossing is kept. Its two states are neighbouring solutions, with any failed
    // voltages between them skipped. A recorded point guarantees that last is set.
    if (!ramp.points.empty() && !ramp.bracket_low && within_reversal_range(last->voltage_V) &&
        within_reversal_range(v) && crosses_zero(last_current, flow.current_pA)) {
      ramp.bracket_low = *last;
      ramp.bracket_high = *state;
    }
    ramp.points.emplace_back(v, flow);
    if (recent.size() == (solver.model().count() > 2 ? 4u : 3u)) recent.erase(recent.begin());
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

// I/(V - Vrev) in pS; the slope conductance within 1e-6 mV of Vrev; I/V without a Vrev.
std::vector<double> conductances(SpeciesSolver& solver, const SpeciesRamp& ramp,
                                 const SpeciesReversal& reversal) {
  // Solved at most once, and only if a ramp voltage falls on the reversal voltage, where the chord
  // formula would divide by almost zero.
  std::optional<double> slope_pS;
  std::vector<double> result;
  for (const auto& [voltage_V, flow] : ramp.points) {
    const double v_mV = voltage_V * 1000.0;
    double g_pS = 0.0;
    if (reversal.voltage_mV) {
      const double offset_mV = v_mV - *reversal.voltage_mV;
      if (std::abs(offset_mV) > kAtReversal_mV) {
        // pA per mV is nS, hence the factor 1000: 2 pA at 50 mV from the reversal gives 40 pS.
        g_pS = 1000.0 * flow.current_pA / offset_mV;
      } else {
        if (!slope_pS && reversal.state) {
          const double centre_V = *reversal.voltage_mV / 1000.0;
          // A central difference over 0.02 mV: currents 0.001 pA apart give 50 pS. If either solve
          // fails the conductance is 0.
          auto up = solver.solve_from(*reversal.state, centre_V + kSlopeHalfWidth_V);
          auto down = solver.solve_from(*reversal.state, centre_V - kSlopeHalfWidth_V);
          slope_pS = up && down ? 1000.0 * (current_of(solver, *up) - current_of(solver, *down)) /
                                      (2000.0 * kSlopeHalfWidth_V)
                                : 0.0;
        }
        g_pS = slope_pS.value_or(0.0);
      }
    } else if (std::abs(v_mV) > kAtReversal_mV) {
      // Without a reversal voltage, a point at 0 mV keeps the conductance 0.
      g_pS = 1000.0 * flow.current_pA / v_mV;
    }
    result.push_back(g_pS);
  }
  return result;
}

std::vector<SpeciesProfilePoint> profile_of(const SpeciesPoreModel& m, const SpeciesState& s,
                                            double length_A) {
  const int n = m.pore.intervals;
  const int count = m.count();
  const std::size_t nodes = static_cast<std::size_t>(n) + 1;
  const std::size_t shown = std::min(nodes, kMaxProfileNodes);
  std::vector<SpeciesProfilePoint> profile;
  for (std::size_t k = 0; k < shown; ++k) {
    // A grid finer than the limit is sampled evenly: k = 0 gives node 0 and the last k gives node
    // n, so both ends of the pore are shown.
    const std::size_t i = nodes <= kMaxProfileNodes
                              ? k
                              : static_cast<std::size_t>(std::llround(
                                    static_cast<double>(k) * n / (kMaxProfileNodes - 1)));
    SpeciesProfilePoint p;
    p.position_A = static_cast<double>(i) * (length_A / n);
    p.potential_mV = s.potential[i] * m.pore.thermal_voltage_V() * 1000.0;
    // Concentrations are stored node by node, with all species of a node together: with three
    // species, species 1 at node 2 is entry 7. The division turns mol/m³ into M.
    for (int c = 0; c < count; ++c) p.conc_M.push_back(std::exp(s.log_conc[i * count + c]) / 1000.0);
    profile.push_back(std::move(p));
  }
  return profile;
}

}  // namespace species_detail

SpeciesPnpResult solve_species_pnp(const PnpInputs& inputs, std::span<const PoreSpecies> species,
                                   const RunControl* control, RunProgress where) {
  using namespace species_detail;
  if (species.size() < 2 || species.size() > kMaxPoreSpecies) {
    throw std::invalid_argument("a PNP pore holds 2 to " + std::to_string(kMaxPoreSpecies) +
                                " species, not " + std::to_string(species.size()));
  }
  SpeciesPnpResult result;
  const SpeciesPoreModel model = make_species_pore_model(inputs, species);
  result.names = model.names;
  for (const SpeciesModel& s : model.species) result.valences.push_back(s.valence);
  const auto voltages = ramp_voltages(inputs.initial_voltage_V, inputs.final_voltage_V,
                                      inputs.voltage_step_V, result.is_ramp_truncated);
  SpeciesSolver solver(model);
  SpeciesRamp ramp = solve_species_ramp(solver, voltages, control, where);
  const SpeciesReversal reversal =
      ramp.is_stopped ? SpeciesReversal{} : find_species_reversal(solver, ramp, control);
  if (ramp.is_stopped || reversal.is_stopped) {
    // A fresh result drops everything gathered so far, so a stopped run never looks like a short
    // but finished one.
    SpeciesPnpResult stopped;
    stopped.is_stopped = true;
    return stopped;
  }
  result.failed_voltages_V = std::move(ramp.failed_voltages_V);
  result.reversal_mV = reversal.voltage_mV;
  result.is_reversal_search_complete = reversal.is_complete;
  // One value per ramp point in the same order, so g[k] belongs to points[k] below.
  const auto g = conductances(solver, ramp, reversal);
  for (std::size_t k = 0; k < ramp.points.size(); ++k) {
    const auto& [voltage_V, flow] = ramp.points[k];
    result.iv.push_back({voltage_V * 1000.0, flow.current_pA, g[k], flow.flux});
  }
  if (ramp.initial_state) {
    const double length_A = inputs.pore_length_A;
    result.profile = profile_of(model, *ramp.initial_state, length_A);
  }
  return result;
}

}  // namespace kv::pnp
