// Fuzz target of the options of `fit`: argument vectors made from the bytes are read by the
// fit's own option parser and checked by its own rules, then made into the request of the fit
// they choose on a default model state, without running it. Options that pass must be within
// their bounds; nothing may throw but the parser's own errors.
#include <CLI/CLI.hpp>
#include <cmath>
#include <memory>

#include "cli/fit_options.h"
#include "fit/fit_option_rules.h"
#include "fuzz_check.h"
#include "model_fit/fit_variables.h"
#include "option_arguments.h"
#include "requests/fit_request.h"

using kv::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kv::fuzz::Arguments args = kv::fuzz::arguments_of(data, size, "fit");
  CLI::App app{"fit"};
  kv::cli::FitOptions o;
  kv::cli::add_fit_options(app, o);
  try {
    app.parse(args.argc(), args.argv.data());
  } catch (const CLI::Error&) {
    return 0;  // refused as a usage error, as the command line does
  }
  if (kv::cli::fit_options_problem(o)) return 0;
  const bool is_woodhull = o.model == "woodhull";
  if (o.starts) require(*o.starts >= 1 && *o.starts <= kv::kMaxStartsOption);
  if (o.iterations) {
    require(*o.iterations >= 1 && *o.iterations <= (is_woodhull ? kv::kMaxWoodhullEvaluationsOption
                                                                : kv::kMaxIterationsOption));
  }
  for (const std::string& text : o.limits) {
    if (const auto limit = kv::parse_limit(text)) {
      require(std::isfinite(limit->low) && std::isfinite(limit->high) && limit->low <= limit->high);
    }
  }

  const auto state = std::make_unique<kv::ModelState>();
  if (is_woodhull) {
    const kv::WoodhullFitChoices choices = kv::cli::woodhull_choices(o);
    for (const auto& seed : {choices.kd, choices.kd2, choices.zdelta, choices.z, choices.delta,
                             choices.scale, choices.tolerance}) {
      if (seed) require(std::isfinite(*seed));
    }
    if (!kv::apply_woodhull_choices(*state, choices)) {
      require(std::isfinite(state->temperature) && state->temperature > 0.0);
    }
    return 0;
  }
  const kv::FitModel model = o.model == "pnp" ? kv::FitModel::Pnp : kv::FitModel::Barrier;
  kv::ModelFitSettings settings;
  if (kv::choose_model_fit(*state, model, kv::cli::model_fit_choices(o), settings)) return 0;
  require(settings.free.size() == kv::fit_variables(model).size());
  require(settings.starts >= 1 && settings.starts <= kv::kMaxStartsOption);
  require(settings.max_iterations >= 1 && settings.max_iterations <= kv::kMaxIterationsOption);
  for (const std::string& text : o.data) {
    std::string error;
    if (const auto pair = kv::parse_pair_argument(text, state->current_parameter, error)) {
      require(pair->list >= 1 && pair->list <= kv::kNumParamLists);
    } else {
      require(!error.empty());
    }
  }
  kv::free_without_room(*state, model, settings.free);
  return 0;
}
