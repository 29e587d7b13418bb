// The run of the PNP solver program: the voltage ramp, the reversal voltage and chord
// conductances, and the result files, written under temporary names and renamed at the end.
#include "pnp_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>

namespace kv::pnp {
namespace {

constexpr double kReversalRange_V = 0.5;        // the search covers -500 .. +500 mV
constexpr double kReversalTolerance_V = 1e-10;  // bracket width at the end of the search
// Outside the ramp the current is sampled every 25 mV, at k/40 V (exact for ±500 mV).
constexpr double kScansPerVolt = 40.0;
constexpr double kSlopeHalfWidth_V = 1e-5;  // slope conductance from I(Vrev ± 0.01 mV)
constexpr double kAtReversal_mV = 1e-6;
constexpr std::size_t kMaxProfileLines = 500;

bool in_reversal_range(double voltage_V) { return std::abs(voltage_V) <= kReversalRange_V + 1e-12; }

bool changes_sign(double a, double b) { return (a <= 0.0 && b >= 0.0) || (a >= 0.0 && b <= 0.0); }

std::string format_line(std::initializer_list<double> values) {
  std::string line;
  char field[32];
  for (double v : values) {
    std::snprintf(field, sizeof field, "%e", v);
    if (!line.empty()) line += ' ';
    line += field;
  }
  return line + '\n';
}

// A solution with its current, the end of a bracket around the reversal voltage.
struct Sample {
  double voltage_V;
  double current_pA;
  PoreState state;
};

std::optional<Sample> sample_from(PnpSolver& solver, const PoreState& from, double voltage_V) {
  auto state = solver.solve_from(from, voltage_V);
  if (!state) return std::nullopt;
  const double current = currents(solver.pore(), *state).current_pA;
  return Sample{voltage_V, current, std::move(*state)};
}

// Illinois (modified regula falsi) on a bracket across which the current changes sign; each
// solve starts from the nearer end of the bracket.
ReversalResult refine_reversal(PnpSolver& solver, Sample a, Sample b) {
  ReversalResult result;
  double fa = a.current_pA, fb = b.current_pA;  // weights of the interpolation
  int side = 0;
  for (int iteration = 0; iteration < 200 && fa != 0.0 && fb != 0.0; ++iteration) {
    if (std::abs(b.voltage_V - a.voltage_V) <= kReversalTolerance_V) break;
    double v = (a.voltage_V * fb - b.voltage_V * fa) / (fb - fa);
    const double low = std::min(a.voltage_V, b.voltage_V);
    const double high = std::max(a.voltage_V, b.voltage_V);
    if (!(v > low && v < high)) v = 0.5 * (a.voltage_V + b.voltage_V);
    const Sample& nearer = std::abs(v - a.voltage_V) < std::abs(v - b.voltage_V) ? a : b;
    auto c = sample_from(solver, nearer.state, v);
    if (!c) {
      result.is_complete = false;
      return result;
    }
    if ((c->current_pA > 0.0) == (b.current_pA > 0.0) && c->current_pA != 0.0) {
      b = std::move(*c);
      fb = b.current_pA;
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
  const bool is_narrow = std::abs(b.voltage_V - a.voltage_V) <= kReversalTolerance_V;
  result.voltage_mV =
      (best.current_pA != 0.0 && is_narrow ? 0.5 * (a.voltage_V + b.voltage_V) : best.voltage_V) *
      1000.0;
  result.state = best.state;
  return result;
}

// Samples the current every 25 mV from `start` towards `limit_V`, and refines the first sign
// change inside the search range.
ReversalResult scan_for_reversal(PnpSolver& solver, const PoreState& start, double limit_V,
                                 bool& is_complete) {
  const double direction = limit_V > start.voltage_V ? 1.0 : -1.0;
  // A start beyond the search range on the far side leaves nothing to search: the ramp has
  // covered the voltages between it and the range.
  if (!in_reversal_range(start.voltage_V) && direction * start.voltage_V < 0.0) return {};
  Sample previous{start.voltage_V, currents(solver.pore(), start).current_pA, start};
  while (direction * (limit_V - previous.voltage_V) > 1e-12) {
    const double k = direction > 0 ? std::floor(previous.voltage_V * kScansPerVolt + 1e-9) + 1.0
                                   : std::ceil(previous.voltage_V * kScansPerVolt - 1e-9) - 1.0;
    double next = k / kScansPerVolt;
    if (direction * (next - limit_V) > 0.0) next = limit_V;
    auto sample = sample_from(solver, previous.state, next);
    if (!sample) {
      is_complete = false;
      return {};
    }
    if (in_reversal_range(previous.voltage_V) && in_reversal_range(next) &&
        changes_sign(previous.current_pA, sample->current_pA)) {
      return refine_reversal(solver, std::move(previous), std::move(*sample));
    }
    previous = std::move(*sample);
  }
  return {};
}

bool write_text(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

std::vector<std::size_t> profile_nodes(int intervals) {
  const std::size_t nodes = static_cast<std::size_t>(intervals) + 1;
  std::vector<std::size_t> chosen;
  if (nodes <= kMaxProfileLines) {
    for (std::size_t i = 0; i < nodes; ++i) chosen.push_back(i);
  } else {
    for (std::size_t k = 0; k < kMaxProfileLines; ++k) {
      chosen.push_back(static_cast<std::size_t>(
          std::llround(static_cast<double>(k) * intervals / (kMaxProfileLines - 1))));
    }
  }
  return chosen;
}

void remove_quietly(const std::string& name) {
  std::error_code ignored;
  std::filesystem::remove(name, ignored);
}

}  // namespace

std::vector<double> ramp_voltages(double initial_V, double final_V, double step_V,
                                  bool& truncated) {
  truncated = false;
  const double step = std::abs(step_V);
  if (step == 0.0 || initial_V == final_V) return {initial_V};
  const double span = std::abs(final_V - initial_V);
  const double direction = final_V > initial_V ? 1.0 : -1.0;
  const double steps = std::floor((span + 1e-9) / step);
  if (steps + 1.0 > static_cast<double>(kMaxVoltages)) truncated = true;
  const std::size_t count = static_cast<std::size_t>(std::min(steps + 1.0, double(kMaxVoltages)));
  std::vector<double> voltages(count);
  for (std::size_t k = 0; k < count; ++k) {
    double v = initial_V + direction * static_cast<double>(k) * step;
    if (std::abs(v - final_V) <= 1e-9 || direction * (v - final_V) > 0.0) v = final_V;
    if (std::abs(v) < 1e-9 * step) v = 0.0;  // rounding of a ramp through 0
    voltages[k] = v;
  }
  return voltages;
}

RampResult solve_ramp(PnpSolver& solver, const std::vector<double>& voltages_V) {
  RampResult ramp;
  std::optional<PoreState> last;
  double last_current = 0.0;
  for (std::size_t k = 0; k < voltages_V.size(); ++k) {
    const double v = voltages_V[k];
    std::optional<PoreState> state = last ? solver.solve_from(*last, v) : std::nullopt;
    if (!state) state = solver.solve_cold(v);
    if (!state) {
      ramp.failed_voltages_V.push_back(v);
      continue;
    }
    const PoreCurrents flow = currents(solver.pore(), *state);
    const bool is_finite_result = std::isfinite(flow.current_pA) &&
                                  std::isfinite(flow.cation_flux) && std::isfinite(flow.anion_flux);
    if (!is_finite_result || !is_finite(*state)) {
      ramp.failed_voltages_V.push_back(v);
      continue;
    }
    if (k == 0) ramp.initial_state = *state;
    if (!ramp.lowest || v < ramp.lowest->voltage_V) ramp.lowest = *state;
    if (!ramp.highest || v > ramp.highest->voltage_V) ramp.highest = *state;
    if (last && !ramp.bracket_low && in_reversal_range(last->voltage_V) && in_reversal_range(v) &&
        changes_sign(last_current, flow.current_pA)) {
      ramp.bracket_low = *last;
      ramp.bracket_high = *state;
    }
    ramp.points.push_back({v, flow});
    last = std::move(state);
    last_current = flow.current_pA;
  }
  return ramp;
}

ReversalResult find_reversal(PnpSolver& solver, const RampResult& ramp) {
  if (ramp.bracket_low) {
    const auto& a = *ramp.bracket_low;
    const auto& b = *ramp.bracket_high;
    return refine_reversal(solver, {a.voltage_V, currents(solver.pore(), a).current_pA, a},
                           {b.voltage_V, currents(solver.pore(), b).current_pA, b});
  }
  if (!ramp.lowest) return {};
  // The current usually rises with the voltage: below the ramp when it is positive throughout.
  const bool search_below_first = currents(solver.pore(), *ramp.lowest).current_pA > 0.0;
  bool is_complete = true;
  for (int pass = 0; pass < 2; ++pass) {
    const bool below = (pass == 0) == search_below_first;
    ReversalResult found =
        below ? scan_for_reversal(solver, *ramp.lowest, -kReversalRange_V, is_complete)
              : scan_for_reversal(solver, *ramp.highest, kReversalRange_V, is_complete);
    if (found.voltage_mV || !found.is_complete) return found;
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
        g_pS = 1000.0 * i_pA / offset_mV;
      } else {
        if (!slope_pS && reversal.state) {
          const double centre_V = *reversal.voltage_mV / 1000.0;
          auto up = solver.solve_from(*reversal.state, centre_V + kSlopeHalfWidth_V);
          auto down = solver.solve_from(*reversal.state, centre_V - kSlopeHalfWidth_V);
          slope_pS = up && down ? 1000.0 *
                                      (currents(solver.pore(), *up).current_pA -
                                       currents(solver.pore(), *down).current_pA) /
                                      (2000.0 * kSlopeHalfWidth_V)
                                : 0.0;
        }
        g_pS = slope_pS.value_or(0.0);
      }
    } else if (std::abs(v_mV) > kAtReversal_mV) {
      g_pS = 1000.0 * i_pA / v_mV;
    }
    conductances.push_back(g_pS);
  }
  return conductances;
}

int run_dopnp(const std::vector<std::string>& arguments, std::ostream& err) {
  if (arguments.size() != 1) {
    err << "usage: dopnp RUNFILE\n";
    return 2;
  }
  const std::string& run_path = arguments[0];
  RunFile run;
  std::vector<ChargePoint> profile;
  std::vector<std::string> notes;
  try {
    run = read_run_file(run_path);
    profile = read_charge_file(run.charge_file, notes);
  } catch (const InputError& error) {
    err << "dopnp: " << error.what() << "\n";
    // Results of an earlier run must not pass for results of this one.
    for (const auto& name : result_names(run_path)) remove_quietly(name);
    return 2;
  }
  for (const auto& note : notes) err << "dopnp: " << note << "\n";
  if (static_cast<long>(profile.size()) != run.num_charge_points) {
    err << "dopnp: " << run.charge_file << " holds " << profile.size() << " charge points, "
        << run_path << " line 7 announces " << run.num_charge_points
        << "; the points of the file are used\n";
  }

  const PoreModel pore = make_pore_model(run, profile);
  bool truncated = false;
  const auto voltages =
      ramp_voltages(run.initial_voltage, run.final_voltage, run.voltage_step, truncated);
  if (truncated) {
    err << "dopnp: the voltage ramp is cut at " << kMaxVoltages << " voltages\n";
  }

  PnpSolver solver(pore);
  const RampResult ramp = solve_ramp(solver, voltages);
  int status = 0;
  for (double v : ramp.failed_voltages_V) {
    char text[32];
    std::snprintf(text, sizeof text, "%e", v * 1000.0);
    err << "dopnp: no converged solution at " << text << " mV; left out of " << run.iv_file << "\n";
    status = 1;
  }
  const ReversalResult reversal = find_reversal(solver, ramp);
  if (!reversal.is_complete) {
    err << "dopnp: the search for the reversal voltage failed to converge; conductances are I/V\n";
    status = 1;
  }
  const auto conductances = chord_conductances(solver, ramp, reversal);

  // Each result is written under a temporary name first; an old file of the same name is
  // removed when this run has no result for it.
  std::vector<std::pair<std::string, std::string>> results;  // final name, text
  if (!ramp.points.empty()) {
    std::string text;
    for (std::size_t k = 0; k < ramp.points.size(); ++k) {
      const auto& p = ramp.points[k];
      if (!std::isfinite(conductances[k])) {
        char voltage[32];
        std::snprintf(voltage, sizeof voltage, "%e", p.voltage_V * 1000.0);
        err << "dopnp: no finite conductance at " << voltage << " mV; left out of " << run.iv_file
            << "\n";
        status = 1;
        continue;
      }
      text += format_line({p.voltage_V * 1000.0, p.currents.current_pA, conductances[k],
                           p.currents.cation_flux, p.currents.anion_flux});
    }
    results.emplace_back(run.iv_file, std::move(text));
  }
  if (ramp.initial_state) {
    const PoreState& s = *ramp.initial_state;
    const double position_step_A = run.pore_length / pore.intervals;
    const double to_mV = pore.thermal_voltage_V() * 1000.0;
    std::string potential, concentration;
    for (std::size_t i : profile_nodes(pore.intervals)) {
      const double x_A = static_cast<double>(i) * position_step_A;
      potential += format_line({x_A, s.potential[i] * to_mV});
      concentration +=
          format_line({x_A, std::exp(s.log_cation[i]) / 1000.0, std::exp(s.log_anion[i]) / 1000.0});
    }
    results.emplace_back(run.px_file, std::move(potential));
    results.emplace_back(run.cx_file, std::move(concentration));
  } else {
    err << "dopnp: no solution at the initial voltage; no profiles written\n";
  }

  bool written = true;
  for (const auto& [name, text] : results) written = written && write_text(name + ".tmp", text);
  for (const auto& name : {run.iv_file, run.px_file, run.cx_file}) {
    const bool has_result =
        std::any_of(results.begin(), results.end(), [&](const auto& r) { return r.first == name; });
    if (!written || !has_result) remove_quietly(name);
  }
  for (const auto& [name, text] : results) {
    std::error_code error;
    if (written) std::filesystem::rename(name + ".tmp", name, error);
    if (!written || error) {
      remove_quietly(name + ".tmp");
      written = false;
    }
  }
  if (!written) {
    err << "dopnp: cannot write the result files " << run.iv_file << ", " << run.px_file << ", "
        << run.cx_file << "\n";
    for (const auto& [name, text] : results) remove_quietly(name);
    return 1;
  }
  return status;
}

}  // namespace kv::pnp
