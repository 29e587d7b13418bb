// `kestrevane-cli fit -d DATAFILE`: fits the Woodhull block parameters to a measured curve with
// blocked currents, as the fit command and Run of the desktop program do, and reports the
// result word, the evaluation count, the sum of squares and every fitted parameter.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/cli_session.h"
#include "cli/figure_option.h"
#include "cli/run_views.h"
#include "fit/woodhull_fit.h"
#include "graph/views.h"
#include "io/data_files.h"
#include "io/number_text.h"
#include "io/text_file.h"
#include "solvers/solver_runner.h"
#include "solvers/woodhull_run.h"
#include "state/run_control.h"

namespace kv::cli {
namespace {

struct FitOptions {
  std::string data_file;
  std::optional<std::string> param_file;
  std::optional<std::string> block;
  std::optional<double> kd, kd2, zdelta, z, delta, scale;  // seeds
  std::vector<std::string> limits;                         // NAME=LOW,HIGH
  std::optional<int> iterations;
  std::optional<double> tolerance;
  std::optional<std::uint32_t> rng_seed;
  std::optional<double> temperature_K;
  bool run_model = false;
  std::optional<std::string> export_file;
  std::optional<std::string> plot_file;
  bool json = false;
};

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
  const auto equals = text.find('=');
  const auto comma = text.find(',', equals == std::string::npos ? 0 : equals);
  if (equals == std::string::npos || comma == std::string::npos) return false;
  const auto pair = limit_pairs().find(text.substr(0, equals));
  if (pair == limit_pairs().end()) return false;
  try {
    std::size_t used_low = 0, used_high = 0;
    const std::string low_text = text.substr(equals + 1, comma - equals - 1);
    const std::string high_text = text.substr(comma + 1);
    const double low = std::stod(low_text, &used_low);
    const double high = std::stod(high_text, &used_high);
    if (used_low != low_text.size() || used_high != high_text.size()) return false;
    if (!std::isfinite(low) || !std::isfinite(high)) return false;
    s.*(pair->second.low) = low;
    s.*(pair->second.high) = high;
  } catch (const std::exception&) {
    return false;
  }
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
  // A result file left by an earlier run must not pass for this run's.
  std::error_code ignored;
  std::filesystem::remove("othe1.dat", ignored);
  ProcessSolverRunner solvers;
  const RunControl unwatched;
  const WoodhullRun run = run_woodhull_model(state, solvers, unwatched);
  MainFigure figure;
  show_woodhull(state, figure, run, o.json);
  if (!std::filesystem::exists("othe1.dat")) {
    print_error("the Woodhull model run gave no unblocked curve (othe1.dat)");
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

int fit(const FitOptions& o) {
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

  const ImportOutcome imported = import_iv_curve(state, o.data_file);
  print_messages(imported.messages, o.json);
  if (state.RAWDATAIV == 0) {
    print_error("no measured curve could be read from " + o.data_file);
    return kExitFailure;
  }
  if (state.RAWDATATYPE != RAW_WOOD && state.RAWDATATYPE != RAW_MULTWOOD) {
    print_error(o.data_file + " holds no blocked currents: the fit needs a WOOD or MULTWOOD curve");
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
  settings.rng_seed = o.rng_seed;
  const WoodhullFitRun result = fit_woodhull(state, settings, nullptr);
  print_messages(result.messages, o.json);

  std::string error;
  if (o.export_file && !write_fitted_curve(state, *o.export_file, error)) {
    print_error(error);
    return kExitFailure;
  }
  if (o.plot_file && !write_fit_figure(state, *o.plot_file)) return kExitFailure;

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
  if (o.json) {
    std::cout << report.dump(2) << '\n';
  } else {
    for (const auto& [name, value] : report.items()) {
      std::cout << name << ": " << (value.is_string() ? value.get<std::string>() : value.dump())
                << '\n';
    }
  }
  return kExitOk;
}

std::function<int()> setup_fit(CLI::App& sub) {
  auto o = std::make_shared<FitOptions>();
  sub.add_option("-d,--data", o->data_file,
                 "Measured curve with blocked currents (WOOD or MULTWOOD)")
      ->required();
  sub.add_option("-p,--params", o->param_file,
                 "Parameter file (default: param.def in the working directory)");
  sub.add_option("--block", o->block, "Side of block")
      ->check(CLI::IsMember({"internal", "external", "permeant"}));
  sub.add_option("--kd", o->kd, "Seed of Kd at 0 mV (M)")->check(FiniteNumber);
  sub.add_option("--kd2", o->kd2, "Seed of the permeant blocker's Kd2 (M)")->check(FiniteNumber);
  sub.add_option("--zdelta", o->zdelta, "Seed of z*delta (internal block: z*(1-delta))")
      ->check(FiniteNumber);
  sub.add_option("--z", o->z, "Seed of the blocker valence z (permeant block)")
      ->check(FiniteNumber);
  sub.add_option("--delta", o->delta, "Seed of the site position delta (permeant block)")
      ->check(FiniteNumber);
  sub.add_option("--scale", o->scale, "Seed of the scale factor")->check(FiniteNumber);
  sub.add_option("--limit", o->limits,
                 "Limits of a parameter, NAME=LOW,HIGH (kd, kd2, zdelta, z, delta, scale)");
  sub.add_option("--iterations", o->iterations, "Cap on the evaluation count");
  // A tolerance of 0 or less, or not a number, never accepts convergence.
  sub.add_option("--tolerance", o->tolerance, "Convergence tolerance")->check(FinitePositiveNumber);
  sub.add_option("--rng-seed", o->rng_seed, "Seed of the random first simplex (default: clock)");
  sub.add_option("--temperature", o->temperature_K,
                 "Temperature in K of the Woodhull block (default 296.0)")
      ->check(CLI::PositiveNumber);
  sub.add_flag("--run-model", o->run_model,
               "Run the Woodhull model first; the fit does not depend on it, as it takes the "
               "reversal potential of the measured unblocked current");
  sub.add_option("-e,--export", o->export_file,
                 "Write voltage, measured and model blocked current of every fit point");
  sub.add_option("--plot", o->plot_file, "Write the main graph as an SVG figure");
  sub.add_flag("--json", o->json, "Print a JSON report on standard output");
  return [o]() { return fit(*o); };
}

const bool fit_registered = register_subcommand(
    "fit", "Fit the Woodhull block parameters to a measured curve with blocked currents",
    setup_fit);

}  // namespace
}  // namespace kv::cli
