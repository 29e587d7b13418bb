// The Woodhull fit of `kestrevane-cli fit`: the block parameters fitted to a measured curve with
// blocked currents, as the fit command and Run of the desktop program do. It reports the result
// word, the evaluation count, the sum of squares and every fitted parameter, then the full
// report of the fit.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/cli_session.h"
#include "cli/figure_option.h"
#include "cli/fit_options.h"
#include "cli/fit_report_output.h"
#include "cli/json_output.h"
#include "cli/run_views.h"
#include "fit/fit_option_rules.h"
#include "fit/weighting.h"
#include "fit/woodhull_fit.h"
#include "graph/views.h"
#include "io/data_files.h"
#include "io/number_text.h"
#include "io/param_file.h"
#include "io/text_file.h"
#include "runs/woodhull_run.h"
#include "state/run_control.h"

namespace kv::cli {
namespace {

struct LimitPair {
  double ModelState::*low;
  double ModelState::*high;
};

const std::map<std::string, LimitPair>& limit_pairs() {
  static const std::map<std::string, LimitPair> pairs = {
      {"kd", {&ModelState::woodhull_kdzero_min, &ModelState::woodhull_kdzero_max}},
      {"kd2", {&ModelState::woodhull_kdzero2_min, &ModelState::woodhull_kdzero2_max}},
      {"zdelta", {&ModelState::woodhull_zdelta_min, &ModelState::woodhull_zdelta_max}},
      {"z", {&ModelState::woodhull_z_min, &ModelState::woodhull_z_max}},
      {"delta", {&ModelState::woodhull_delta_min, &ModelState::woodhull_delta_max}},
      {"scale", {&ModelState::woodhull_scale_min, &ModelState::woodhull_scale_max}},
  };
  return pairs;
}

// "NAME=LOW,HIGH" into the Woodhull limit variables; false when the text is not of that form.
bool apply_limit(ModelState& s, const std::string& text) {
  const auto limit = parse_limit(text);
  if (!limit) return false;
  const auto pair = limit_pairs().find(limit->name);
  if (pair == limit_pairs().end()) return false;
  s.*(pair->second.low) = limit->low;
  s.*(pair->second.high) = limit->high;
  return true;
}

int block_code(const std::string& name) {
  if (name == "internal") return INTERNAL_BLOCK;
  if (name == "permeant") return PERMEANT_BLOCK;
  return EXTERNAL_BLOCK;
}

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

// Seeds given on the command line replace those the fit takes from the model state.
void override_seeds(const FitOptions& o, WoodhullFitValues& seeds) {
  const std::pair<const std::optional<double>&, double&> given[] = {
      {o.kd, seeds.kd_M}, {o.kd2, seeds.kd2_M},   {o.zdelta, seeds.zdelta},
      {o.z, seeds.z},     {o.delta, seeds.delta}, {o.scale, seeds.scale},
  };
  for (const auto& [value, seed] : given) {
    if (value) seed = *value;
  }
}

// The Woodhull model run of --run-model, as its run button does it on list 1; what it found is
// stored in the state.
bool run_model_first(ModelState& state, const FitOptions& o) {
  state.MODEL = WOODHULL_MODEL;
  state.current_parameter = 1;
  const RunControl unwatched;
  const WoodhullRunResult run = run_woodhull(woodhull_request(state), unwatched);
  MainFigure figure;
  show_woodhull(state, figure, run, o.json);
  if (!run.curves) {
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

}  // namespace

int fit_woodhull_command(const FitOptions& o) {
  if (o.data.size() != 1) {
    print_error("the Woodhull fit takes one measured curve; -d was given " +
                std::to_string(o.data.size()) + " times");
    return kExitUsage;
  }
  if (o.intervals == std::string("profile")) {
    print_error("the Woodhull fit gives linear intervals only: leave out --intervals profile");
    return kExitUsage;
  }
  if (!o.free_names.empty() || !o.hold_names.empty()) {
    print_error(
        "--free and --hold choose variables of the barrier and PNP fits: the Woodhull "
        "fit frees the parameters of its block side");
    return kExitUsage;
  }
  const std::string& data_file = o.data.front();
  const auto state_owner = start_state();
  ModelState& state = *state_owner;
  const auto load = load_parameters(state, o.param_file, o.json);
  if (!load) return kExitFailure;
  if (o.temperature_K) state.temperature = *o.temperature_K;

  for (const std::string& limit : o.limits) {
    if (!apply_limit(state, limit)) {
      print_error(
          "--limit takes NAME=LOW,HIGH with NAME one of kd, kd2, zdelta, z, delta, scale: " +
          limit);
      return kExitUsage;
    }
  }
  if (o.block) state.woodhull_internal_external = block_code(*o.block);

  const ImportOutcome imported = import_iv_curve(state, data_file);
  print_messages(imported.messages, o.json);
  if (state.RAWDATAIV == 0) {
    print_error("no measured curve could be read from " + data_file);
    return kExitFailure;
  }
  if (state.RAWDATATYPE != RAW_WOOD && state.RAWDATATYPE != RAW_MULTWOOD) {
    print_error(data_file + " holds no blocked currents: the fit needs a WOOD or MULTWOOD curve");
    return kExitFailure;
  }
  if (o.run_model && !run_model_first(state, o)) return kExitFailure;

  if (o.iterations) state.numiterations = *o.iterations;
  if (o.tolerance) state.fractolerance = *o.tolerance;
  state.FITLIMITS = 1;
  const FitDataCheck check = check_woodhull_fit_data(state);
  print_messages(check.messages, o.json);
  if (!check.can_fit) return kExitFailure;
  state.MODEL = WOODHULL_MODEL;
  load_woodhull_fit_points(state);
  state.current_parameter = first_used_fitlist(state);

  WoodhullFitSettings settings;
  settings.seeds = woodhull_seeds(state);
  override_seeds(o, settings.seeds);
  for (const WoodhullFreeParameter& p : woodhull_free_parameters(state, settings.seeds)) {
    if (auto refusal = check_limits(std::string("the fit limits of ") + p.name, p.low, p.high)) {
      print_error(*refusal + " (correct them in the parameter file or with --limit " + p.name +
                  "=LOW,HIGH)");
      return kExitFailure;
    }
  }
  settings.rng_seed = o.rng_seed.value_or(1);
  settings.starts = o.starts.value_or(state.woodhull_fit_starts);
  settings.weighting = weighting_from_name(o.weight).value_or(FitWeighting::None);
  const WoodhullFitRun result = fit_woodhull(state, settings, nullptr);
  if (result.refusal) {
    print_error(*result.refusal);
    return kExitFailure;
  }
  print_messages(result.messages, o.json);

  std::string error;
  if (o.export_file && !write_fitted_curve(state, *o.export_file, error)) {
    print_error(error);
    return kExitFailure;
  }
  if (o.plot_file && !write_fit_figure(state, *o.plot_file)) return kExitFailure;
  if (o.output_params && !write_woodhull_params(state, result.values, *o.output_params, o.json)) {
    return kExitFailure;
  }

  nlohmann::ordered_json report;
  report["result"] = std::string(result_word(result.result));
  report["evaluations"] = result.evaluations;
  report["sum_of_squares"] = result.sum_of_squares;
  report["data_vrev_mV"] =
      state.fit_vrev_mV ? nlohmann::json(*state.fit_vrev_mV) : nlohmann::json(nullptr);
  report["kd"] = result.values.kd_M;
  report["zdelta"] = result.values.zdelta;
  report["scale"] = result.values.scale;
  if (state.woodhull_internal_external == PERMEANT_BLOCK) {
    report["kd2"] = result.values.kd2_M;
    report["z"] = result.values.z;
    report["delta"] = result.values.delta;
  }
  // The full report follows the summary the Woodhull fit has always printed.
  const bool has_report = !result.report.parameters.empty();
  if (o.json) {
    if (has_report) {
      report["model"] = "woodhull";
      add_report_json(result.report, report);
    }
    print_json(report);
  } else {
    for (const auto& [name, value] : report.items()) {
      std::cout << name << ": "
                << (value.is_string() ? utf8_json(value).get<std::string>()
                                      : utf8_json(value).dump())
                << '\n';
    }
    if (has_report) {
      std::cout << '\n';
      print_report_text(result.report, std::cout);
    }
  }
  return kExitOk;
}

}  // namespace kv::cli
