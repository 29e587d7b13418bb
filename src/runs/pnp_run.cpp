// The PNP model's run.
#include "runs/pnp_run.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "io/mixture_rules.h"
#include "formats/number_text.h"
#include "models/reversal.h"
#include "runs/pnp_mixture_run.h"

namespace kv {

namespace {

// Divides ions/s into million ions/s: 2.5e7 ions/s becomes 25.
constexpr double kIonsPerMillion = 1e6;

// The blank goes in front of a value only when the line already holds text, so there is none at
// either end: two values give one blank between them and then the newline.
std::string format_line(std::initializer_list<double> values) {
  std::string line;
  for (double v : values) {
    if (!line.empty()) line += ' ';
    line += numtext::le(v);
  }
  return line + '\n';
}

// %g keeps at most six significant digits, so 32 characters hold any double with its sign and
// exponent; -50.0 reads "-50".
std::string voltage_text(double voltage_mV) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", voltage_mV);
  return text;
}

// What the user must know about one list's result: the voltages it could not solve.
void report_gaps(int list, const pnp::PnpResult& r, Messages& messages, bool& is_complete) {
  const std::string of_list = "List " + std::to_string(list) + ": ";
  // A cut ramp is told to the user but leaves is_complete alone: that flag is cleared for
  // solutions that failed, not for voltages never tried.
  if (r.is_ramp_truncated) {
    messages.console(of_list + "the voltage ramp is cut at " + std::to_string(pnp::kMaxVoltages) +
                     " voltages.\n");
  }
  // Failed voltages are held in volts and shown in millivolts: -0.05 is reported as -50 mV.
  for (double v : r.failed_voltages_V) {
    messages.console(of_list + "no converged solution at " + voltage_text(v * 1000.0) +
                     " mV; the voltage is left out.\n");
    is_complete = false;
  }
  if (!r.is_reversal_search_complete) {
    messages.console(of_list +
                     "the search for the reversal voltage failed to converge; conductances are "
                     "I/V.\n");
    is_complete = false;
  }
  // An empty profile is taken as the sign that the initial voltage has no solution. The flag is
  // shared by the whole run and is never set back to true here, so one list's gap marks the run
  // incomplete.
  if (r.profile.empty()) {
    messages.console(of_list + "no solution at the initial voltage; no profiles.\n");
    is_complete = false;
  }
}

}  // namespace

// Ion 1 of the list becomes the cation and ion 2 the anion. Nothing is converted on the way:
// voltages stay in volts, concentrations in M and lengths in Å, so the list must already hold
// these units.
pnp::PnpInputs pnp_inputs(const ParamList& l, std::span<const ChargePoint> wall_charge,
                          bool iv_mode) {
  pnp::PnpInputs in;
  in.grid_intervals = l.grid_intervals;
  in.pore_radius_A = l.pore_radius;
  in.pore_length_A = l.pore_length;
  in.cation_diffusion_cm2_s = l.cation_diffusion_cm2_s;
  in.anion_diffusion_cm2_s = l.anion_diffusion_cm2_s;
  in.relative_permittivity = l.relative_permittivity;
  in.temperature_K = l.temperature_K;
  in.cation_internal_M = l.ion1_internal_conc;
  in.anion_internal_M = l.ion2_internal_conc;
  in.cation_external_M = l.ion1_external_conc;
  in.anion_external_M = l.ion2_external_conc;
  in.initial_voltage_V = l.initial_voltage;
  // Profile mode: equal ends and a step of exactly 1 ask for the initial voltage alone.
  in.final_voltage_V = iv_mode ? l.final_voltage : l.initial_voltage;
  // The list's own final voltage and step are not read in profile mode, which is why
  // check_run_values leaves them unchecked there.
  in.voltage_step_V = iv_mode ? l.voltage_step : 1.0;
  in.tolerance = l.newton_tolerance;
  in.max_iterations = l.max_newton_iterations;
  // The points are copied, so the inputs stay valid after the caller's span has gone.
  in.wall_charge.assign(wall_charge.begin(), wall_charge.end());
  return in;
}

PnpRequest pnp_request(const ModelState& s, bool iv_mode) {
  PnpRequest request;
  request.lists = lists_in_use(s);
  // Only the leading points that the state counts as its profile are taken. The count must lie
  // between 0 and the size of chargepoints, or the range below would run past the end.
  const auto points = static_cast<std::size_t>(charge_point_count(s));
  request.wall_charge.assign(s.chargepoints.begin(), s.chargepoints.begin() + points);
  request.iv_mode = iv_mode;
  return request;
}

