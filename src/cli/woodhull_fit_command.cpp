// The Woodhull fit of `kestrevane-cli fit`: the block parameters fitted to a measured curve with
// blocked currents, as the fit command and Run of the desktop program do. It reports the result
// word, the evaluation count, the sum of squares and every fitted parameter, then the full
// report of the fit.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "cli/cli_session.h"
#include "cli/figure_option.h"
#include "cli/fit_options.h"
#include "cli/fit_report_output.h"
#include "cli/json_output.h"
#include "cli/run_views.h"
#include "cli/stop_signals.h"
#include "fit/fit_option_rules.h"
#include "fit/weighting.h"
#include "model_fit/woodhull_fit.h"
#include "graph/views.h"
#include "io/data_files.h"
#include "io/number_text.h"
#include "io/param_file.h"
#include "io/text_file.h"
#include "requests/fit_report_json.h"
#include "requests/fit_request.h"
#include "requests/output_rule.h"
#include "runs/woodhull_run.h"
#include "state/run_control.h"

namespace kv::cli {
namespace {

// Voltage (V), measured and model blocked current (pA) of every fit point.
bool write_fitted_curve(const ModelState& s, const std::string& path, std::string& error) {
  std::string text = "voltage_V,measured_blocked_pA,model_blocked_pA\n";
  for (int i = 0; i < s.numfitpts; ++i) {
    const auto at = static_cast<std::size_t>(i);
    text += numtext::le(s.fitarray[0][at] / 1000.0) + ',' + numtext::le(s.fitarray[1][at]) + ',' +
            numtext::le(s.fitarray[2][at]) + '\n';
  }
  std::string reason;
  if (textio::write_file(path, text, &reason)) return true;
  error = textio::write_failure("fitted curve", path, reason);
  return false;
}

// The Woodhull model run of --run-model, as its run button does it on list 1; what it found is
// stored in the state.
bool run_model_first(ModelState& state, const FitOptions& o) {
  state.active_model = ModelKind::Woodhull;
  state.current_parameter = 1;
  const RunControl unwatched;
  const WoodhullRunResult run = run_woodhull(woodhull_request(state), unwatched);
  MainFigure figure;
  FigureRunDisplay display(figure, o.json);
  if (!take_woodhull_run(state, run, display)) {
    print_error("the Woodhull model run gave no unblocked curve");
    return false;
  }
  return true;
}

// The main graph of the fit as a figure: the fitted points over the measured curve. Messages
// of the drawing go to standard error.
bool write_fit_figure(const ModelState& state, const std::string& path) {
  const auto shown = std::make_unique<ModelState>(state);
  MainFigure figure;
  figure.set_texts(kWoodhullFitTexts);
  draw_woodhull_fit(*shown, figure.graph);
  draw_measured(*shown, figure, true);
  return write_main_graph_figure(figure, path);
}

// The fitted block parameters into the Woodhull model's parameters, as the desktop program's
// copy button puts them into the model panel. With internal or external block the fitted
// z*delta (internal: z*(1-delta)) gives delta at the blocker's valence; without a valence it
// cannot, and the reason is returned.
std::optional<std::string> take_woodhull_values(ModelState& s, const WoodhullFitValues& v) {
  s.kdzero = v.kd_M;
  if (s.woodhull_internal_external == PERMEANT_BLOCK) {
    s.kdzero2 = v.kd2_M;
    s.woodhull_z = v.z;
    s.woodhull_delta = v.delta;
    return std::nullopt;
  }
  if (s.woodhull_z == 0.0) {
    return "the blocker's valence is 0, so the fitted z*delta gives no electrical distance";
  }
  const double distance = v.zdelta / s.woodhull_z;
  s.woodhull_delta = s.woodhull_internal_external == INTERNAL_BLOCK ? 1.0 - distance : distance;
  return std::nullopt;
}

// The fitted values in a copy of the state as read, written as a parameter file.
bool write_woodhull_params(const ModelState& state, const WoodhullFitValues& values,
                           const std::string& path, bool json) {
  const auto fitted = std::make_unique<ModelState>(state);
  if (const auto refusal = take_woodhull_values(*fitted, values)) {
    print_error(path + " not written: " + *refusal);
    return false;
  }
  const FileWriteOutcome written = save_param_file(*fitted, path);
  print_messages(written.messages, json);
  if (!written.is_written) print_error(written.error);
  return written.is_written;
}

// The files of -o, -e and --plot must be neither files the fit reads nor one another.
std::optional<std::string> woodhull_output_conflict(const ModelState& state,
                                                    const std::string& data_file,
                                                    const FitOptions& o) {
  std::vector<RoleFile> read = {{state.paramfilename.str(), "the parameter file"}};
  read.push_back({data_file, "the measured curve of -d"});
  std::vector<RoleFile> written;
  if (o.output_params) written.push_back({*o.output_params, "the parameter file of -o"});
  if (o.export_file) written.push_back({*o.export_file, "the fitted curve of -e"});
  if (o.plot_file) written.push_back({*o.plot_file, "the figure of --plot"});
  return overwrite_conflict(written, read);
}

}  // namespace

int fit_woodhull_command(const FitOptions& o) {
  if (o.data.size() != 1) {
    print_error("the Woodhull fit takes one measured curve; -d was given " +
                std::to_string(o.data.size()) + " times");
    return kExitUsage;
  }
  const std::string& data_file = o.data.front();
  const auto state_owner = start_state();
  ModelState& state = *state_owner;
  const auto load = load_parameters(state, o.param_file, o.json);
  if (!load) return kExitFailure;
  if (const auto conflict = woodhull_output_conflict(state, data_file, o)) {
    print_error(*conflict);
    return kExitFailure;
  }
  const WoodhullFitChoices choices = woodhull_choices(o);
  if (const auto refusal = apply_woodhull_choices(state, choices)) {
    print_error(*refusal);
    return kExitUsage;
  }

  const ImportOutcome imported = import_iv_curve(state, data_file);
  print_messages(imported.messages, o.json);
  if (const auto problem = woodhull_curve_problem(state, data_file)) {
    print_error(*problem);
    return kExitFailure;
  }
  if (o.run_model && !run_model_first(state, o)) return kExitFailure;

  RunControl control;
  const StopOnSignals signals(control);
  const WoodhullFitOutcome outcome = run_woodhull_fit(state, choices, &control);
  // A fit stopped by a signal reports and writes nothing: every file stays as it was.
  if (signals.received() != 0) return signals.exit_status();
  print_messages(outcome.messages, o.json);
  if (outcome.refusal) {
    print_error(*outcome.refusal);
    return kExitFailure;
  }
  if (!outcome.run) return kExitFailure;
  const WoodhullFitRun& result = *outcome.run;
  print_messages(result.messages, o.json);

  // A signal that interrupts a writing (a pipe that waits for its reader) ends the command as
  // the signal does, not as a failed file.
  const auto failed = [&signals]() {
    return signals.received() != 0 ? signals.exit_status() : kExitFailure;
  };
  std::string error;
  if (o.export_file && !write_fitted_curve(state, *o.export_file, error)) {
    if (signals.received() == 0) print_error(error);
    return failed();
  }
  if (o.plot_file && !write_fit_figure(state, *o.plot_file)) return failed();
  if (o.output_params && !write_woodhull_params(state, result.values, *o.output_params, o.json)) {
    return failed();
  }
  // A signal during the writing leaves each file whole; the report is then left out.
  if (signals.received() != 0) return signals.exit_status();

  if (o.json) {
    nlohmann::ordered_json json = woodhull_fit_json(state, result);
    // The reading's and the check's warnings too: the report holds everything said.
    std::vector<std::string> warnings;
    for (const Messages* said : {&imported.messages, &outcome.messages})
      for (const Message& m : said->items()) {
        std::string text = m.kind == Message::Kind::Popup ? m.title + ": " + m.text : m.text;
        text.erase(text.find_last_not_of("\r\n") + 1);
        if (!text.empty()) warnings.push_back(text);
      }
    if (json.contains("warnings"))
      for (const auto& w : json["warnings"]) warnings.push_back(w.get<std::string>());
    if (!warnings.empty()) json["warnings"] = warnings;
    print_json(json);
    return kExitOk;
  }
  // The full report follows the summary the Woodhull fit has always printed.
  const nlohmann::ordered_json summary = woodhull_summary_json(state, result);
  for (const auto& [name, value] : summary.items()) {
    std::cout << name << ": "
              << (value.is_string() ? utf8_json(value).get<std::string>() : utf8_json(value).dump())
              << '\n';
  }
  if (!result.report.parameters.empty()) {
    std::cout << '\n';
    print_report_text(result.report, std::cout);
  }
  return kExitOk;
}

}  // namespace kv::cli
