#include "cli/run_command.h"

#include <iostream>
#include <map>
#include <sstream>

#include "cli/json_output.h"
#include "cli/run_views.h"
#include "cli/stop_signals.h"
#include "io/data_files.h"
#include "models/ghk.h"
#include "models/reversal.h"
#include "runs/ghk_run.h"
#include "runs/output_files.h"
#include "runs/run_rules.h"

namespace kv::cli {
namespace {

std::map<std::string, RunModel>& run_models() {
  static std::map<std::string, RunModel> models;
  return models;
}

int run_ghk(ModelState& state, MainFigure& figure, const RunOptions& options, nlohmann::json&,
            std::optional<double>& vrev, const RunControl& control) {
  // Switch to the model as the model selector does, so the views carry its axis names.
  switch_model(state, ModelKind::Ghk, true, figure, options.json);
  if (!values_fit_for_run(state, ModelKind::Ghk)) return kExitFailure;
  const ghk::Run run = run_ghk(ghk_request(state), control);
  if (control.stop_requested()) return kExitFailure;
  show_ghk(state, figure, run, options.json);
  if (!run.curve) return kExitFailure;
  vrev = zero_crossing(state.x.data(), state.current.data(), state.GHK_num_iv_pts);
  if (options.flux) show_ghk_flux(state, figure);
  return kExitOk;
}

const bool ghk_registered = register_run_model("ghk", run_ghk);

// The files this command writes besides a model's own: they must not be files it reads.
std::vector<RoleFile> option_outputs(const RunOptions& options) {
  std::vector<RoleFile> outputs;
  if (options.export_file) outputs.push_back({*options.export_file, "the export file of -e"});
  if (options.plot_file) outputs.push_back({*options.plot_file, "the figure of --plot"});
  return outputs;
}

std::vector<int> parse_lists(const std::string& text) {
  std::vector<int> lists;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    const int k = std::stoi(item);
    if (k < 1 || k > kNumParamLists) throw CLI::ValidationError("-l", "lists are 1 to 9");
    lists.push_back(k);
  }
  return lists;
}

nlohmann::json curve_json(const ModelState& s) {
  nlohmann::json curve;
  const int n = s.num_simulated_pts;
  const auto column = [n](const SimArray& a) {
    return std::vector<double>(a.begin(), a.begin() + n);
  };
  curve["x_mV"] = column(s.x);
  switch (s.DATATYPE) {
    case CURVE_WOODHULL:
      curve["current_pA"] = column(s.current);
      curve["blocked_current_pA"] = column(s.blocked_current);
      break;
    case CURVE_CURRENT:
      curve["current_pA"] = column(s.current);
      break;
    case CURVE_FLUX3:
      curve["flux3_1e6_per_s"] = column(s.flux3);
      [[fallthrough]];
    case CURVE_FLUX2:
      curve["flux1_1e6_per_s"] = column(s.flux1);
      curve["flux2_1e6_per_s"] = column(s.flux2);
      break;
    default:
      break;
  }
  return curve;
}

std::function<int()> setup_run(CLI::App& sub) {
  auto options = std::make_shared<RunOptions>();
  auto model = std::make_shared<std::string>();
  auto lists = std::make_shared<std::string>();
  std::vector<std::string> names;
  for (const auto& [name, run] : run_models()) names.push_back(name);
  sub.add_option("model", *model, "Model to run")->required()->check(CLI::IsMember(names));
  sub.add_option("-p,--params", options->param_file,
                 "Parameter file (default: param.def in the working directory)");
  sub.add_option("-l,--lists", *lists, "Parameter lists that take part, e.g. 1,3");
  sub.add_option("-e,--export", options->export_file, "Export the simulated curve to this file");
  sub.add_option("--plot", options->plot_file, "Write the main graph as an SVG figure");
  sub.add_option("--temperature", options->temperature_K,
                 "Temperature in K of the GHK model and the Woodhull block (default 296.0)")
      ->check(CLI::PositiveNumber);
  sub.add_flag("--flux", options->flux, "Flux-voltage curves instead of the current");
  sub.add_flag("--profile", options->profile, "PNP model in profile mode");
  sub.add_flag("--json", options->json, "Print a JSON report on standard output");
  return [options, model, lists]() {
    try {
      if (!lists->empty()) options->lists = parse_lists(*lists);
    } catch (const std::exception&) {
      print_error("-l takes list numbers from 1 to 9 separated by commas");
      return kExitUsage;
    }
    const auto state_owner = start_state();
    ModelState& state = *state_owner;
    if (!load_parameters(state, options->param_file, options->json)) return kExitFailure;
    if (options->temperature_K) state.temperature = *options->temperature_K;
    // The lists given with -l take part instead of those of the parameter file, the first of
    // them shown.
    if (!options->lists.empty()) {
      state.use_paramlist.fill(0);
      for (int k : options->lists) state.use_paramlist[static_cast<std::size_t>(k)] = 1;
      state.current_parameter = first_used_fitlist(state);
    }
    std::vector<RoleFile> outputs = option_outputs(*options);
    if (*model == "pnp") {
      const auto results = pnp_output_files(pnp_request(state, !options->profile));
      outputs.insert(outputs.begin(), results.begin(), results.end());
    }
    if (const auto conflict = overwrite_conflict(outputs, files_read(state))) {
      print_error(*conflict);
      return kExitFailure;
    }
    MainFigure figure;
    nlohmann::json report;
    std::optional<double> vrev;
    RunControl control;
    const StopOnSignals signals(control);
    const int status = run_models().at(*model)(state, figure, *options, report, vrev, control);
    // A stopped run writes nothing more: the files it had not written stay as they were.
    if (signals.received() != 0) return signals.exit_status();
    if (status != kExitOk) return status;
    if (options->export_file) {
      const FileWriteOutcome written =
          export_iv_curve(state, *options->export_file, state.current_parameter);
      print_messages(written.messages, options->json);
      if (!written.is_written) {
        print_error(written.error);
        return kExitFailure;
      }
    }
    if (options->plot_file && !write_main_graph_figure(figure, *options->plot_file)) {
      return kExitFailure;
    }
    if (options->json) {
      report["model"] = *model;
      report["points"] = state.num_simulated_pts;
      report["datatype"] = state.DATATYPE;
      report["vrev_mV"] = vrev ? nlohmann::json(*vrev) : nlohmann::json(nullptr);
      report["curve"] = curve_json(state);
      print_json(report);
    } else {
      std::cout << *model << ": " << state.num_simulated_pts << " points, reversal potential ";
      if (vrev) {
        std::cout << *vrev + 0.0 << " mV\n";  // + 0.0 shows a negative zero as 0
      } else {
        std::cout << "none\n";
      }
    }
    return kExitOk;
  };
}

const bool run_registered =
    register_subcommand("run", "Run a model as its run button does", setup_run);

}  // namespace

bool values_fit_for_run(const ModelState& state, ModelKind model, bool pnp_iv_mode) {
  const std::vector<OutOfRange> problems = check_run_values(state, model, pnp_iv_mode);
  if (problems.empty()) return true;
  print_error(describe_out_of_range(problems));
  return false;
}

bool register_run_model(std::string name, RunModel run) {
  run_models()[std::move(name)] = std::move(run);
  return true;
}

}  // namespace kv::cli