// Solves the lists one after another, each with its own pore and ramp but the same wall charge. A
// voltage that fails in one list is reported and the next list is still solved; only a stop
// request ends the loop early.
PnpRunResult run_pnp(const PnpRequest& request, const RunControl& control) {
  PnpRunResult run;
  const int lists = static_cast<int>(request.lists.size());
  // Position among the lists in use, for progress only; messages use the list's own number. With
  // lists 1 and 4 in use, the second solve reports progress as 2 of 2 and its messages say "List
  // 4".
  int index = 0;
  for (const ListInUse& list : request.lists) {
    ++index;
    if (control.stop_requested()) {
      run.is_stopped = true;
      break;
    }
    const pnp::PnpInputs inputs = pnp_inputs(list.values, request.wall_charge, request.iv_mode);
    PnpSpeciesSolved both =
        solve_list_species(inputs, list.values.pnp_species, &control, {index, lists});
    PnpListResult solved{list.number, std::move(both.two_ions), std::move(both.species)};
    // Leaves before report_gaps, because a solve cut short may lack points that were never tried,
    // and these would be reported as failures to converge.
    if (solved.result.is_stopped) {
      run.is_stopped = true;
      break;
    }
    if (!list.values.pnp_species.further.empty()) {
      for (std::string& w : electroneutrality_warnings(list.values, list.number))
        run.messages.warning(std::move(w) + "\n");
    }
    // Must come before the move below, which hands the result over to run.lists.
    report_gaps(list.number, solved.result, run.messages, run.is_complete);
    run.lists.push_back(std::move(solved));
  }
  // Lists finished before the stop are dropped too, so a caller gets all lists or none. Messages
  // gathered up to then stay in the run.
  if (run.is_stopped) run.lists.clear();
  return run;
}

// Turns each list's points into one array per quantity. The ramp arrays share one index and the
// profile arrays another; the two groups may differ in length, and either may be empty.
std::vector<ListRunCurves> pnp_run_curves(const PnpRunResult& run) {
  std::vector<ListRunCurves> all;
  for (const PnpListResult& list : run.lists) {
    ListRunCurves c;
    c.list = list.list;
    for (const pnp::PnpIvPoint& p : list.result.iv) {
      c.voltage_mV.push_back(p.voltage_mV);
      c.current_pA.push_back(p.current_pA);
      c.conductance_pS.push_back(p.conductance_pS);
      c.flux1_1e6_per_s.push_back(p.cation_flux_per_s / kIonsPerMillion);
      c.flux2_1e6_per_s.push_back(p.anion_flux_per_s / kIonsPerMillion);
    }
    // Found from the points of this curve, not copied from the solver's reversal_mV. A list
    // without a solved voltage passes a count of 0.
    c.vrev_mV = zero_crossing(c.voltage_mV.data(), c.current_pA.data(),
                              static_cast<int>(c.voltage_mV.size()));
    for (const pnp::PnpProfilePoint& p : list.result.profile) {
      c.position_A.push_back(p.position_A);
      c.potential_mV.push_back(p.potential_mV);
      c.cation_M.push_back(p.cation_M);
      c.anion_M.push_back(p.anion_M);
    }
    const pnp::SpeciesPnpResult& species = list.species;
    // One index s picks the name, the valence and the entry in each point's flux_per_s and conc_M,
    // so those vectors must be at least as long as names. These fluxes stay in ions/s, unlike
    // flux1 and flux2 above, which are in millions.
    for (std::size_t s = 0; s < species.names.size(); ++s) {
      SpeciesRunCurve curve{species.names[s], species.valences[s], {}, {}};
      for (const pnp::SpeciesIvPoint& p : species.iv) curve.flux_per_s.push_back(p.flux_per_s[s]);
      for (const pnp::SpeciesProfilePoint& p : species.profile) curve.conc_M.push_back(p.conc_M[s]);
      c.species.push_back(std::move(curve));
    }
    all.push_back(std::move(c));
  }
  return all;
}

std::string iv_file_text(const pnp::PnpResult& result) {
  std::string text;
  for (const pnp::PnpIvPoint& p : result.iv) {
    // A conductance that is nan or infinite drops the whole line, its current and fluxes included:
    // 11 points with one such value give 10 lines. pnp_run_curves keeps these points, so file and
    // curve can differ in length.
    if (!std::isfinite(p.conductance_pS)) continue;
    text += format_line(
        {p.voltage_mV, p.current_pA, p.conductance_pS, p.cation_flux_per_s, p.anion_flux_per_s});
  }
  return text;
}

// Without a profile the text is empty, with no header or placeholder line; the same holds for the
// concentrations.
std::string potential_file_text(const pnp::PnpResult& result) {
  std::string text;
  for (const pnp::PnpProfilePoint& p : result.profile) {
    text += format_line({p.position_A, p.potential_mV});
  }
  return text;
}

std::string concentration_file_text(const pnp::PnpResult& result) {
  std::string text;
  for (const pnp::PnpProfilePoint& p : result.profile) {
    text += format_line({p.position_A, p.cation_M, p.anion_M});
  }
  return text;
}

}  // namespace kv
