// kestrevane._core.fit: the fits of `kestrevane-cli fit` on curves given as arrays or files.
// Returns the report of its --json output, the command line's text of the report and, for the
// barrier and PNP fits, the parameters with the fitted values in place.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "arguments.h"
#include "bindings.h"
#include "cli/fit_report_output.h"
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

// The fit's choices as Python names them in refusals.
ChoiceWords python_words() {
  ChoiceWords words;
  words.limit = "limits";
  words.limit_form = "{name: (low, high)}";
  words.limit_name = "name";
  words.free = "free";
  words.hold = "hold";
  return words;
}

// The options every fit shares, checked as the command line checks its options.
struct SharedOptions {
  FitWeighting weighting = FitWeighting::None;
  // Empty when Python passed None. fit_model then falls back to Profile, while the Woodhull fit
  // receives the empty value as it is.
  std::optional<IntervalMethod> intervals;
  // Empty for None; otherwise shared_options has already held them to at least 1 and at most the
  // option's cap.
  std::optional<int> starts, iterations;
  std::uint32_t rng_seed = 1;
  std::vector<LimitArgument> limits;
};

// Keeps the dict's order, and None gives an empty list. Whether a name exists or low lies below
// high is not checked here. For {"kd": (1, 5)} the entry holds kd, 1.0, 5.0 and the quoted form
// 'kd', while a refusal of either bound names limits['kd'].
std::vector<LimitArgument> limit_arguments(const pyb::handle limits) {
  std::vector<LimitArgument> typed;
  if (limits.is_none()) return typed;
  if (!pyb::isinstance<pyb::dict>(limits)) {
    throw WrongType("limits takes a dict {name: (low, high)}, not " +
                    pyb::str(pyb::type::handle_of(limits).attr("__name__")).cast<std::string>());
  }
  for (const auto& [key, pair] : limits.cast<pyb::dict>()) {
    const std::string name = text_argument(key, "a name in limits");
    const std::string where = "limits['" + name + "']";
    // A str of two characters is also a sequence of length 2, so it is excluded by type. The
    // length is asked for last, once the value is known to be a sequence.
    if (!pyb::isinstance<pyb::sequence>(pair) || PyUnicode_Check(pair.ptr()) ||
        pyb::len(pair) != 2) {
      throw WrongType(where + " takes a pair (low, high)");
    }
    const auto low_high = pair.cast<pyb::sequence>();
    // number_argument accepts finite numbers only, so neither None nor infinity can stand for an
    // open bound.
    typed.push_back({name, number_argument(low_high[0], where), number_argument(low_high[1], where),
                     "'" + name + "'"});
  }
  return typed;
}

// Checks the options in a fixed order, from weight to limits, and throws at the first bad one. The
// model name serves only to pick the cap on iterations; fit has already restricted it to the three
// known models.
SharedOptions shared_options(const std::string& model, const pyb::handle weight,
                             const pyb::handle intervals, const pyb::handle starts,
                             const pyb::handle iterations, const pyb::handle rng_seed,
                             const pyb::handle limits) {
  SharedOptions o;
  const std::string weight_name = text_argument(weight, "weight");
  const auto weighting = weighting_from_name(weight_name);
  if (!weighting) throw Usage("weight: " + weight_name + " not in {none,relative,sd}");
  o.weighting = *weighting;
  if (const auto method = optional_text(intervals, "intervals")) {
    if (*method != "linear" && *method != "profile") {
      throw Usage("intervals: " + *method + " not in {linear,profile}");
    }
    o.intervals = *method == "linear" ? IntervalMethod::Linear : IntervalMethod::Profile;
  }
  o.starts = optional_whole(starts, "starts");
  if (o.starts) {
    if (auto refusal = check_count_option("starts", *o.starts, 1, kMaxStartsOption)) {
      throw Usage(*refusal);
    }
  }
  o.iterations = optional_whole(iterations, "iterations");
  if (o.iterations) {
    // The cap is chosen by model, so a count accepted for one fit may be refused for another.
    const long long cap =
        model == "woodhull" ? kMaxWoodhullEvaluationsOption : kMaxIterationsOption;
    if (auto refusal = check_count_option("iterations", *o.iterations, 1, cap)) {
      throw Usage(*refusal);
    }
  }
  // Read as a long long because the largest seed, 4294967295, does not fit an int, and because a
  // negative seed must be refused before the cast would wrap it: -1 would otherwise become
  // 4294967295.
  const long long seed = whole_argument(rng_seed, "rng_seed");
  if (seed < 0 || seed > 0xFFFFFFFFLL) throw Usage("rng_seed takes a whole number from 0 to 2^32-1");
  o.rng_seed = static_cast<std::uint32_t>(seed);
  o.limits = limit_arguments(limits);
  return o;
}

