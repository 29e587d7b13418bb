// The requests of the fits as the command line takes them, as plain functions: limits written
// NAME=LOW,HIGH, measured curves named CURVE[@LIST] and read from their files, the free and held
// variables of the barrier and PNP fits, and the prepared Woodhull fit. Refusals are returned as
// the sentences the user reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fit/weighting.h"
#include "model_fit/woodhull_fit.h"
#include "model_fit/fit_variables.h"
#include "model_fit/model_fit.h"
#include "state/messages.h"
#include "state/model_state.h"
#include "state/run_control.h"

namespace kv {

// The limits of one fit variable, and how the user wrote them (for refusals).
struct LimitArgument {
  std::string name;
  double low = 0.0, high = 0.0;
  std::string as_given;
};

// "NAME=LOW,HIGH" with two finite numbers; nothing when the text is not of that form.
std::optional<LimitArgument> parse_limit(const std::string& text);

// The limit texts of the command line as typed limits; a text not of the form NAME=LOW,HIGH
// becomes a limit without a name, which the fit refuses naming the text.
std::vector<LimitArgument> limits_from_texts(const std::vector<std::string>& texts);

// How a front end names the fit's choices in refusals: the command line's options by default.
struct ChoiceWords {
  std::string limit = "--limit";
  std::string limit_form = "NAME=LOW,HIGH";
  std::string limit_name = "NAME";
  std::string free = "--free";
  std::string hold = "--hold";
};

// "CURVE@LIST" split at its last '@'; without one the list is `default_list`. Nothing, with
// the reason in `error`, when LIST is not a whole number from 1 to 9.
struct PairArgument {
  std::string path;
  int list = 1;
};
std::optional<PairArgument> parse_pair_argument(const std::string& text, int default_list,
                                                std::string& error);

// A curve file given twice for the same list counts its points twice and makes the fit look
// surer than it is: the refusal names it. The same file paired with two lists is a warning
// (returned in `warning`), as a curve is measured under one condition.
std::optional<std::string> repeated_curve(const std::vector<PairArgument>& arguments,
                                          std::string& warning);

// Reads the measured current of a curve file (MVPA, WOOD or MULTWOOD; of the last two the
// unblocked current); console lines of the reading go into `messages`. Nothing, with the reason
// in `error`, for a file that gives no curve, a curve of fluxes, or a point that is not a finite
// number.
std::optional<MeasuredCurve> read_measured_current(const std::string& path, Messages& messages,
                                                   std::string& error);

// A curve given as numbers: nothing, with the reason in `error`, when the columns differ in
// length or a point is not a pair of finite numbers.
std::optional<MeasuredCurve> measured_curve(std::string name, std::vector<double> voltage_mV,
                                            std::vector<double> current_pA, std::string& error);

// A refusal: its sentence, and whether the request itself was malformed (a usage error) rather
// than impossible with these values.
struct FitRefusal {
  std::string text;
  bool is_usage = true;
};

// ---- Barrier and PNP fits ----

struct ModelFitChoices {
  std::vector<LimitArgument> limits;
  std::vector<std::string> free_names, hold_names;  // each comma-separated
  std::optional<int> starts, iterations;
  std::optional<std::uint32_t> rng_seed;  // default 1
  std::optional<int> threads;             // the starts' worker threads; default 2
  ChoiceWords words;
  std::optional<double> temperature_K;    // barrier: the model's temperature
};

// The limits written into the model's fit-limits table of `state`, and the settings: the free
// variables of the fit panel's defaults after the free names, then the held ones; the starts of
// the state's fit panel unless given. A usage refusal for an unknown name, a malformed limit,
// every variable held or an iteration cap below 1.
std::optional<FitRefusal> choose_model_fit(ModelState& state, FitModel model,
                                           const ModelFitChoices& choices,
                                           ModelFitSettings& settings);

// A free variable needs room between its limits; the parameter file may leave them both 0.
std::optional<std::string> free_without_room(const ModelState& state, FitModel model,
                                             const std::vector<bool>& free);

// The values the model's runs would refuse in the lists paired with curves (the run's own
// check, e.g. a PNP grid beyond 100,000 intervals), as the run's message; nothing when all
// are within their rules.
std::optional<std::string> model_fit_values_problem(const ModelState& state, FitModel model,
                                                    const std::vector<FitPair>& pairs);

ModelFitRun run_model_fit(const ModelState& state, FitModel model,
                          const std::vector<FitPair>& pairs, const ModelFitSettings& settings,
                          const RunControl* control);

// ---- Woodhull fit ----

struct WoodhullFitChoices {
  std::vector<LimitArgument> limits;                       // kd, kd2, zdelta, z, delta, scale
  std::optional<std::string> block;                        // "internal", "external" or "permeant"
  std::optional<double> kd, kd2, zdelta, z, delta, scale;  // seeds
  std::optional<double> tolerance;
  std::optional<double> temperature_K;
  std::optional<int> starts, iterations;
  std::optional<std::uint32_t> rng_seed;  // default 1, so that a fit repeats exactly
  FitWeighting weighting = FitWeighting::None;
  std::optional<IntervalMethod> intervals;  // default: profile
  ChoiceWords words;
  // The block mode's parameters to fit, and those to hold at their seeds (after the free
  // names), each comma-separated; none given: all free.
  std::vector<std::string> free_names, hold_names;
};

// The temperature, the limits and the block side into `state`; the usage refusal of a malformed
// limit.
std::optional<std::string> apply_woodhull_choices(ModelState& state,
                                                  const WoodhullFitChoices& choices);

// Why the measured curve of `state`, read from `name`, cannot be fitted: none read, or one
// without blocked currents.
std::optional<std::string> woodhull_curve_problem(const ModelState& state, const std::string& name);

// The measured columns of a WOOD (voltage, current, blocked current) or MULTWOOD curve (and the
// blocker concentrations inside and outside) put into the measured store of `state`, named
// `name`. The reason when the columns differ in length or are too few.
std::optional<std::string> store_woodhull_curve(ModelState& state, const std::string& name,
                                                const std::vector<std::vector<double>>& columns);

// The fit of the measured curve of `state`: the iteration cap and tolerance, the fit points and
// the seeds, then the starts. Nothing when the curve cannot be fitted (the messages say why).
struct WoodhullFitOutcome {
  Messages messages;  // of the check of the measured curve
  std::optional<std::string> refusal;  // limits or weights that make the fit impossible
  std::optional<WoodhullFitRun> run;
};
WoodhullFitOutcome run_woodhull_fit(ModelState& state, const WoodhullFitChoices& choices,
                                    const RunControl* control);

}  // namespace kv
