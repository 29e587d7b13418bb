// Fit requests run: measured curves read and checked, and the barrier, PNP and Woodhull fits
// started from the choices fit_choices.cpp applied.
#include "requests/fit_request.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "fit/fit_option_rules.h"
#include "io/value_limits.h"
#include "io/data_files.h"
#include "model_fit/barrier_fit.h"
#include "model_fit/pnp_fit.h"
#include "recording/measured_curve.h"
#include "requests/output_rule.h"
#include "runs/run_rules.h"

namespace kv {

namespace {

// The first value of column `what` beyond what a curve file may hold, described.
std::optional<std::string> beyond(const std::string& name, const char* what,
                                  const std::vector<double>& column, double low, double high,
                                  const char* unit) {
  for (std::size_t i = 0; i < column.size(); ++i) {
    // The ends of the range are allowed. Written as a test for being inside, it also reports a
    // NaN, for which both comparisons are false. Points are numbered from 1 in the message.
    if (column[i] >= low && column[i] <= high) continue;
    return name + ": point " + std::to_string(i + 1) + ": the " + what + " " +
           fmt::format("{:g}", column[i]) + " " + unit + " lies outside " +
           fmt::format("{:g} to {:g}", low, high) + " " + unit;
  }
  return std::nullopt;
}

}  // namespace

// Builds a curve from two columns, or sets error and returns nothing. The vectors are taken by
// value and moved into the result, so a caller that moves its own in pays for no copy.
std::optional<MeasuredCurve> measured_curve(std::string name, std::vector<double> voltage_mV,
                                            std::vector<double> current_pA, std::string& error) {
  // Must come first: the loop below indexes both columns by the length of the voltages.
  if (voltage_mV.size() != current_pA.size()) {
    error = name + ": " + std::to_string(voltage_mV.size()) + " voltages but " +
            std::to_string(current_pA.size()) + " currents";
    return std::nullopt;
  }
  for (std::size_t i = 0; i < voltage_mV.size(); ++i) {
    if (!std::isfinite(voltage_mV[i]) || !std::isfinite(current_pA[i])) {
      error = name + ": point " + std::to_string(i + 1) + " is not a pair of finite numbers";
      return std::nullopt;
    }
  }
  if (voltage_mV.size() < rec::kMinimumMeasuredPoints) {
    error = name + ": only " + std::to_string(voltage_mV.size()) +
            " points; a measured curve needs at least " +
            std::to_string(rec::kMinimumMeasuredPoints);
    return std::nullopt;
  }
  // The ranges a curve file may hold: a value beyond them is a unit slip, not a measurement.
  constexpr double kMaxVoltage_mV = kMaxVoltage_V * 1000.0;
  if (auto problem =
          beyond(name, "voltage", voltage_mV, -kMaxVoltage_mV, kMaxVoltage_mV, "mV")) {
    error = *problem;
    return std::nullopt;
  }
  if (auto problem = beyond(name, "current", current_pA, -kMaxCurrent_pA, kMaxCurrent_pA, "pA")) {
    error = *problem;
    return std::nullopt;
  }
  return MeasuredCurve{std::move(name), std::move(voltage_mV), std::move(current_pA), {}};
}

// Compares each argument with those before it. The same file with the same list is refused; with
// another list it is allowed with a warning. For a@1, a@2, a@1 the second sets the warning, and
// the third is then refused against the first, so warning may be filled even when a refusal is
// returned.
std::optional<std::string> repeated_curve(const std::vector<PairArgument>& arguments,
                                          std::string& warning) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const PairArgument& a = arguments[j];
      const PairArgument& b = arguments[i];
      if (!is_same_file(a.path, b.path)) continue;
      const std::string named = b.path + "@" + std::to_string(b.list);
      if (a.list == b.list) {
        return "-d " + named + " is given twice (as " + a.path + "@" + std::to_string(a.list) +
               "): its points would count twice";
      }
      // The first such pair is reported and later ones are not; a warning the caller passed in is
      // also kept.
      if (warning.empty()) {
        warning = "-d " + named + " is the curve already paired with list " +
                  std::to_string(a.list) + "; one measured curve is fitted under two conditions";
      }
    }
  }
  return std::nullopt;
}