// A curve given as "FILE@LIST", a path, or its columns of numbers.
struct GivenCurve {
  // Decides which of the other members count: when it is set, columns stays empty and the list
  // number is the one inside this argument; when it is empty, columns holds the data and list
  // applies. read_pairs and fit_woodhull branch on it.
  std::optional<PairArgument> file;
  std::vector<std::vector<double>> columns;
  // Set from the third element of an array curve for the barrier and PNP fits; a Woodhull curve
  // leaves it at 1.
  int list = 1;
};

// Tests for a path first, since a str would also pass as a sequence. The number only labels
// messages, as in "curve 2 current_pA".
GivenCurve given_curve(const pyb::handle item, int number, int default_list, bool woodhull) {
  const std::string name = "curve " + std::to_string(number);
  GivenCurve given;
  if (is_path(item)) {
    const std::string text = path_argument(item, name);
    std::string error;
    // The Woodhull fit takes the whole text as the path, so an @ in a file name has no special
    // meaning there. The other fits let parse_pair_argument separate path and list, with
    // default_list passed along.
    auto argument = woodhull ? std::optional<PairArgument>(PairArgument{text, 1})
                             : parse_pair_argument(text, default_list, error);
    if (!argument) throw Usage(error);
    // Reports a missing or unreadable file as an OSError before any fitting starts, rather than as
    // the Failure that read_pairs throws for content it cannot use.
    require_readable(argument->path);
    given.file = std::move(argument);
    return given;
  }
  const char* form = woodhull ? "a curve is a path, or (voltage_mV, current_pA, blocked_current_pA)"
                                " with the blocker's concentrations inside and outside (M) as two "
                                "more columns where they vary"
                              : "a curve is \"FILE@LIST\" or (voltage_mV, current_pA, list)";
  if (!pyb::isinstance<pyb::sequence>(item)) throw WrongType(name + ": " + form);
  const auto parts = item.cast<pyb::sequence>();
  // Counts the parts that are number columns. In (v, i, 2) for the barrier fit the third part is a
  // list number, so two columns are read; a Woodhull curve has nothing but columns.
  const std::size_t columns = woodhull ? parts.size() : 2;
  // Four parts are refused for a Woodhull curve because the two concentration columns come
  // together or not at all.
  if (woodhull ? (parts.size() != 3 && parts.size() != 5) : parts.size() != 3) {
    throw Usage(name + ": " + form);
  }
  static const char* const names[] = {"voltage_mV", "current_pA", "blocked_current_pA",
                                      "internal conc_M", "external conc_M"};
  for (std::size_t c = 0; c < columns; ++c) {
    given.columns.push_back(number_column(parts[c], name + " " + names[c]));
  }
  if (!woodhull) {
    const long long list = whole_argument(parts[2], name + " list");
    if (list < 1 || list > kNumParamLists) {
      throw Usage(name + ": the list is a parameter list from 1 to " +
                  std::to_string(kNumParamLists));
    }
    given.list = static_cast<int>(list);
  }
  return given;
}

std::vector<GivenCurve> given_curves(const pyb::handle curves, int default_list, bool woodhull) {
  std::vector<GivenCurve> given;
  // A tuple always means one curve and other iterables mean several; otherwise (v, i, 1) would be
  // taken for three curves. So [(v, i, 1), (w, j, 2)] gives curves 1 and 2, whereas the same two
  // inside an outer tuple are read as the parts of a single curve.
  if (is_path(curves) || pyb::isinstance<pyb::tuple>(curves)) {
    given.push_back(given_curve(curves, 1, default_list, woodhull));
  } else if (pyb::isinstance<pyb::iterable>(curves)) {
    int number = 0;
    for (const pyb::handle item : curves) {
      given.push_back(given_curve(item, ++number, default_list, woodhull));
    }
  } else {
    throw WrongType("curves takes a curve or a list of curves");
  }
  // Reached with nothing collected when the iterable was empty, for example [].
  if (given.empty()) throw Usage("the fit needs at least one measured curve");
  return given;
}

