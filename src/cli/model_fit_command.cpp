// The barrier and PNP fits of `kestrevane-cli fit --model barrier|pnp`: measured curves paired
// with the parameter lists of their conditions, fitted together within the fit limits with the
// chosen variables free, then the report and, on request, the parameter file with the fitted
// values.
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_session.h"
#include "cli/fit_options.h"
#include "cli/fit_report_output.h"
#include "cli/json_output.h"
#include "cli/stop_signals.h"
#include "fit/weighting.h"
#include "io/param_file.h"
#include "model_fit/barrier_fit.h"
#include "model_fit/fit_finish.h"
#include "model_fit/fit_variables.h"
#include "requests/fit_report_json.h"
#include "requests/fit_request.h"
#include "requests/output_rule.h"

namespace kv::cli {
namespace {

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
  if (o.json) {
    print_json(model_fit_json(o.model, pairs, report));
    return;
  }
  std::string curve_text;
  for (const FitPair& pair : pairs) {
    curve_text +=
        (curve_text.empty() ? "" : ", ") + pair.curve.name + '@' + std::to_string(pair.list);
  }
  std::cout << "model: " << o.model << '\n'
            << "curves: " << curve_text << '\n'
            << "evaluations: " << report.evaluations << '\n';
  print_report_text(report, std::cout);
}

// The parameter file of -o must not be a file the fit reads.
std::optional<std::string> fit_output_conflict(const ModelState& state,
                                               const std::vector<PairArgument>& arguments,
                                               const FitOptions& o) {
  if (!o.output_params) return std::nullopt;
  std::vector<RoleFile> read = {{state.paramfilename.str(), "the parameter file"}};
  for (const PairArgument& argument : arguments) {
    read.push_back({argument.path, "the measured curve of -d"});
  }
  return overwrite_conflict({{*o.output_params, "the parameter file of -o"}}, read);
}

}  // namespace

int fit_model_command(const FitOptions& o) {
  const FitModel model = o.model == "pnp" ? FitModel::Pnp : FitModel::Barrier;
  const auto state_owner = start_state();
  ModelState& state = *state_owner;
  const auto load = load_parameters(state, o.param_file, o.json);
  if (!load) return kExitFailure;

  ModelFitSettings settings;
  if (const auto refusal = choose_model_fit(state, model, model_fit_choices(o), settings)) {
    print_error(refusal->text);
    return kExitUsage;
  }
  std::vector<PairArgument> arguments;
  for (const std::string& text : o.data) {
    std::string error;
    const auto argument = parse_pair_argument(text, state.current_parameter, error);
    if (!argument) {
      print_error(error);
      return kExitUsage;
    }
    arguments.push_back(*argument);
  }
  std::vector<int> lists;
  for (const PairArgument& argument : arguments) lists.push_back(argument.list);
  if (const auto missing = list_not_in_file(state, *load, lists)) {
    print_error(*missing);
    return kExitFailure;
  }
  std::string warning;
  if (const auto repeated = repeated_curve(arguments, warning)) {
    print_error(*repeated);
    return kExitUsage;
  }
  if (!warning.empty()) print_error("warning: " + warning);
  if (const auto conflict = fit_output_conflict(state, arguments, o)) {
    print_error(*conflict);
    return kExitFailure;
  }
  if (const auto stuck = free_without_room(state, model, settings.free)) {
    print_error(*stuck);
    return kExitFailure;
  }

  std::vector<FitPair> pairs;
  for (const PairArgument& argument : arguments) {
    std::string error;
    Messages messages;
    auto curve = read_measured_current(argument.path, messages, error);
    print_messages(messages, o.json);
    if (!curve) {
      print_error(error);
      return kExitFailure;
    }
    pairs.push_back({std::move(*curve), argument.list});
  }

  if (const auto problem = model_fit_values_problem(state, model, pairs)) {
    print_error(*problem);
    return kExitFailure;
  }
  settings.weighting = weighting_from_name(o.weight).value_or(FitWeighting::None);
  settings.intervals = o.intervals.value_or("profile") == "linear" ? IntervalMethod::Linear
                                                                   : IntervalMethod::Profile;
  // Curves that cannot carry the error model asked for are refused before the fit runs.
  if (const auto refusal = weights_of_curves(settings.weighting, pairs).refusal) {
    print_error(*refusal);
    return kExitFailure;
  }
  RunControl control;
  const StopOnSignals signals(control);
  const ModelFitRun run = run_model_fit(state, model, pairs, settings, &control);
  // A fit stopped by a signal reports and writes nothing: every file stays as it was.
  if (signals.received() != 0) return signals.exit_status();
  print_messages(run.report.messages, o.json);

  if (o.output_params &&
      !write_fitted_params(state, model, settings.free, run, pairs, *o.output_params, o.json)) {
    return signals.received() != 0 ? signals.exit_status() : kExitFailure;
  }
  // A signal during the writing leaves the file whole; the report is then left out.
  if (signals.received() != 0) return signals.exit_status();
  print_outcome(o, pairs, run.report);
  return kExitOk;
}

}  // namespace kv::cli
