/*
 * Writes a kept model fit as a JSON object and rebuilds it from one. The helpers come in pairs, a
 * writer and a reader for each nested structure, which must agree on key names and, where values
 * sit in plain arrays, on positions. Enumerations travel as names from the tables below. The
 * readers throw on a missing field, a wrong type or an unknown name, and kept_fit_from_json
 * catches this and returns the reason as text.
 */
#include "commands/session_fit_json.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kv {
namespace {

using nlohmann::json;

// The file names of the enumerations, in the order of their values.
constexpr const char* kEndNames[] = {"converged", "iteration_cap", "stopped_by_user", "failed"};
constexpr const char* kWeightingNames[] = {"none", "relative", "sd"};
constexpr const char* kIntervalNames[] = {"linear", "profile"};
constexpr const char* kMessageKindNames[] = {"console", "popup", "warning"};

// The value indexes the table without a check, so each enumerator needs an entry at its own
// position.
template <typename Enum, std::size_t N>
json name_of(Enum value, const char* const (&names)[N]) {
  return names[static_cast<std::size_t>(value)];
}
// The position of the name becomes the enumeration's value: "profile" at index 1 gives the
// IntervalMethod with value 1. N is taken from the table, so the search follows its length.
template <typename Enum, std::size_t N>
Enum value_of(const json& j, const char* const (&names)[N]) {
  const std::string name = j.get<std::string>();
  for (std::size_t i = 0; i < N; ++i) {
    if (name == names[i]) return static_cast<Enum>(i);
  }
  throw std::invalid_argument("unknown name '" + name + "'");
}

// Numbers that JSON cannot hold (NaN in an undetermined correlation) travel as null.
json json_number(double x) { return std::isfinite(x) ? json(x) : json(nullptr); }
// Infinities come back as NaN too, because json_number writes every non-finite number as null.
double number_of(const json& j) {
  return j.is_null() ? std::numeric_limits<double>::quiet_NaN() : j.get<double>();
}
json numbers(const std::vector<double>& xs) {
  json out = json::array();
  for (double x : xs) out.push_back(json_number(x));
  return out;
}
std::vector<double> numbers_of(const json& j) {
  std::vector<double> out;
  for (const json& x : j) out.push_back(number_of(x));
  return out;
}
// An absent value and a non-finite one both become null, and optional_of reads null as absent. A
// NaN held in an optional therefore comes back empty, unlike one in a list, which number_of
// restores as NaN.
json opt_number(const std::optional<double>& x) { return x ? json_number(*x) : json(nullptr); }
std::optional<double> optional_of(const json& j) {
  if (j.is_null()) return std::nullopt;
  return j.get<double>();
}

// The vectors are written directly, not through numbers(), so they must hold finite values: the
// library prints NaN as null, and measured_curve_of accepts numbers only.
json curve_json(const MeasuredCurve& c) {
  return {{"name", c.name},
          {"voltage_mV", c.voltage_mV},
          {"current_pA", c.current_pA},
          {"current_sd_pA", c.current_sd_pA}};
}
// Filled by position, so the order here must follow the members of MeasuredCurve. An empty
// current_sd_pA is accepted and stays empty.
MeasuredCurve measured_curve_of(const json& j) {
  return {j.at("name").get<std::string>(), j.at("voltage_mV").get<std::vector<double>>(),
          j.at("current_pA").get<std::vector<double>>(),
          j.at("current_sd_pA").get<std::vector<double>>()};
}

// Limits, ci95 and each piece are [low, high] pairs, and ci_cut holds its two flags in the same
// order. A missing ci95 is written as null, while a parameter without pieces gets an empty array.
json kept_parameter_json(const FitParameterReport& p) {
  json pieces = json::array();
  for (const auto& piece : p.ci95_pieces) pieces.push_back({piece[0], piece[1]});
  return {{"name", p.name},
          {"label", p.label},
          {"unit", p.unit},
          {"value", p.value},
          {"limits", {p.low_limit, p.high_limit}},
          {"free", p.is_free},
          {"on_limit", p.is_on_limit},
          {"determined", p.is_determined},
          {"se", opt_number(p.standard_error)},
          {"ci95", p.ci95 ? json{(*p.ci95)[0], (*p.ci95)[1]} : json(nullptr)},
          {"ci95_pieces", pieces},
          {"ci_cut", {p.is_ci_cut_low, p.is_ci_cut_high}},
          {"poorly_determined", p.is_poorly_determined}};
}
FitParameterReport kept_parameter_of(const json& j) {
  FitParameterReport p;
  p.name = j.at("name").get<std::string>();
  p.label = j.at("label").get<std::string>();
  p.unit = j.at("unit").get<std::string>();
  p.value = j.at("value").get<double>();
  p.low_limit = j.at("limits").at(0).get<double>();
  p.high_limit = j.at("limits").at(1).get<double>();
  p.is_free = j.at("free").get<bool>();
  p.is_on_limit = j.at("on_limit").get<bool>();
  p.is_determined = j.at("determined").get<bool>();
  p.standard_error = optional_of(j.at("se"));
  // On a const document operator[] may only be used for a key that exists; the at() in the
  // condition has made sure of that.
  if (!j.at("ci95").is_null()) p.ci95 = {j["ci95"].at(0).get<double>(), j["ci95"].at(1).get<double>()};
  for (const json& piece : j.at("ci95_pieces")) {
    p.ci95_pieces.push_back({piece.at(0).get<double>(), piece.at(1).get<double>()});
  }
  p.is_ci_cut_low = j.at("ci_cut").at(0).get<bool>();
  p.is_ci_cut_high = j.at("ci_cut").at(1).get<bool>();
  p.is_poorly_determined = j.at("poorly_determined").get<bool>();
  return p;
}

json kept_statistics_json(const FitStatistics& s) {
  json correlation = json::array();
  // Goes through numbers() because a correlation can be NaN; the cell is kept as null, so the row
  // does not get shorter.
  for (const auto& row : s.correlation) correlation.push_back(numbers(row));
  return {{"points", s.points},
          {"free_parameters", s.free_parameters},
          {"dof", s.degrees_of_freedom},
          {"sum_of_squares", s.sum_of_squares},
          {"residual_sd", opt_number(s.residual_sd)},
          {"chi_square", opt_number(s.chi_square)},
          {"chi_square_p_value", opt_number(s.chi_square_p_value)},
          {"jacobian_rank", s.jacobian_rank},
          {"correlation", correlation}};
}
FitStatistics kept_statistics_of(const json& j) {
  FitStatistics s;
  s.points = j.at("points").get<int>();
  s.free_parameters = j.at("free_parameters").get<int>();
  s.degrees_of_freedom = j.at("dof").get<int>();
  s.sum_of_squares = j.at("sum_of_squares").get<double>();
  s.residual_sd = optional_of(j.at("residual_sd"));
  s.chi_square = optional_of(j.at("chi_square"));
  s.chi_square_p_value = optional_of(j.at("chi_square_p_value"));
  s.jacobian_rank = j.at("jacobian_rank").get<int>();
  // Uses numbers_of, not optional_of, so that a null cell turns back into NaN at its own place in
  // the row.
  for (const json& row : j.at("correlation")) s.correlation.push_back(numbers_of(row));
  return s;
}

json kept_messages_json(const Messages& messages) {
  json out = json::array();
  for (const Message& m : messages.items()) {
    // The title is written for every kind, but kept_messages_of uses it for popups alone.
    out.push_back({{"kind", name_of(m.kind, kMessageKindNames)}, {"title", m.title}, {"text", m.text}});
  }
  return out;
}
// Rebuilds the list by calling the method for each kind in the order of the array, so the messages
// show again in their first order.
Messages kept_messages_of(const json& j) {
  Messages messages;
  for (const json& m : j) {
    const auto kind = value_of<Message::Kind>(m.at("kind"), kMessageKindNames);
    std::string text = m.at("text").get<std::string>();
    if (kind == Message::Kind::Popup) {
      messages.popup(m.at("title").get<std::string>(), std::move(text));
    } else if (kind == Message::Kind::Warning) {
      messages.warning(std::move(text));
    } else {
      messages.console(std::move(text));
    }
  }
  return messages;
}

json kept_report_json(const FitReport& r) {
  json parameters = json::array();
  for (const auto& p : r.parameters) parameters.push_back(kept_parameter_json(p));
  json residuals = json::array();
  for (const auto& x : r.residuals) {
    // A row of four bare values becomes an array, read back by position in kept_report_of: curve,
    // voltage, measured current, model current.
    residuals.push_back({x.curve, x.voltage_mV, x.measured_pA, x.model_pA});
  }
  json minima = json::array();
  for (const auto& m : r.distinct_minima) {
    // Each inner pair starts with a string, so the library builds an object with keys here, not an
    // array as for the residuals.
    minima.push_back({{"sum_of_squares", m.sum_of_squares}, {"values", m.values},
                      {"starts", m.starts}});
  }
  // Written below as five values without keys; their order is part of the file format.
  const ResidualPattern& pattern = r.residual_pattern;
  return {{"model", r.model},
          {"end", name_of(r.end, kEndNames)},
          {"starts", r.starts},
          {"starts_finished", r.starts_finished},
          {"starts_at_best", r.starts_at_best},
          {"evaluations", r.evaluations},
          {"parameters", parameters},
          {"statistics", kept_statistics_json(r.statistics)},
          {"residuals", residuals},
          {"weighting", name_of(r.weighting, kWeightingNames)},
          {"interval_method", name_of(r.interval_method, kIntervalNames)},
          {"distinct_minima", minima},
          {"residual_pattern",
           {pattern.is_systematic, pattern.runs, pattern.expected_runs, pattern.runs_z,
            pattern.lag1_correlation}},
          {"failure_reason", r.failure_reason},
          {"interval_notes", r.interval_notes},
          {"messages", kept_messages_json(r.messages)}};
}
FitReport kept_report_of(const json& j) {
  FitReport r;
  r.model = j.at("model").get<std::string>();
  r.end = value_of<FitEnd>(j.at("end"), kEndNames);
  r.starts = j.at("starts").get<int>();
  r.starts_finished = j.at("starts_finished").get<int>();
  r.starts_at_best = j.at("starts_at_best").get<int>();
  r.evaluations = j.at("evaluations").get<int>();
  for (const json& p : j.at("parameters")) r.parameters.push_back(kept_parameter_of(p));
  r.statistics = kept_statistics_of(j.at("statistics"));
  for (const json& x : j.at("residuals")) {
    // The positions must match the writer's. The library converts between number types without
    // complaint, so two swapped currents would raise no error.
    r.residuals.push_back({x.at(0).get<int>(), x.at(1).get<double>(), x.at(2).get<double>(),
                           x.at(3).get<double>()});
  }
  r.weighting = value_of<FitWeighting>(j.at("weighting"), kWeightingNames);
  r.interval_method = value_of<IntervalMethod>(j.at("interval_method"), kIntervalNames);
  for (const json& m : j.at("distinct_minima")) {
    r.distinct_minima.push_back({m.at("sum_of_squares").get<double>(),
                                 m.at("values").get<std::vector<double>>(),
                                 m.at("starts").get<int>()});
  }
  const json& p = j.at("residual_pattern");
  // Same order as written: the systematic flag, runs, expected runs, runs_z and lag-1 correlation.
  // expected_runs is read as a double, since reading it as an int would silently cut off its
  // fraction.
  r.residual_pattern = {p.at(0).get<bool>(), p.at(1).get<int>(), p.at(2).get<double>(),
                        p.at(3).get<double>(), p.at(4).get<double>()};
  r.failure_reason = j.at("failure_reason").get<std::string>();
  r.interval_notes = j.at("interval_notes").get<std::vector<std::string>>();
  r.messages = kept_messages_of(j.at("messages"));
  return r;
}

}  // namespace