// Takes the curves by non-const reference because it moves their columns out, so array curves in
// given must not be read afterwards. Pairs keep the order of the input, and the count here matches
// the numbering used by given_curves.
std::vector<FitPair> read_pairs(std::vector<GivenCurve>& given) {
  std::vector<FitPair> pairs;
  int number = 0;
  for (GivenCurve& g : given) {
    ++number;
    std::string error;
    if (!g.file) {
      auto curve = measured_curve("curve " + std::to_string(number), std::move(g.columns[0]),
                                  std::move(g.columns[1]), error);
      if (!curve) throw Usage(error);
      pairs.push_back({std::move(*curve), g.list});
      continue;
    }
    Messages messages;
    auto curve = read_measured_current(g.file->path, messages, error);
    // Unusable file content raises KestrevaneError, while bad arrays above raise ValueError, since
    // those were part of the request itself.
    if (!curve) throw Failure(error);
    pairs.push_back({std::move(*curve), g.file->list});
  }
  return pairs;
}

// The parameters with the fitted values of the free variables; pore_radius in every list fitted.
Params fitted_params(const ModelState& state, FitModel model, const std::vector<FitPair>& pairs,
                     const ModelFitSettings& settings, const ModelFitRun& run) {
  // Holds each list once, in order of first use: curves on lists 2, 1 and 2 give 2, 1.
  std::vector<int> lists;
  for (const FitPair& pair : pairs) {
    if (std::find(lists.begin(), lists.end(), pair.list) == lists.end()) lists.push_back(pair.list);
  }
  // The fitted values go into a copy, so building the result does not alter the state passed in.
  auto fitted = std::make_shared<ModelState>(state);
  // One index runs over both vectors: values[i] belongs to the variable that free[i] marks as
  // free. Held variables are skipped and keep the copy's values, and an empty values vector
  // changes nothing.
  for (std::size_t i = 0; i < run.values.size() && i < settings.free.size(); ++i) {
    if (settings.free[i]) set_fit_variable(*fitted, model, static_cast<int>(i), run.values[i], lists);
  }
  return Params{fitted};
}

pyb::dict fit_model(const std::string& model_name, std::shared_ptr<ModelState> state,
                    const pyb::handle curves, ModelFitChoices choices, const SharedOptions& o) {
  const FitModel model = model_name == "pnp" ? FitModel::Pnp : FitModel::Barrier;
  ModelFitSettings settings;
  // Fills settings, so it has to run before free_without_room reads settings.free and before
  // weighting and intervals are written into settings below.
  if (const auto refusal = choose_model_fit(*state, model, choices, settings)) {
    throw Usage(refusal->text);
  }
  // The state's current list serves as the default for paths; false selects the form with two
  // columns and a list.
  std::vector<GivenCurve> given = given_curves(curves, state->current_parameter, false);
  if (const auto stuck = free_without_room(*state, model, settings.free)) throw Failure(*stuck);
  const std::vector<FitPair> pairs = read_pairs(given);
  settings.weighting = o.weighting;
  settings.intervals = o.intervals.value_or(IntervalMethod::Profile);
  // Curves that cannot carry the error model asked for are refused before the fit runs.
  if (const auto refusal = weights_of_curves(settings.weighting, pairs).refusal) {
    throw Failure(*refusal);
  }
  const ModelFitRun run = run_interruptible([&](const RunControl& control) {
    return run_model_fit(*state, model, pairs, settings, &control);
  });
  std::ostringstream text;
  std::string curve_text;
  for (const FitPair& pair : pairs) {
    // Joins the curves as name@list, separated by commas, such as "a@1, b@3".
    curve_text += (curve_text.empty() ? "" : ", ") + pair.curve.name + '@' + std::to_string(pair.list);
  }
  text << "model: " << model_name << "\ncurves: " << curve_text
       << "\nevaluations: " << run.report.evaluations << '\n';
  cli::print_report_text(run.report, text);
  pyb::dict result;
  result["report"] = to_python(model_fit_json(model_name, pairs, run.report));
  result["text"] = decoded(text.str());
  // A failed fit still returns its report and text, but None in place of parameters. Both branches
  // are made pyb::object so that the conditional expression has a single type.
  result["fitted"] = run.report.end == FitEnd::Failed
                         ? pyb::object(pyb::none())
                         : pyb::cast(fitted_params(*state, model, pairs, settings, run));
  return result;
}

