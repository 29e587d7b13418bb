// The barrier and PNP fits of `kestrevane-cli fit --model barrier|pnp`: measured curves paired
// with the parameter lists of their conditions, fitted together within the fit limits with the
// chosen variables free, then the report and, on request, the parameter file with the fitted
// values.
#include <fmt/format.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli_session.h"
#include "cli/fit_options.h"
#include "cli/fit_pairs.h"
#include "cli/fit_report_output.h"
#include "cli/json_output.h"
#include "fit/weighting.h"
#include "io/param_file.h"
#include "model_fit/barrier_fit.h"
#include "model_fit/fit_finish.h"
#include "model_fit/fit_variables.h"
#include "model_fit/pnp_fit.h"

namespace kv::cli {
namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ",") + part;
  return text;
}

std::string variable_list(FitModel model) {
  std::string names;
  for (const FitVariable& v : fit_variables(model)) {
    names += (names.empty() ? "" : ", ") + std::string(v.name);
  }
  return names;
}

// --limit NAME=LOW,HIGH into the fit-limits table of the model; the refusal's text otherwise.
std::optional<std::string> apply_limits(ModelState& state, FitModel model,
                                        const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    const auto limit = parse_limit(text);
    const auto index = limit ? fit_variable_index(model, limit->name) : std::nullopt;
    if (!index) {
      return "--limit takes NAME=LOW,HIGH with NAME one of " + variable_list(model) + ": " + text;
    }
    LimitTable& table = model == FitModel::Pnp ? state.fitlimits_pnp : state.fitlimits_barrier;
    const int row = fit_variables(model)[static_cast<std::size_t>(*index)].limit_row;
    table[static_cast<std::size_t>(row)] = {limit->low, limit->high};
  }
  return std::nullopt;
}

// The free flags of the fit panel's defaults after --free, then --hold.
std::optional<std::string> choose_free(const FitOptions& o, FitModel model,
                                       std::vector<bool>& flags) {
  if (!o.free_names.empty()) {
    if (auto error = apply_free_names(model, joined(o.free_names), true, flags)) {
      return "--free: " + *error;
    }
  }
  if (!o.hold_names.empty()) {
    if (auto error = apply_free_names(model, joined(o.hold_names), false, flags)) {
      return "--hold: " + *error;
    }
  }
  if (std::none_of(flags.begin(), flags.end(), [](bool is_free) { return is_free; })) {
    return "every variable is held: name the variables to fit with --free";
  }
  return std::nullopt;
}

// A free variable needs room between its limits; the parameter file may leave them both 0.
std::optional<std::string> free_without_room(const ModelState& state, FitModel model,
                                             const std::vector<bool>& flags) {
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (!flags[i]) continue;
    const auto [low, high] = fit_variable_limits(state, model, static_cast<int>(i));
    if (low < high) continue;
    const std::string name(fit_variables(model)[i].name);
    return name + " cannot be fitted between its limits " + fmt::format("{} and {}", low, high) +
           ": give it room with --limit " + name +
           "=LOW,HIGH or in the parameter file's fit limits, or hold it with --hold " + name;
  }
  return std::nullopt;
}

// The limits, the free variables and the curve and list pairs the options ask for; the
// refusal's text when they cannot be used.
std::optional<std::string> read_request(const FitOptions& o, FitModel model, ModelState& state,
                                        std::vector<bool>& flags,
                                        std::vector<PairArgument>& arguments) {
  if (auto refusal = apply_limits(state, model, o.limits)) return refusal;
  if (auto refusal = choose_free(o, model, flags)) return refusal;
  if (o.iterations && *o.iterations < 1) {
    return "--iterations takes a cap of at least 1 iteration per start";
  }
  for (const std::string& text : o.data) {
    std::string error;
    const auto argument = parse_pair_argument(text, state.current_parameter, error);
    if (!argument) return error;
    arguments.push_back(*argument);
  }
  return std::nullopt;
}

std::vector<int> paired_lists(const std::vector<FitPair>& pairs) {
  std::vector<int> lists;
  for (const FitPair& pair : pairs) {
    if (std::find(lists.begin(), lists.end(), pair.list) == lists.end()) {
      lists.push_back(pair.list);
    }
  }
  return lists;
}