std::optional<MeasuredCurve> read_measured_current(const std::string& path, Messages& messages,
                                                   std::string& error) {
  // A state of its own, so that reading a curve changes nothing the fit uses.
  const auto scratch = std::make_unique<ModelState>();
  ImportOutcome imported = import_iv_curve(*scratch, path);
  // Passed on before the checks below, so that what the reader said about a bad file reaches the
  // caller even when no curve is returned.
  messages.append(imported.messages);
  if (scratch->RAWDATAIV == 0) {
    error = "no measured curve could be read from " + path;
    return std::nullopt;
  }
  // Three raw types hold currents. Of a WOOD or MULTWOOD curve the voltage and current columns are
  // used here, and its blocked currents are left behind with the scratch state.
  const auto type = scratch->RAWDATATYPE;
  if (type != RAW_MVPA && type != RAW_WOOD && type != RAW_MULTWOOD) {
    error = path + " holds fluxes: the fit needs currents (an MVPA, WOOD or MULTWOOD curve)";
    return std::nullopt;
  }
  const auto n = static_cast<std::size_t>(scratch->num_data_points);
  // The first n entries of the state's arrays belong to this curve; copying exactly those keeps
  // unused entries out of the fit.
  auto curve =
      measured_curve(path, {scratch->data_voltage.begin(), scratch->data_voltage.begin() + n},
                     {scratch->data_current.begin(), scratch->data_current.begin() + n}, error);
  // The standard deviations join the curve after it has passed its checks, and the replicate
  // counts are taken along with them, so a curve from this reader has no counts without
  // deviations.
  if (curve && scratch->RAWDATASD) {
    curve->current_sd_pA.assign(scratch->data_current_sd.begin(),
                                scratch->data_current_sd.begin() + static_cast<std::ptrdiff_t>(n));
    if (scratch->RAWDATACOUNT)
      curve->replicates.assign(scratch->data_replicates.begin(),
                               scratch->data_replicates.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return curve;
}
std::optional<std::string> model_fit_values_problem(const ModelState& state, FitModel model,
                                                    const std::vector<FitPair>& pairs) {
  // The run check is made on a copy in which the paired lists alone are marked as used. A value
  // out of range in a list that no curve is paired with then does not count as used, and the
  // caller's state keeps its own marks.
  const auto paired = std::make_unique<ModelState>(state);
  paired->use_paramlist.fill(0);
  // List numbers start at 1 and index the array as they stand, with no subtraction. Two curves on
  // the same list simply mark it twice.
  for (const FitPair& pair : pairs) paired->use_paramlist[static_cast<std::size_t>(pair.list)] = 1;
  // With no pairs there is no first list, and the current one stays as copied.
  if (!pairs.empty()) paired->current_parameter = pairs.front().list;
  const std::vector<OutOfRange> problems =
      check_run_values(*paired, model == FitModel::Pnp ? ModelKind::Pnp : ModelKind::Barrier);
  if (problems.empty()) return std::nullopt;
  return describe_out_of_range(problems);
}

// The state is read and not changed; the fitted values come back in the result. Every model other
// than Pnp goes to the barrier fit.
ModelFitRun run_model_fit(const ModelState& state, FitModel model,
                          const std::vector<FitPair>& pairs, const ModelFitSettings& settings,
                          const RunControl* control) {
  return model == FitModel::Pnp ? fit_pnp(state, pairs, settings, control)
                                : fit_barrier(state, pairs, settings, control);
}
// ---- Woodhull fit ----

namespace {

// Seeds given in the request replace those the fit takes from the model state.
void override_seeds(const WoodhullFitChoices& c, WoodhullFitValues& seeds) {
  // The pairs hold references, so assigning to seed in the loop writes into the caller's seeds.
  // With plain values the loop would change copies and the request's seeds would be lost.
  const std::pair<const std::optional<double>&, double&> given[] = {
      {c.kd, seeds.kd_M}, {c.kd2, seeds.kd2_M},   {c.zdelta, seeds.zdelta},
      {c.z, seeds.z},     {c.delta, seeds.delta}, {c.scale, seeds.scale},
  };
  for (const auto& [value, seed] : given) {
    if (value) seed = *value;
  }
}

// The names of a comma-separated list, each stripped of spaces.
std::vector<std::string> split_names(const std::vector<std::string>& texts) {
  std::vector<std::string> names;
  for (const std::string& text : texts) {
    std::size_t begin = 0;
    // The bound is inclusive because begin can equal the length after a trailing comma. For "kd,
    // z," the names kd and z are taken, then begin is 6, the length; the last piece is empty and
    // dropped, and begin becomes 7, which ends the loop.
    while (begin <= text.size()) {
      // Without a further comma find gives npos, which min turns into the end of the text; begin
      // then moves past the end and the loop stops.
      const std::size_t comma = std::min(text.find(',', begin), text.size());
      std::string name = text.substr(begin, comma - begin);
      // A name of spaces alone is erased whole here. The next line then gets npos, which wraps to
      // 0 when 1 is added, and erasing from 0 in an empty text is allowed.
      name.erase(0, name.find_first_not_of(' '));
      name.erase(name.find_last_not_of(' ') + 1);
      if (!name.empty()) names.push_back(name);
      begin = comma + 1;
    }
  }
  return names;
}

// The parameters held: all but the free names when any are given, then the hold names. The
// refusal when a name is not a parameter of the block mode or every parameter is held.
std::optional<std::string> choose_held(const std::vector<WoodhullFreeParameter>& parameters,
                                       const WoodhullFitChoices& c,
                                       std::vector<std::string>& held) {
  std::string known;
  // Collected first so that a refusal can tell the user which names this block side does have.
  for (const auto& p : parameters) known += (known.empty() ? "" : ", ") + std::string(p.name);
  const std::vector<std::string> free = split_names(c.free_names);
  const std::vector<std::string> hold = split_names(c.hold_names);
  // Both lists are checked before held is touched, so an unknown name leaves the caller's list as
  // it was.
  for (const auto& [names, option] : {std::pair{&free, "--free"}, std::pair{&hold, "--hold"}})
    for (const std::string& name : *names)
      if (std::none_of(parameters.begin(), parameters.end(),
                       [&](const WoodhullFreeParameter& p) { return name == p.name; }))
        return std::string(option) + ": the Woodhull fit of this block side has no parameter " +
               name + " (it fits " + known + ")";
  held.clear();
  for (const auto& p : parameters) {
    const bool is_named_free = std::find(free.begin(), free.end(), p.name) != free.end();
    const bool is_named_held = std::find(hold.begin(), hold.end(), p.name) != hold.end();
    // A hold name wins over a free name. With the parameters kd, zdelta and scale, freeing kd and
    // scale while holding scale gives zdelta and scale as held, and kd is fitted. With neither
    // option nothing is held.
    if (is_named_held || (!free.empty() && !is_named_free)) held.emplace_back(p.name);
  }
  if (held.size() == parameters.size())
    return "every parameter is held: name the parameters to fit with --free";
  return std::nullopt;
}

}  // namespace

// Returns the reason the state's curve cannot be used, or nothing. The type is looked at only once
// a curve is known to be loaded.
std::optional<std::string> woodhull_curve_problem(const ModelState& state,
                                                  const std::string& name) {
  if (state.RAWDATAIV == 0) return "no measured curve could be read from " + name;
  if (state.RAWDATATYPE != RAW_WOOD && state.RAWDATATYPE != RAW_MULTWOOD) {
    return name + " holds no blocked currents: the fit needs a WOOD or MULTWOOD curve";
  }
  return std::nullopt;
}

// Takes the columns in a fixed order: voltage in mV, current and blocked current in pA, then
// internal and external blocker concentration in M. The checks before the store read the columns
// alone, so a refusal from them leaves the state unchanged.
std::optional<std::string> store_woodhull_curve(ModelState& state, const std::string& name,
                                                const std::vector<std::vector<double>>& columns) {
  if (columns.size() != 3 && columns.size() != 5) {
    return name +
           ": a curve with blocked currents has 3 columns (voltage, current, blocked "
           "current) or 5 (and the blocker's concentrations inside and outside)";
  }
  for (const auto& column : columns) {
    // Equal lengths are needed because one index stands for one point across all columns, both in
    // the messages and in the stored curve.
    if (column.size() != columns.front().size()) return name + ": the columns differ in length";
    for (std::size_t i = 0; i < column.size(); ++i) {
      if (!std::isfinite(column[i])) {
        return name + ": point " + std::to_string(i + 1) + " is not a set of finite numbers";
      }
    }
  }
  // Listed in column order, since the loop below picks the name and the upper bound by column
  // number. A curve of 3 columns uses the first three entries.
  const std::pair<const char*, double> kinds[] = {
      {"voltage", kMaxVoltage_V * 1000.0}, {"current", kMaxCurrent_pA},
      {"blocked current", kMaxCurrent_pA}, {"internal blocker concentration", kMaxConcentration_M},
      {"external blocker concentration", kMaxConcentration_M}};
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const auto [what, high] = kinds[c];
    // Voltages and currents may have either sign, so their range is symmetric about 0; a
    // concentration starts at 0.
    const double low = c < 3 ? -high : 0.0;
    const char* unit = c == 0 ? "mV" : c < 3 ? "pA" : "M";
    if (auto problem = beyond(name, what, columns[c], low, high, unit)) return problem;
  }
  rec::MeasuredColumns measured;
  // The column count decides the type, and with it whether the concentrations are filled in below.
  measured.type = columns.size() == 3 ? RAW_WOOD : RAW_MULTWOOD;
  measured.voltage_mV = columns[0];
  measured.current_pA = columns[1];
  measured.blocked_current_pA = columns[2];
  if (columns.size() == 5) {
    measured.conc_internal_M = columns[3];
    measured.conc_external_M = columns[4];
  }
  if (!rec::store_measured_columns(state, measured, name)) {
    return name + ": only " + std::to_string(measured.size()) +
           " points; a measured curve needs at least " +
           std::to_string(rec::kMinimumMeasuredPoints);
  }
  return std::nullopt;
}

// Works on the caller's state, which keeps the changed settings even when no fit is run. The
// outcome tells three cases apart: a run, a refusal with its text, or neither of them, when the
// data check failed and its messages say why.
WoodhullFitOutcome run_woodhull_fit(ModelState& state, const WoodhullFitChoices& choices,
                                    const RunControl* control) {
  WoodhullFitOutcome outcome;
  if (choices.iterations) state.numiterations = *choices.iterations;
  if (choices.tolerance) state.fractolerance = *choices.tolerance;
  // The limits are switched on before the data check and the fit, so both see the same setting.
  state.FITLIMITS = 1;
  FitDataCheck check = check_woodhull_fit_data(state);
  outcome.messages = std::move(check.messages);
  // No refusal text is set on this path; the messages moved into the outcome just above are the
  // explanation.
  if (!check.can_fit) return outcome;
  state.active_model = ModelKind::Woodhull;
  // Comes after the data check and before the seeds, which are taken from the state as these lines
  // leave it.
  load_woodhull_fit_points(state);
  state.current_parameter = first_used_fitlist(state);

  WoodhullFitSettings settings;
  settings.seeds = woodhull_seeds(state);
  // Has to come before woodhull_free_parameters, which is given the seeds: the request's values
  // must already be in place when the parameters are listed.
  override_seeds(choices, settings.seeds);
  if (auto refusal = choose_held(woodhull_free_parameters(state, settings.seeds), choices,
                                 settings.held)) {
    outcome.refusal = *refusal;
    return outcome;
  }
  for (const WoodhullFreeParameter& p : woodhull_free_parameters(state, settings.seeds)) {
    // Limits matter for the fitted parameters alone, so a held one with unusable limits does not
    // stop the fit.
    if (is_held(settings.held, p.name)) continue;
    // These limits may come from the parameter file and not from the request, so they are checked
    // again here, and the refusal names both places where they can be corrected.
    if (auto refusal = check_limits(std::string("the fit limits of ") + p.name, p.low, p.high)) {
      outcome.refusal = *refusal + " (correct them in the parameter file or with --limit " +
                        p.name + "=LOW,HIGH)";
      return outcome;
    }
  }
  // Missing choices fall back to the fixed seed 1, the starts kept in the state and profile
  // intervals. The weighting is handed on as given.
  settings.rng_seed = choices.rng_seed.value_or(1);
  settings.starts = choices.starts.value_or(state.woodhull_fit_starts);
  settings.weighting = choices.weighting;
  settings.intervals = choices.intervals.value_or(IntervalMethod::Profile);
  WoodhullFitRun run = fit_woodhull(state, settings, control);
  // The fit can still refuse after all the checks above; its text is passed on and the run is
  // dropped, so a caller does not get both.
  if (run.refusal) {
    outcome.refusal = *run.refusal;
    return outcome;
  }
  outcome.run = std::move(run);
  return outcome;
}

}  // namespace kv
