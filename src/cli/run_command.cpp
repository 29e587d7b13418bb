// `kestrevane-cli run MODEL`: runs one model as its run button does and reports the curve.
#include <iostream>
#include <memory>
#include <optional>
#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "cli/cli_session.h"
#include "cli/figure_option.h"
#include "cli/json_output.h"
#include "cli/run_views.h"
#include "cli/stop_signals.h"
#include "io/data_files.h"
#include "requests/output_rule.h"
#include "requests/run_request.h"
#include "runs/output_files.h"
#include "runs/run_request.h"

namespace kv::cli {
namespace {

struct RunOptions {
  std::optional<std::string> param_file;
  std::optional<std::string> lists;  // lists that take part, e.g. "1,3"; none: the file's
  std::optional<std::string> export_file;
  std::optional<std::string> plot_file;  // SVG figure of the main graph
  RunChoices choices;
  bool json = false;
};

// The files this command writes besides a model's own: they must not be files it reads.
std::vector<RoleFile> option_outputs(const RunOptions& options) {
  std::vector<RoleFile> outputs;
  if (options.export_file) outputs.push_back({*options.export_file, "the export file of -e"});
  if (options.plot_file) outputs.push_back({*options.plot_file, "the figure of --plot"});
  return outputs;
}

// "1,3" as list numbers; nothing when an item is not a whole number from 1 to 9 or no list is
// named at all (an empty -l would otherwise fall back to the file's lists in silence).
std::optional<std::vector<int>> parse_lists(const std::string& text) {
  std::vector<int> lists;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    int k = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + comma;
    const auto [end, error] = std::from_chars(first, last, k);
    if (error != std::errc() || end != last || k < 1 || k > kNumParamLists) return std::nullopt;
    lists.push_back(k);
    start = comma + 1;
  }
  return lists;
}

int exit_status(const ModelRunOutcome& outcome) {
  switch (outcome.end) {
    case RunEnd::Done:
      return kExitOk;
    case RunEnd::Refused:
      return kExitUsage;
    case RunEnd::Failed:
    case RunEnd::Stopped:
      break;
  }
  return kExitFailure;
}

int run(RunOptions& options) {
  RunChoices& choices = options.choices;
  if (options.lists) {
    const auto lists = parse_lists(*options.lists);
    if (!lists) {
      print_error("-l takes list numbers from 1 to 9 separated by commas: \"" + *options.lists +
                  "\"");
      return kExitUsage;
    }
    choices.lists = *lists;
  }
  const auto state_owner = start_state();
  ModelState& state = *state_owner;
  const auto load = load_parameters(state, options.param_file, options.json);
  if (!load) return kExitFailure;
  if (const auto missing = list_not_in_file(state, *load, choices.lists)) {
    print_error(*missing);
    return kExitFailure;
  }
  apply_run_choices(state, choices);
  std::vector<RoleFile> outputs = option_outputs(options);
  if (choices.model == "pnp") {
    const auto results = pnp_output_files(pnp_request(state, !choices.profile));
    outputs.insert(outputs.begin(), results.begin(), results.end());
  }
  if (const auto conflict = overwrite_conflict(outputs, files_read(state))) {
    print_error(*conflict);
    return kExitFailure;
  }
  MainFigure figure;
  FigureRunDisplay display(figure, options.json);
  RunControl control;
  const StopOnSignals signals(control);
  const ModelRunOutcome outcome = run_model(state, choices, control, display);
  // A stopped run writes nothing more: the files it had not written stay as they were.
  if (signals.received() != 0) return signals.exit_status();
  if (!outcome.error.empty()) print_error(outcome.error);
  if (outcome.end != RunEnd::Done) return exit_status(outcome);
  if (options.export_file) {
    const FileWriteOutcome written =
        export_iv_curve(state, *options.export_file, state.current_parameter);
    // A signal that interrupts the writing (a pipe that waits for its reader) ends the
    // command as the signal does, not as a failed file.
    if (signals.received() != 0) return signals.exit_status();
    print_messages(written.messages, options.json);
    if (!written.is_written) {
      print_error(written.error);
      return kExitFailure;
    }
  }
  if (options.plot_file && !write_main_graph_figure(figure, *options.plot_file)) {
    return signals.received() != 0 ? signals.exit_status() : kExitFailure;
  }
  if (signals.received() != 0) return signals.exit_status();
  if (options.json) {
    print_json(outcome.report);
    return kExitOk;
  }
  std::cout << choices.model << ": " << state.num_simulated_pts << " points, reversal potential ";
  const nlohmann::json& vrev = outcome.report.at("vrev_mV");
  if (vrev.is_number()) {
    std::cout << vrev.get<double>() + 0.0 << " mV\n";  // + 0.0 shows a negative zero as 0
  } else {
    std::cout << "none\n";
  }
  return kExitOk;
}

std::function<int()> setup_run(CLI::App& sub) {
  auto options = std::make_shared<RunOptions>();
  RunChoices& choices = options->choices;
  const std::vector<std::string> names(std::begin(kRunModelNames), std::end(kRunModelNames));
  sub.add_option("model", choices.model, "Model to run")->required()->check(CLI::IsMember(names));
  sub.add_option("-p,--params", options->param_file,
                 "Parameter file (default: param.def in the working directory)");
  sub.add_option("-l,--lists", options->lists, "Parameter lists that take part, e.g. 1,3");
  sub.add_option("-e,--export", options->export_file, "Export the simulated curve to this file");
  sub.add_option("--plot", options->plot_file, "Write the main graph as an SVG figure");
  sub.add_option("--temperature", choices.temperature_K,
                 "Temperature in K of the GHK model and the Woodhull block, 1 to 1000 "
                 "(default 296.0)")
      ->check(RuledNumber("temperature"));
  sub.add_flag("--flux", choices.flux, "Flux-voltage curves instead of the current");
  sub.add_flag("--profile", choices.profile, "PNP model in profile mode");
  sub.add_flag("--json", options->json, "Print a JSON report on standard output");
  return [options]() { return run(*options); };
}

const bool run_registered =
    register_subcommand("run", "Run a model as its run button does", setup_run);

}  // namespace
}  // namespace kv::cli