// The state as read, with the fitted values of the free variables (pore_radius in every paired
// list), written as a parameter file.
bool write_fitted_params(const ModelState& state, FitModel model, const std::vector<bool>& free,
                         const ModelFitRun& run, const std::vector<FitPair>& pairs,
                         const std::string& path, bool json) {
  if (run.report.end == FitEnd::Failed) {
    print_error("the fit failed, so " + path + " was not written");
    return false;
  }
  const auto fitted = std::make_unique<ModelState>(state);
  const std::vector<int> lists = paired_lists(pairs);
  // Held variables keep what the file held: a held pore radius may differ between lists.
  for (std::size_t i = 0; i < run.values.size() && i < free.size(); ++i) {
    if (free[i]) set_fit_variable(*fitted, model, static_cast<int>(i), run.values[i], lists);
  }
  const FileWriteOutcome written = save_param_file(*fitted, path);
  print_messages(written.messages, json);
  if (!written.is_written) print_error(written.error);
  return written.is_written;
}

void print_outcome(const FitOptions& o, const std::vector<FitPair>& pairs,
                   const FitReport& report) {
  nlohmann::ordered_json curves = nlohmann::ordered_json::array();
  std::string curve_text;
  for (const FitPair& pair : pairs) {
    curves.push_back({{"file", pair.curve.name}, {"list", pair.list}});
    curve_text +=
        (curve_text.empty() ? "" : ", ") + pair.curve.name + '@' + std::to_string(pair.list);
  }
  if (o.json) {
    nlohmann::ordered_json json;
    json["model"] = o.model;
    json["curves"] = curves;
    add_report_json(report, json);
    // What the fit said on standard error, for scripts that read only the report.
    std::vector<std::string> warnings;
    for (const Message& m : report.messages.items()) {
      std::string text = m.kind == Message::Kind::Popup ? m.title + ": " + m.text : m.text;
      text.erase(text.find_last_not_of("\r\n") + 1);
      warnings.push_back(text);
    }
    if (!warnings.empty()) json["warnings"] = warnings;
    print_json(json);
    return;
  }
  std::cout << "model: " << o.model << '\n'
            << "curves: " << curve_text << '\n'
            << "evaluations: " << report.evaluations << '\n';
  print_report_text(report, std::cout);
}

}  // namespace

int fit_model_command(const FitOptions& o) {
  const FitModel model = o.model == "pnp" ? FitModel::Pnp : FitModel::Barrier;
  const auto state_owner = start_state();
  ModelState& state = *state_owner;
  if (!load_parameters(state, o.param_file, o.json)) return kExitFailure;

  std::vector<bool> flags = fit_free_flags(state, model);
  std::vector<PairArgument> arguments;
  if (const auto refusal = read_request(o, model, state, flags, arguments)) {
    print_error(*refusal);
    return kExitUsage;
  }
  if (const auto stuck = free_without_room(state, model, flags)) {
    print_error(*stuck);
    return kExitFailure;
  }

  std::vector<FitPair> pairs;
  for (const PairArgument& argument : arguments) {
    std::string error;
    auto curve = read_measured_current(argument.path, o.json, error);
    if (!curve) {
      print_error(error);
      return kExitFailure;
    }
    pairs.push_back({std::move(*curve), argument.list});
  }

  ModelFitSettings settings;
  settings.free = flags;
  settings.starts =
      o.starts.value_or(model == FitModel::Pnp ? state.pnp_fit_starts : state.barrier_fit_starts);
  settings.rng_seed = o.rng_seed.value_or(1);
  if (o.iterations) settings.max_iterations = *o.iterations;
  settings.weighting = weighting_from_name(o.weight).value_or(FitWeighting::None);
  settings.intervals = o.intervals.value_or("profile") == "linear" ? IntervalMethod::Linear
                                                                   : IntervalMethod::Profile;
  // Curves that cannot carry the error model asked for are refused before the fit runs.
  if (const auto refusal = weights_of_curves(settings.weighting, pairs).refusal) {
    print_error(*refusal);
    return kExitFailure;
  }
  const ModelFitRun run = model == FitModel::Pnp ? fit_pnp(state, pairs, settings, nullptr)
                                                 : fit_barrier(state, pairs, settings, nullptr);
  print_messages(run.report.messages, o.json);

  if (o.output_params &&
      !write_fitted_params(state, model, flags, run, pairs, *o.output_params, o.json)) {
    return kExitFailure;
  }
  print_outcome(o, pairs, run.report);
  return kExitOk;
}

}  // namespace kv::cli
