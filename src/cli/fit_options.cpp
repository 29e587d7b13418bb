/*
 * Declares the options of the fit subcommand, checks the parsed values against each other, and
 * copies them into the choices that the Woodhull fit or the barrier and PNP fits take.
 * add_fit_options binds the options to the fields of one FitOptions, which must therefore outlive
 * the parse. fit_options_problem has to come next, because the two conversion functions at the end
 * return plain choices and have no way to report a refusal. Limits stay text until then and are
 * parsed once for the check and again for the conversion.
 */
#include "cli/fit_options.h"

#include "cli/number_options.h"
#include "fit/fit_option_rules.h"
#include "model_fit/fit_variables.h"

namespace kv::cli {
namespace {

// Options that only one kind of fit takes, refused with the other.
std::optional<std::string> misplaced_option(const FitOptions& o) {
  if (o.model == "woodhull") return std::nullopt;
  // Temperature is shared by two of the three models, so it cannot sit in the Woodhull-only table
  // below and is refused for pnp alone.
  if (o.model == "pnp" && o.temperature_K)
    return std::string(
        "--temperature applies to the barrier and Woodhull fits: a PNP fit takes each paired "
        "list's own temperature");
  // Each row pairs "was it given" with the name to show. The first row that is set decides the
  // message, so --kd together with --plot is reported as a seed. A new option that only the
  // Woodhull fit takes needs a row here, or the other fits will accept it without a word.
  const std::pair<bool, const char*> woodhull_only[] = {
      {o.block.has_value(), "--block"},
      {o.kd || o.kd2 || o.zdelta || o.z || o.delta || o.scale, "a seed (--kd, --zdelta, ...)"},
      {o.tolerance.has_value(), "--tolerance"},
      {o.run_model, "--run-model"},
      {o.export_file.has_value(), "--export"},
      {o.plot_file.has_value(), "--plot"},
  };
  for (const auto& [given, name] : woodhull_only) {
    if (given) return std::string(name) + " applies to the Woodhull fit only";
  }
  return std::nullopt;
}

// Joins the names with commas and no spaces, the form --free takes. Building the help from
// fit_variables keeps it in step with the variables a model really has; the comma is skipped while
// the text is still empty.
std::string variable_names(FitModel model) {
  std::string names;
  for (const FitVariable& v : fit_variables(model)) {
    names += names.empty() ? "" : ",";
    names += v.name;
  }
  return names;
}

}  // namespace

// The checks attached here see one value at a time and run during the parse, so a bad value ends
// as a CLI11 parse error. Rules that depend on the chosen model, such as the cap on --iterations,
// cannot be tested here because --model may come later on the command line; they wait for
// fit_options_problem.
void add_fit_options(CLI::App& sub, FitOptions& o) {
  sub.add_option("--model", o.model,
                 "Model to fit: woodhull (block, the default), barrier (the energy profile of the "
                 "two-ion 2-barrier 1-site model) or pnp (the pore's charge steps and radius)")
      ->check(CLI::IsMember({"woodhull", "barrier", "pnp"}));
  // Only presence is enforced here: the @LIST suffix stays part of the stored text.
  sub.add_option("-d,--data", o.data,
                 "Measured curve. Woodhull: one curve with blocked currents (WOOD or MULTWOOD). "
                 "barrier, pnp: CURVE@LIST pairs a curve (MVPA, WOOD or MULTWOOD current) with "
                 "the parameter list 1..9 of its concentrations (default: the first list in "
                 "use); repeat -d for one global fit over several curves")
      ->type_name("CURVE[@LIST]")
      ->required();
  sub.add_option("-p,--params", o.param_file,
                 "Parameter file (default: param.def in the working directory); the fit starts "
                 "from its values within its fit limits");
  sub.add_option("--free", o.free_names,
                 "Fit exactly these variables, comma-separated; the others are held at their "
                 "values (default: all free). Barrier: " +
                     variable_names(FitModel::Barrier) + ". PNP: " + variable_names(FitModel::Pnp) +
                     ". Woodhull: kd, zdelta, scale (permeant block: kd, kd2, z, delta, scale)")
      ->type_name("NAMES");
  sub.add_option("--hold", o.hold_names,
                 "Hold these variables at their values (Woodhull: their seeds), "
                 "comma-separated (applied after --free)")
      ->type_name("NAMES");
  sub.add_option("--limit", o.limits,
                 "Limits of a variable, NAME=LOW,HIGH, instead of the parameter file's fit limits. "
                 "Woodhull: kd, kd2, zdelta, z, delta, scale; barrier, pnp: the names of --free")
      ->type_name("NAME=LOW,HIGH");
  sub.add_option("--starts", o.starts,
                 "Starts of the fit: the first from the parameter file's values, the others "
                 "spread inside the limits (Kd evenly in decades); the best is kept (default "
                 "8; at most 10000)");
  sub.add_option("--iterations", o.iterations,
                 "Cap on the evaluation count (Woodhull, 1 to 1000000) or on the iterations of "
                 "each start (barrier, pnp; 1 to 10000, default 100)");
  sub.add_option("--rng-seed", o.rng_seed,
                 "Seed of the random starts; the same seed gives the same fit (default 1)");
  sub.add_option("--weight", o.weight,
                 "Error model: none (equal errors at every point, the default), relative "
                 "(errors proportional to the current: each point weighted by 1/max(|I|, 1 % of "
                 "the largest |I|)^2) or sd (each point weighted by 1/SD^2 from the curve's SD "
                 "column; see `data --average`)")
      ->check(CLI::IsMember({"none", "relative", "sd"}));
  sub.add_option("--intervals", o.intervals,
                 "95 % intervals: profile (each parameter stepped and the others refitted; the "
                 "default, within 20 times the fit's cost) or linear (from the Jacobian at the "
                 "optimum)")
      ->check(CLI::IsMember({"linear", "profile"}));
  // This range is enforced by the parser itself, unlike those of --starts and --iterations, which
  // check_fit_options tests afterwards.
  sub.add_option("--threads", o.threads, "barrier, pnp: threads the starts run on (default 2)")
      ->check(CLI::Range(1, 256));
  sub.add_option("-o,--output", o.output_params,
                 "Write the parameter file read, with the fitted values in place of the "
                 "model's (pnp: pore_radius in every paired list)")
      ->type_name("OUT.def");
  sub.add_flag("--json", o.json,
               "Print a JSON report on standard output: the outcome, every variable with its "
               "value, standard error and 95 % interval (ci95), the statistics and the "
               "residuals");
  sub.add_option("--block", o.block, "Woodhull: side of block")
      ->check(CLI::IsMember({"internal", "external", "permeant"}));
  sub.add_option("--kd", o.kd, "Woodhull: seed of Kd at 0 mV (M)")->check(RuledNumber("kdzero"));
  sub.add_option("--kd2", o.kd2, "Woodhull: seed of the permeant blocker's Kd2 (M)")
      ->check(RuledNumber("kdzero2"));
  sub.add_option("--zdelta", o.zdelta, "Woodhull: seed of z*delta (internal block: z*(1-delta))")
      ->check(FiniteNumber);
  sub.add_option("--z", o.z, "Woodhull: seed of the blocker valence z (permeant block)")
      ->check(RuledNumber("woodhull_z"));
  sub.add_option("--delta", o.delta, "Woodhull: seed of the site position delta (permeant block)")
      ->check(RuledNumber("woodhull_delta"));
  sub.add_option("--scale", o.scale, "Woodhull: seed of the scale factor")->check(FiniteNumber);
  // A tolerance of 0 or less, or not a number, never accepts convergence.
  sub.add_option("--tolerance", o.tolerance, "Woodhull: convergence tolerance")
      ->check(FinitePositiveNumber);
  sub.add_option("--temperature", o.temperature_K,
                 "Woodhull, barrier: temperature in K of the model (default: the parameter "
                 "file's, 296.0 when it has none); a PNP fit takes each list's own")
      ->check(RuledNumber("temperature"));
  sub.add_flag("--run-model", o.run_model,
               "Woodhull: run the Woodhull model first; the fit does not depend on it, as it takes "
               "the reversal potential of the measured unblocked current");
  sub.add_option("-e,--export", o.export_file,
                 "Woodhull: write voltage, measured and model blocked current of every fit point");
  sub.add_option("--plot", o.plot_file, "Woodhull: write the main graph as an SVG figure");
}

// One problem is reported per run, and a misplaced option comes first: a pnp fit given both
// --block and --starts 0 hears about --block. An empty result means both checks passed.
std::optional<std::string> fit_options_problem(const FitOptions& o) {
  if (auto misplaced = misplaced_option(o)) return misplaced;
  return check_fit_options(o);
}

WoodhullFitChoices woodhull_choices(const FitOptions& o) {
  WoodhullFitChoices choices;
  choices.limits = limits_from_texts(o.limits);
  choices.block = o.block;
  choices.kd = o.kd;
  choices.kd2 = o.kd2;
  choices.zdelta = o.zdelta;
  choices.z = o.z;
  choices.delta = o.delta;
  choices.scale = o.scale;
  choices.tolerance = o.tolerance;
  choices.temperature_K = o.temperature_K;
  choices.starts = o.starts;
  choices.iterations = o.iterations;
  choices.rng_seed = o.rng_seed;
  choices.free_names = o.free_names;
  choices.hold_names = o.hold_names;
  // The parser admits only none, relative and sd; a name that weighting_from_name does not know
  // would fall back to equal errors without a message.
  choices.weighting = weighting_from_name(o.weight).value_or(FitWeighting::None);
  // Without --intervals the default of WoodhullFitChoices stands. Whatever is not "linear" becomes
  // Profile, which relies on the two names the parser admits: a third name added there needs its
  // own branch here.
  if (o.intervals) {
    choices.intervals = *o.intervals == "linear" ? IntervalMethod::Linear : IntervalMethod::Profile;
  }
  return choices;
}

// Serves both the barrier and the PNP fit. --weight and --intervals are not copied, so code that
// needs them must take them from the FitOptions.
ModelFitChoices model_fit_choices(const FitOptions& o) {
  ModelFitChoices choices;
  choices.limits = limits_from_texts(o.limits);
  choices.free_names = o.free_names;
  choices.hold_names = o.hold_names;
  choices.starts = o.starts;
  choices.iterations = o.iterations;
  choices.rng_seed = o.rng_seed;
  choices.threads = o.threads;
  choices.temperature_K = o.temperature_K;
  return choices;
}

std::optional<std::string> check_fit_options(const FitOptions& o) {
  if (o.starts) {
    if (auto refusal = check_count_option("--starts", *o.starts, 1, kMaxStartsOption))
      return refusal;
  }
  if (o.iterations) {
    // The cap follows the model because the number counts different things: evaluations for
    // Woodhull, iterations of each start otherwise. By the ranges in the help, 50000 is accepted
    // for Woodhull and refused for barrier and pnp.
    const long long cap =
        o.model == "woodhull" ? kMaxWoodhullEvaluationsOption : kMaxIterationsOption;
    if (auto refusal = check_count_option("--iterations", *o.iterations, 1, cap)) return refusal;
  }
  for (const std::string& text : o.limits) {
    // For kd=1e-6,1e-3 the name is kd, the low limit 1e-6 and the high one 1e-3. A text that does
    // not parse is passed over, so an empty result from this function does not prove that the
    // --limit texts are well formed.
    const auto limit = parse_limit(text);
    if (!limit) continue;  // each fit names its own variables in the refusal
    if (auto refusal = check_limits("--limit " + limit->name, limit->low, limit->high))
      return refusal;
  }
  return std::nullopt;
}

}  // namespace kv::cli