// Everything needed to show the fit again is stored, including the measured curves it was made
// from, so the fit does not depend on the curves the lists hold later.
json kept_fit_json(const KeptModelFit& fit) {
  json pairs = json::array();
  for (const FitPair& pair : fit.pairs) {
    pairs.push_back({{"list", pair.list}, {"curve", curve_json(pair.curve)}});
  }
  json limits = json::array();
  for (const auto& l : fit.limits) limits.push_back({l[0], l[1]});
  json model_current = json::array();
  // Model currents may be non-finite; numbers() writes those as null and keeps each curve's point
  // count.
  for (const auto& c : fit.run.model_current_pA) model_current.push_back(numbers(c));
  return {{"model", fit.model == FitModel::Pnp ? "pnp" : "barrier"},
          {"pairs", pairs},
          {"start_values", fit.start_values},
          {"free", fit.free},
          {"limits", limits},
          {"values", fit.run.values},
          {"model_current_pA", model_current},
          {"report", kept_report_json(fit.run.report)}};
}

std::optional<KeptModelFit> kept_fit_from_json(const json& j, std::string& error) {
  try {
    KeptModelFit fit;
    const std::string model = j.at("model").get<std::string>();
    // Must come before the choice below, which would take any name other than "pnp" for the
    // barrier model.
    if (model != "barrier" && model != "pnp") {
      error = "a kept fit of an unknown model '" + model + "'";
      return std::nullopt;
    }
    fit.model = model == "pnp" ? FitModel::Pnp : FitModel::Barrier;
    for (const json& pair : j.at("pairs")) {
      // The curve comes first in FitPair although the file lists it second; reading by key makes
      // the file's order irrelevant.
      fit.pairs.push_back(FitPair{measured_curve_of(pair.at("curve")), pair.at("list").get<int>()});
    }
    fit.start_values = j.at("start_values").get<std::vector<double>>();
    fit.free = j.at("free").get<std::vector<bool>>();
    for (const json& l : j.at("limits")) fit.limits.push_back({l.at(0).get<double>(), l.at(1).get<double>()});
    fit.run.values = j.at("values").get<std::vector<double>>();
    // A null becomes NaN again, so every later current stays at the index it was written from.
    for (const json& c : j.at("model_current_pA")) fit.run.model_current_pA.push_back(numbers_of(c));
    fit.run.report = kept_report_of(j.at("report"));
    return fit;
  } catch (const std::exception& e) {
    // read_contents throws this text on, and read_session puts the path before it. An unknown end
    // name 'x' thus reads: "path" is damaged: a kept fit is damaged (unknown name 'x').
    error = std::string("a kept fit is damaged (") + e.what() + ")";
    return std::nullopt;
  }
}

}  // namespace kv
