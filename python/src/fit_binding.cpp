// kestrevane.fit: the fits of `kestrevane-cli fit` on curves given as arrays or files, with the
// report of its --json output.
#include <fmt/format.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bindings.h"
#include "errors.h"
#include "fit/fit_option_rules.h"
#include "fit/weighting.h"
#include "interruptible.h"
#include "io/data_files.h"
#include "json_python.h"
#include "messages_text.h"
#include "model_fit/barrier_fit.h"
#include "model_fit/fit_finish.h"
#include "model_fit/pnp_fit.h"
#include "params.h"
#include "requests/fit_report_json.h"
#include "requests/fit_request.h"

namespace kv::py {
namespace {

namespace pyb = pybind11;

std::vector<double> numbers(const pyb::handle& column) {
  return pyb::array_t<double, pyb::array::c_style | pyb::array::forcecast>::ensure(column)
      .cast<std::vector<double>>();
}

// Names given as "a,b" or ["a", "b"].
std::vector<std::string> names(const pyb::object& given) {
  if (given.is_none()) return {};
  if (pyb::isinstance<pyb::str>(given)) return {given.cast<std::string>()};
  return given.cast<std::vector<std::string>>();
}

// {name: (low, high)} as the command line's NAME=LOW,HIGH; the numbers written so that they
// read back exactly.
std::vector<std::string> limit_texts(const pyb::object& given) {
  std::vector<std::string> texts;
  if (given.is_none()) return texts;
  for (const auto& [name, pair] : given.cast<pyb::dict>()) {
    const auto [low, high] = pair.cast<std::pair<double, double>>();
    texts.push_back(fmt::format("{}={},{}", name.cast<std::string>(), low, high));
  }
  return texts;
}

pyb::list curve_items(const pyb::object& curves) {
  if (pyb::isinstance<pyb::str>(curves) || pyb::isinstance<pyb::tuple>(curves)) {
    pyb::list one;
    one.append(curves);
    return one;
  }
  return pyb::list(curves);
}

[[noreturn]] void refuse_usage(const std::string& text) { throw pyb::value_error(text); }

pyb::object fit_model(FitModel model, const std::string& model_name,
                      std::shared_ptr<ModelState> state, const pyb::list& curves,
                      const ModelFitChoices& choices, FitWeighting weighting,
                      IntervalMethod intervals) {
  ModelFitSettings settings;
  if (const auto refusal = choose_model_fit(*state, model, choices, settings)) {
    refuse_usage(refusal->text);
  }
  struct Given {
    std::optional<PairArgument> file;
    std::optional<FitPair> arrays;
  };
  std::vector<Given> given;
  int number = 0;
  for (const pyb::handle item : curves) {
    ++number;
    if (pyb::isinstance<pyb::str>(item)) {
      std::string error;
      const auto argument =
          parse_pair_argument(item.cast<std::string>(), state->current_parameter, error);
      if (!argument) refuse_usage(error);
      given.push_back({argument, std::nullopt});
      continue;
    }
    const auto parts = item.cast<pyb::sequence>();
    if (parts.size() != 3) {
      refuse_usage("a curve is \"FILE@LIST\" or (voltage_mV, current_pA, list)");
    }
    const int list = parts[2].cast<int>();
    if (list < 1 || list > kNumParamLists) {
      refuse_usage("curve " + std::to_string(number) + ": the list is a parameter list from 1 to " +
                   std::to_string(kNumParamLists));
    }
    std::string error;
    auto curve = measured_curve("curve " + std::to_string(number), numbers(parts[0]),
                                numbers(parts[1]), error);
    if (!curve) refuse_usage(error);
    given.push_back({std::nullopt, FitPair{std::move(*curve), list}});
  }
  if (given.empty()) refuse_usage("the fit needs at least one measured curve");
  if (const auto stuck = free_without_room(*state, model, settings.free)) throw Failure(*stuck);

  std::vector<FitPair> pairs;
  for (Given& g : given) {
    if (g.arrays) {
      pairs.push_back(std::move(*g.arrays));
      continue;
    }
    std::string error;
    Messages messages;
    auto curve = read_measured_current(g.file->path, messages, error);
    if (!curve) throw Failure(error);
    pairs.push_back({std::move(*curve), g.file->list});
  }
  settings.weighting = weighting;
  settings.intervals = intervals;
  // Curves that cannot carry the error model asked for are refused before the fit runs.
  if (const auto refusal = weights_of_curves(settings.weighting, pairs).refusal) {
    throw Failure(*refusal);
  }
  const ModelFitRun run = run_interruptible([&](const RunControl& control) {
    return run_model_fit(*state, model, pairs, settings, &control);
  });
  return to_python(model_fit_json(model_name, pairs, run.report));
}

pyb::object fit_woodhull(std::shared_ptr<ModelState> state, const pyb::list& curves,
                         const WoodhullFitChoices& choices) {
  if (curves.size() != 1) {
    refuse_usage("the Woodhull fit takes one measured curve; " + std::to_string(curves.size()) +
                 " were given");
  }
  if (const auto refusal = apply_woodhull_choices(*state, choices)) refuse_usage(*refusal);
  const pyb::handle item = curves[0];
  std::string name = "curve 1";
  if (pyb::isinstance<pyb::str>(item)) {
    name = item.cast<std::string>();
    import_iv_curve(*state, name);
  } else {
    std::vector<std::vector<double>> columns;
    for (const pyb::handle column : item.cast<pyb::sequence>()) columns.push_back(numbers(column));
    if (const auto problem = store_woodhull_curve(*state, name, columns)) refuse_usage(*problem);
  }
  if (const auto problem = woodhull_curve_problem(*state, name)) throw Failure(*problem);
  const WoodhullFitOutcome outcome = run_interruptible(
      [&](const RunControl& control) { return run_woodhull_fit(*state, choices, &control); });
  if (outcome.refusal) throw Failure(*outcome.refusal);
  if (!outcome.run) throw Failure(messages_text(outcome.messages));
  return to_python(woodhull_fit_json(*state, *outcome.run));
}

pyb::object fit(const std::string& model, const pyb::object& params, const pyb::object& curves,
                const pyb::object& free, const pyb::object& hold, std::optional<int> starts,
                std::optional<std::uint32_t> rng_seed, const pyb::object& limits,
                std::optional<int> iterations, std::optional<std::string> block,
                const pyb::object& seeds, std::optional<double> tolerance,
                std::optional<double> temperature, const std::string& weight,
                std::optional<std::string> intervals) {
  if (model != "woodhull" && model != "barrier" && model != "pnp") {
    refuse_usage("the model to fit is woodhull, barrier or pnp, not '" + model + "'");
  }
  // The command line's option rules, with its words.
  const std::optional<FitWeighting> weighting = weighting_from_name(weight);
  if (!weighting) refuse_usage("--weight: " + weight + " not in {none,relative,sd}");
  if (intervals && *intervals != "linear" && *intervals != "profile") {
    refuse_usage("--intervals: " + *intervals + " not in {linear,profile}");
  }
  if (starts) {
    if (auto refusal = check_count_option("--starts", *starts, 1, kMaxStartsOption)) {
      refuse_usage(*refusal);
    }
  }
  if (iterations) {
    const long long cap =
        model == "woodhull" ? kMaxWoodhullEvaluationsOption : kMaxIterationsOption;
    if (auto refusal = check_count_option("--iterations", *iterations, 1, cap)) {
      refuse_usage(*refusal);
    }
  }
  if (!limits.is_none()) {
    for (const auto& [name, pair] : limits.cast<pyb::dict>()) {
      const auto [low, high] = pair.cast<std::pair<double, double>>();
      if (auto refusal = check_limits("--limit " + name.cast<std::string>(), low, high)) {
        refuse_usage(*refusal);
      }
    }
  }
  std::shared_ptr<ModelState> state = state_of(params);
  const pyb::list items = curve_items(curves);
  if (model == "woodhull") {
    if (!free.is_none() || !hold.is_none()) {
      refuse_usage(
          "--free and --hold choose variables of the barrier and PNP fits: the Woodhull fit "
          "frees the parameters of its block side");
    }
    WoodhullFitChoices c;
    c.limits = limit_texts(limits);
    if (block && *block != "internal" && *block != "external" && *block != "permeant") {
      refuse_usage("block is internal, external or permeant, not '" + *block + "'");
    }
    c.block = block;
    if (!seeds.is_none()) {
      for (const auto& [key, value] : seeds.cast<pyb::dict>()) {
        const std::string seed = key.cast<std::string>();
        const double v = value.cast<double>();
        if (seed == "kd")
          c.kd = v;
        else if (seed == "kd2")
          c.kd2 = v;
        else if (seed == "zdelta")
          c.zdelta = v;
        else if (seed == "z")
          c.z = v;
        else if (seed == "delta")
          c.delta = v;
        else if (seed == "scale")
          c.scale = v;
        else
          refuse_usage("the Woodhull fit's seeds are kd, kd2, zdelta, z, delta and scale, not '" +
                       seed + "'");
      }
    }
    if (tolerance && !(*tolerance > 0.0)) refuse_usage("tolerance takes a number above 0");
    if (temperature && !(*temperature > 0.0)) refuse_usage("temperature takes kelvins above 0");
    c.tolerance = tolerance;
    c.temperature_K = temperature;
    c.starts = starts;
    c.iterations = iterations;
    c.rng_seed = rng_seed;
    c.weighting = *weighting;
    if (intervals == std::string("profile")) {
      refuse_usage("the Woodhull fit gives linear intervals only: leave out --intervals profile");
    }
    return fit_woodhull(std::move(state), items, c);
  }
  const std::pair<bool, const char*> woodhull_only[] = {
      {block.has_value(), "block"},
      {!seeds.is_none(), "seeds"},
      {tolerance.has_value(), "tolerance"},
      {temperature.has_value(), "temperature"},
  };
  for (const auto& [is_given, option] : woodhull_only) {
    if (is_given) refuse_usage(std::string(option) + " applies to the Woodhull fit only");
  }
  ModelFitChoices c;
  c.limits = limit_texts(limits);
  c.free_names = names(free);
  c.hold_names = names(hold);
  c.starts = starts;
  c.iterations = iterations;
  c.rng_seed = rng_seed.value_or(1);
  const FitModel fit_model_kind = model == "pnp" ? FitModel::Pnp : FitModel::Barrier;
  const IntervalMethod interval_method =
      intervals.value_or("profile") == "linear" ? IntervalMethod::Linear : IntervalMethod::Profile;
  return fit_model(fit_model_kind, model, std::move(state), items, c, *weighting, interval_method);
}

pyb::array_t<double> model_current(const std::string& model, const pyb::object& params, int list,
                                   const pyb::object& voltage_mV) {
  if (model != "barrier" && model != "pnp") {
    refuse_usage("model currents are those of the barrier or the pnp model, not '" + model + "'");
  }
  if (list < 1 || list > kNumParamLists) {
    refuse_usage("the list is a parameter list from 1 to " + std::to_string(kNumParamLists));
  }
  const std::shared_ptr<ModelState> state = state_of(params);
  const std::vector<double> voltages = numbers(voltage_mV);
  std::optional<std::vector<double>> current;
  {
    pyb::gil_scoped_release release;
    current = model == "pnp" ? pnp_model_current(*state, list, voltages)
                             : barrier_model_current(*state, list, voltages);
  }
  if (!current) throw Failure("the " + model + " model has no finite current at these voltages");
  pyb::array_t<double> out(static_cast<pyb::ssize_t>(current->size()));
  std::copy(current->begin(), current->end(), out.mutable_data());
  return out;
}

}  // namespace

void bind_fit(pyb::module_& m) {
  m.def("model_current", &model_current, pyb::arg("model"), pyb::arg("params"), pyb::arg("list"),
        pyb::arg("voltage_mV"),
        "The current (pA, all channels) of the barrier or pnp model with the concentrations of "
        "parameter list `list`, at the given voltages: the curve the fits compare with data.");
  m.def("fit", &fit, pyb::arg("model"), pyb::arg("params"), pyb::arg("curves"), pyb::kw_only(),
        pyb::arg("free") = pyb::none(), pyb::arg("hold") = pyb::none(),
        pyb::arg("starts") = pyb::none(), pyb::arg("rng_seed") = 1,
        pyb::arg("limits") = pyb::none(), pyb::arg("iterations") = pyb::none(),
        pyb::arg("block") = pyb::none(), pyb::arg("seeds") = pyb::none(),
        pyb::arg("tolerance") = pyb::none(), pyb::arg("temperature") = pyb::none(),
        pyb::arg("weight") = "none", pyb::arg("intervals") = pyb::none(),
        R"(Fits a model to measured curves, as `kestrevane-cli fit --json`.

model: "barrier" or "pnp" (curves: a list of (voltage_mV, current_pA, list) or "FILE@LIST"),
or "woodhull" (one curve: "FILE" with blocked currents, or (voltage_mV, current_pA,
blocked_current_pA) or with the blocker's concentrations inside and outside (M) as two more
columns). params: Params or the path of a parameter file. free, hold: variable names. limits:
{name: (low, high)}. starts: the default is the parameter file's. rng_seed: the seed of the
random starts. weight: the error model, "none" (equal errors), "relative" (each point weighted
by 1/max(|I|, 1 % of the largest |I|)^2) or "sd" (by 1/SD^2 of the curve file's SD column).
intervals: "profile" (the barrier and PNP fits' default) or "linear". Woodhull only: block
("internal", "external", "permeant"), seeds ({"kd": ...}),
tolerance, temperature (K). The fit releases the interpreter and stops on Ctrl+C.)");
}

}  // namespace kv::py