// Writes each given seed straight into c; seeds not named keep the value they had. None for the
// whole argument means no seeds, but None as the value of one seed is refused by number_argument.
void take_seeds(const pyb::handle seeds, WoodhullFitChoices& c) {
  if (seeds.is_none()) return;
  if (!pyb::isinstance<pyb::dict>(seeds)) throw WrongType("seeds takes a dict {name: value}");
  // Maps each accepted name to the address of its field, so {"kd": 0.5} sets c.kd alone. The
  // pointers reach into c and are used only during this call.
  const std::pair<const char*, std::optional<double>*> targets[] = {
      {"kd", &c.kd}, {"kd2", &c.kd2},     {"zdelta", &c.zdelta},
      {"z", &c.z},   {"delta", &c.delta}, {"scale", &c.scale}};
  for (const auto& [key, value] : seeds.cast<pyb::dict>()) {
    const std::string seed = text_argument(key, "a name in seeds");
    const auto target = std::find_if(std::begin(targets), std::end(targets),
                                     [&](const auto& t) { return seed == t.first; });
    if (target == std::end(targets)) {
      throw Usage("the Woodhull fit's seeds are kd, kd2, zdelta, z, delta and scale, not '" +
                  seed + "'");
    }
    *target->second = number_argument(value, "seeds['" + seed + "']");
  }
}

// Works on the state itself: the choices and the curve are both stored in it, and the later steps
// find the curve again by name, which is the path for a file and "curve 1" for arrays.
pyb::dict fit_woodhull(std::shared_ptr<ModelState> state, const pyb::handle curves,
                       const WoodhullFitChoices& choices) {
  std::vector<GivenCurve> given = given_curves(curves, 1, true);
  if (given.size() != 1) {
    throw Usage("the Woodhull fit takes one measured curve; " + std::to_string(given.size()) +
                " were given");
  }
  if (const auto refusal = apply_woodhull_choices(*state, choices)) throw Usage(*refusal);
  std::string name = "curve 1";
  if (given[0].file) {
    name = given[0].file->path;
    import_iv_curve(*state, name);
  } else if (const auto problem = store_woodhull_curve(*state, name, given[0].columns)) {
    throw Usage(*problem);
  }
  // Covers both sources, and is the point where an unusable file is refused, since nothing is
  // tested at the import_iv_curve call.
  if (const auto problem = woodhull_curve_problem(*state, name)) throw Failure(*problem);
  const WoodhullFitOutcome outcome = run_interruptible(
      [&](const RunControl& control) { return run_woodhull_fit(*state, choices, &control); });
  // A fit can end without a run in two ways: with a stated refusal, or with only its messages to
  // explain it. Both must be ruled out before outcome.run is dereferenced below.
  if (outcome.refusal) throw Failure(*outcome.refusal);
  if (!outcome.run) throw Failure(messages_text(outcome.messages));
  std::ostringstream text;
  const nlohmann::ordered_json summary = woodhull_summary_json(*state, *outcome.run);
  for (const auto& [key, value] : summary.items()) {
    // Strings are written bare because dump would add quotes and escapes; numbers and other values
    // use their JSON form. The ordered JSON type keeps the lines in the order the summary was
    // built.
    text << key << ": " << (value.is_string() ? value.get<std::string>() : value.dump()) << '\n';
  }
  if (!outcome.run->report.parameters.empty()) {
    text << '\n';
    cli::print_report_text(outcome.run->report, text);
  }
  pyb::dict result;
  result["report"] = to_python(woodhull_fit_json(*state, *outcome.run));
  result["text"] = decoded(text.str());
  // Present though always None here, so that the result has the same three keys as that of
  // fit_model.
  result["fitted"] = pyb::none();
  return result;
}

