/*
 * Turns the results of a fit into JSON objects whose keys keep the order in which they are
 * inserted, so the order of the statements here is the order of the report. Small builders make
 * the parts for one parameter and for the statistics, and add_report_json joins them into an
 * object the caller owns. The barrier and PNP report and the Woodhull report each put their own
 * keys first, call it, and then append the fit's messages as warnings. Optional numbers without a
 * value become null, while the warnings and the failure reason are left out when there are none.
 */
#include "requests/fit_report_json.h"

#include <cmath>
#include <string>
#include <vector>

#include "fit/weighting.h"

namespace kv {
namespace {

using Json = nlohmann::ordered_json;

// A stable word for scripts; the outcome's summary says the same in a sentence.
const char* end_word(FitEnd end) {
  // The switch has no default, which lets a compiler warn when a new end is added without a word.
  // Failed leaves the switch for the last return, which also serves a value outside the
  // enumeration.
  switch (end) {
    case FitEnd::Converged:
      return "converged";
    case FitEnd::IterationCap:
      return "iteration_cap";
    case FitEnd::StoppedByUser:
      return "stopped_by_user";
    case FitEnd::Failed:
      break;
  }
  return "failed";
}

// JSON has no NaN or infinity, so a correlation that is not finite is made null here and reads the
// same in memory and in the written text.
Json number_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

Json parameter_json(const FitParameterReport& p) {
  Json json;
  json["name"] = p.name;
  json["unit"] = p.unit;
  json["value"] = p.value;
  json["free"] = p.is_free;
  json["se"] = p.standard_error ? Json(*p.standard_error) : Json(nullptr);
  json["ci95"] = p.ci95 ? Json::array({(*p.ci95)[0], (*p.ci95)[1]}) : Json(nullptr);
  // The region as pieces: one piece (the interval) unless the profile found separate regions.
  Json pieces = Json::array();
  // Separate regions are listed as found: pieces from 1 to 2 and from 5 to 7 give [[1,2],[5,7]].
  // Without pieces the interval itself becomes the single entry, so a script can read this key in
  // both cases.
  if (!p.ci95_pieces.empty()) {
    for (const auto& piece : p.ci95_pieces) pieces.push_back(Json::array({piece[0], piece[1]}));
  } else if (p.ci95) {
    pieces.push_back(Json::array({(*p.ci95)[0], (*p.ci95)[1]}));
  }
  // Tied to ci95: with no interval both keys are null, even if pieces were filled in.
  json["ci95_pieces"] = p.ci95 ? pieces : Json(nullptr);
  json["ci95_cut_by_limit"] = Json::array({p.is_ci_cut_low, p.is_ci_cut_high});
  json["on_limit"] = p.is_on_limit;
  json["determined"] = p.is_determined;
  json["poorly_determined"] = p.is_poorly_determined;
  json["limits"] = Json::array({p.low_limit, p.high_limit});
  return json;
}

Json statistics_json(const FitReport& report) {
  const FitStatistics& s = report.statistics;
  Json json;
  json["points"] = s.points;
  json["free_parameters"] = s.free_parameters;
  json["dof"] = s.degrees_of_freedom;
  json["sum_of_squares"] = s.sum_of_squares;
  json["residual_sd"] = s.residual_sd ? Json(*s.residual_sd) : Json(nullptr);
  json["chi_square"] = s.chi_square ? Json(*s.chi_square) : Json(nullptr);
  json["chi_square_p"] = s.chi_square_p_value ? Json(*s.chi_square_p_value) : Json(nullptr);
  json["jacobian_rank"] = s.jacobian_rank;
  // The rows and columns of the correlation matrix are the free parameters in table order.
  Json names = Json::array();
  // Held parameters are skipped so that name k labels row and column k: with kd free, zdelta held
  // and scale free, the names are kd and scale.
  for (const auto& p : report.parameters) {
    if (p.is_free) names.push_back(p.name);
  }
  json["correlation_parameters"] = names;
  Json rows = Json::array();
  // A matrix without rows gives an empty array, not null.
  for (const auto& row : s.correlation) {
    Json cells = Json::array();
    for (double r : row) cells.push_back(number_or_null(r));
    rows.push_back(cells);
  }
  json["correlation"] = rows;
  return json;
}

}  // namespace

// Adds to the object passed in; keys already there stay, except that one of the same name is
// overwritten.
void add_report_json(const FitReport& report, nlohmann::ordered_json& json) {
  Json outcome;
  outcome["end"] = end_word(report.end);
  outcome["summary"] = outcome_summary(report);
  outcome["starts"] = report.starts;
  outcome["starts_finished"] = report.starts_finished;
  outcome["starts_at_best"] = report.starts_at_best;
  outcome["evaluations"] = report.evaluations;
  outcome["restarts"] = report.restarts;
  outcome["restarts_capped"] = report.is_restart_capped;
  // The key exists for a failed fit alone, so scripts should test for it before reading it.
  if (report.end == FitEnd::Failed) outcome["failure_reason"] = report.failure_reason;
  outcome["residuals_systematic"] = report.residual_pattern.is_systematic;
  outcome["residual_runs"] = report.residual_pattern.runs;
  outcome["residual_runs_expected"] = report.residual_pattern.expected_runs;
  outcome["residual_lag1_correlation"] = report.residual_pattern.lag1_correlation;
  json["outcome"] = outcome;
  json["weighting"] = weighting_name(report.weighting);
  json["weighting_notes"] = report.weighting_notes;
  json["intervals"] = report.interval_method == IntervalMethod::Profile ? "profile" : "linear";
  // Free parameters in the order of the correlation matrix, as in every minimum's values.
  Json minima = Json::array();
  for (const DistinctMinimum& m : report.distinct_minima) {
    // nlohmann::json reads a braced list of pairs that each begin with a string as an object, not
    // as an array. Dropping a key would silently change the shape of the entry.
    minima.push_back(
        {{"sum_of_squares", m.sum_of_squares}, {"values", m.values}, {"starts", m.starts}});
  }
  json["distinct_minima"] = minima;
  Json parameters = Json::array();
  for (const auto& p : report.parameters) parameters.push_back(parameter_json(p));
  json["parameters"] = parameters;
  json["statistics"] = statistics_json(report);
  Json residuals = Json::array();
  for (const FitResidual& r : report.residuals) {
    residuals.push_back({{"curve", r.curve},
                         {"voltage_mV", r.voltage_mV},
                         {"measured_pA", r.measured_pA},
                         {"model_pA", r.model_pA}});
  }
  json["residuals"] = residuals;
}

nlohmann::ordered_json model_fit_json(std::string_view model, const std::vector<FitPair>& pairs,
                                      const FitReport& report) {
  Json json;
  json["model"] = std::string(model);
  Json curves = Json::array();
  for (const FitPair& pair : pairs)
    curves.push_back({{"file", pair.curve.name}, {"list", pair.list}});
  json["curves"] = curves;
  add_report_json(report, json);
  // What the fit said on standard error, for scripts that read only the report.
  std::vector<std::string> warnings;
  for (const Message& m : report.messages.items()) {
    // Popups carry their heading in a separate title, which is put in front so the warning still
    // makes sense alone.
    std::string text = m.kind == Message::Kind::Popup ? m.title + ": " + m.text : m.text;
    // For text made of line ends alone, find_last_not_of gives npos; adding 1 wraps to 0 and the
    // whole text is erased.
    text.erase(text.find_last_not_of("\r\n") + 1);
    warnings.push_back(text);
  }
  if (!warnings.empty()) json["warnings"] = warnings;
  return json;
}

// The block mode is read from the state, not from the run, so the state passed must be the one the
// fit ran with. Outside permeant block the keys kd2, z and delta are absent, not null.
nlohmann::ordered_json woodhull_summary_json(const ModelState& state, const WoodhullFitRun& run) {
  Json json;
  json["result"] = std::string(result_word(run.result));
  json["evaluations"] = run.evaluations;
  json["sum_of_squares"] = run.sum_of_squares;
  json["data_vrev_mV"] = state.fit_vrev_mV ? Json(*state.fit_vrev_mV) : Json(nullptr);
  json["kd"] = run.values.kd_M;
  json["zdelta"] = run.values.zdelta;
  json["scale"] = run.values.scale;
  if (state.woodhull_internal_external == PERMEANT_BLOCK) {
    json["kd2"] = run.values.kd2_M;
    json["z"] = run.values.z;
    json["delta"] = run.values.delta;
  }
  return json;
}

nlohmann::ordered_json woodhull_fit_json(const ModelState& state, const WoodhullFitRun& run) {
  Json json = woodhull_summary_json(state, run);
  // An empty parameter list marks a run without a full report; the result is then the summary with
  // its warnings.
  if (!run.report.parameters.empty()) {
    json["model"] = "woodhull";
    add_report_json(run.report, json);
  }
  // What the fit said on standard error, for scripts that read only the report.
  std::vector<std::string> warnings;
  // The run's own messages come before those of its report. Looping over pointers avoids copying
  // either set.
  for (const Messages* messages : {&run.messages, &run.report.messages})
    for (const Message& m : messages->items()) {
      std::string text = m.kind == Message::Kind::Popup ? m.title + ": " + m.text : m.text;
      text.erase(text.find_last_not_of("\r\n") + 1);
      // Messages that were blank or held line ends alone are dropped, so they cannot by themselves
      // create the warnings key.
      if (!text.empty()) warnings.push_back(text);
    }
  if (!warnings.empty()) json["warnings"] = warnings;
  return json;
}

}  // namespace kv