// Validates the options and then hands over to the fit of the chosen model. None stands for an
// option that was not given, except that weight must be a str and rng_seed a whole number.
pyb::dict fit(const pyb::object& model_arg, const pyb::object& params, const pyb::object& curves,
              const pyb::object& free, const pyb::object& hold, const pyb::object& starts,
              const pyb::object& rng_seed, const pyb::object& limits,
              const pyb::object& iterations, const pyb::object& block, const pyb::object& seeds,
              const pyb::object& tolerance, const pyb::object& temperature,
              const pyb::object& weight, const pyb::object& intervals,
              const pyb::object& threads) {
  const std::string model = text_argument(model_arg, "model");
  if (model != "woodhull" && model != "barrier" && model != "pnp") {
    throw Usage("the model to fit is woodhull, barrier or pnp, not '" + model + "'");
  }
  const SharedOptions o =
      shared_options(model, weight, intervals, starts, iterations, rng_seed, limits);
  if (model != "woodhull") {
    // Given means anything but None, so an empty seeds dict is refused too. When several are
    // given, the first in this table is the one named.
    const std::pair<bool, const char*> woodhull_only[] = {
        {!block.is_none(), "block"},
        {!seeds.is_none(), "seeds"},
        {!tolerance.is_none(), "tolerance"},
        {!temperature.is_none(), "temperature"},
    };
    for (const auto& [is_given, option] : woodhull_only) {
      if (is_given) throw Usage(std::string(option) + " applies to the Woodhull fit only");
    }
    ModelFitChoices c;
    c.limits = o.limits;
    c.free_names = names_argument(free, "free");
    c.hold_names = names_argument(hold, "hold");
    c.starts = o.starts;
    c.iterations = o.iterations;
    c.rng_seed = o.rng_seed;
    c.threads = optional_whole(threads, "threads");
    c.words = python_words();
    // o goes along beside the choices because weighting and intervals are not copied into c on
    // this path.
    return fit_model(model, state_of(params), curves, std::move(c), o);
  }
  if (!free.is_none() || !hold.is_none()) {
    throw Usage(
        "free and hold choose variables of the barrier and PNP fits: the Woodhull fit frees the "
        "parameters of its block side");
  }
  WoodhullFitChoices c;
  c.limits = o.limits;
  c.block = optional_text(block, "block");
  if (c.block && *c.block != "internal" && *c.block != "external" && *c.block != "permeant") {
    throw Usage("block is internal, external or permeant, not '" + *c.block + "'");
  }
  take_seeds(seeds, c);
  c.tolerance = optional_number(tolerance, "tolerance");
  // Written as a negated comparison so that anything not strictly positive is refused, zero
  // included.
  if (c.tolerance && !(*c.tolerance > 0.0)) throw Usage("tolerance takes a number above 0");
  c.temperature_K = optional_number(temperature, "temperature");
  if (c.temperature_K && !(*c.temperature_K > 0.0)) {
    throw Usage("temperature takes kelvins above 0");
  }
  // The value is dropped; the call remains so that a thread count of the wrong kind is still
  // refused.
  optional_whole(threads, "threads");  // the simplex runs on the caller's thread
  c.starts = o.starts;
  c.iterations = o.iterations;
  c.rng_seed = o.rng_seed;
  c.weighting = o.weighting;
  c.intervals = o.intervals;
  c.words = python_words();
  return fit_woodhull(state_of(params), curves, c);
}

pyb::array_t<double> model_current(const pyb::object& model_arg, const pyb::object& params,
                                   const pyb::object& list_arg, const pyb::object& voltage_mV) {
  const std::string model = text_argument(model_arg, "model");
  if (model != "barrier" && model != "pnp") {
    throw Usage("model currents are those of the barrier or the pnp model, not '" + model + "'");
  }
  const long long list = whole_argument(list_arg, "list");
  if (list < 1 || list > kNumParamLists) {
    throw Usage("the list is a parameter list from 1 to " + std::to_string(kNumParamLists));
  }
  const std::vector<double> voltages = number_column(voltage_mV, "voltage_mV");
  // number_column lets NaN and infinity through, so finiteness is checked here. An empty column
  // passes.
  if (!std::all_of(voltages.begin(), voltages.end(), [](double v) { return std::isfinite(v); })) {
    throw Usage("voltage_mV takes finite numbers");
  }
  const std::shared_ptr<ModelState> state = state_of(params);
  std::optional<std::vector<double>> current;
  {
    // Other Python threads can run during the computation, so nothing in this block may touch a
    // Python object. The voltages and the state are therefore taken as C++ values beforehand, and
    // the block ends before the output array is created.
    pyb::gil_scoped_release release;
    current = model == "pnp" ? pnp_model_current(*state, static_cast<int>(list), voltages)
                             : barrier_model_current(*state, static_cast<int>(list), voltages);
  }
  if (!current) throw Failure("the " + model + " model has no finite current at these voltages");
  // The array owns its storage and receives a copy, so it does not depend on the local vector.
  pyb::array_t<double> out(static_cast<pyb::ssize_t>(current->size()));
  std::copy(current->begin(), current->end(), out.mutable_data());
  return out;
}

}  // namespace

void bind_fit(pyb::module_& m) {
  m.def("model_current", &model_current, pyb::arg("model"), pyb::arg("params"), pyb::arg("list"),
        pyb::arg("voltage_mV"));
  // The names are matched to the parameters of fit by position, so both lists must change
  // together. None has a default, so the Python caller must supply every argument, with None for
  // options left out.
  m.def("fit", &fit, pyb::arg("model"), pyb::arg("params"), pyb::arg("curves"), pyb::arg("free"),
        pyb::arg("hold"), pyb::arg("starts"), pyb::arg("rng_seed"), pyb::arg("limits"),
        pyb::arg("iterations"), pyb::arg("block"), pyb::arg("seeds"), pyb::arg("tolerance"),
        pyb::arg("temperature"), pyb::arg("weight"), pyb::arg("intervals"), pyb::arg("threads"));
}

}  // namespace kv::py
