// The choices of a fit request checked and applied to the model state: fit limits, free and
// held variables, starts and the Woodhull fit's limits and block. Nothing here runs a
// fit, so the option parsers (and their fuzz targets) need no fitting code.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <map>

#include "fit/fit_option_rules.h"
#include "io/value_rules.h"
#include "requests/fit_request.h"

namespace kv {

// The text is cut at the first '=' and at the first comma after it, so "kd=1,2" gives the name kd
// with 1 and 2. Whether low lies below high, and whether the name exists, is not looked at here.
std::optional<LimitArgument> parse_limit(const std::string& text) {
  const auto equals = text.find('=');
  if (equals == std::string::npos) return std::nullopt;
  const auto comma = text.find(',', equals);
  if (comma == std::string::npos) return std::nullopt;
  LimitArgument limit;
  limit.name = text.substr(0, equals);
  limit.as_given = text;
  try {
    std::size_t used_low = 0, used_high = 0;
    const std::string low_text = text.substr(equals + 1, comma - equals - 1);
    const std::string high_text = text.substr(comma + 1);
    limit.low = std::stod(low_text, &used_low);
    limit.high = std::stod(high_text, &used_high);
    // std::stod stops quietly at the first character it cannot use: "kd=1,2,3" leaves "2,3" as the
    // high text, of which one character of three is read. Comparing the lengths refuses such
    // leftovers.
    if (used_low != low_text.size() || used_high != high_text.size()) return std::nullopt;
  } catch (const std::exception&) {
    // std::stod throws when the text starts with no number and when the number overflows a double,
    // as 1e999 does.
    return std::nullopt;
  }
  // std::stod also reads "inf" and "nan" as numbers, and neither can bound a fit.
  if (!std::isfinite(limit.low) || !std::isfinite(limit.high)) return std::nullopt;
  return limit;
}

// A text that does not parse still takes its place in the result, with an empty name and the text
// as given. The refusal is thus left to the name lookup: the Woodhull table has no empty name, so
// the user sees the whole text quoted.
std::vector<LimitArgument> limits_from_texts(const std::vector<std::string>& texts) {
  std::vector<LimitArgument> limits;
  for (const std::string& text : texts) {
    limits.push_back(parse_limit(text).value_or(LimitArgument{{}, 0.0, 0.0, text}));
  }
  return limits;
}

std::optional<PairArgument> parse_pair_argument(const std::string& text, int default_list,
                                                std::string& error) {
  const auto at = text.rfind('@');
  if (at == std::string::npos) return PairArgument{text, default_list};
  const std::string list_text = text.substr(at + 1);
  int list = 0;
  const char* end = list_text.data() + list_text.size();
  const auto [stop, failure] = std::from_chars(list_text.data(), end, list);
  // std::from_chars fails on empty text, on text without leading digits and on overflow, but
  // accepts the 2 of "2x"; the test of stop against end catches that. A position of 0 means there
  // is no path before the '@'.
  if (failure != std::errc() || stop != end || list < 1 || list > kNumParamLists || at == 0) {
    error = "-d takes CURVE or CURVE@LIST with LIST a parameter list from 1 to " +
            std::to_string(kNumParamLists) + ": " + text;
    return std::nullopt;
  }
  return PairArgument{text.substr(0, at), list};
}
// ---- Barrier and PNP fits ----

namespace {

// apply_free_names takes one comma-separated text, so names given in several options are put back
// together here.
std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ",") + part;
  return text;
}

std::string variable_list(FitModel model) {
  std::string names;
  for (const FitVariable& v : fit_variables(model)) {
    names += (names.empty() ? "" : ", ") + std::string(v.name);
  }
  return names;
}

// Shared by the model fits and the Woodhull fit. The words come from the caller, so the message
// names the option in the form the user typed it, and the limit is quoted as given.
std::string limit_refusal(const ChoiceWords& words, const std::string& names,
                          const LimitArgument& limit) {
  return words.limit + " takes " + words.limit_form + " with " + words.limit_name + " one of " +
         names + ": " + limit.as_given;
}

// Each limit into the fit-limits table of the model; the refusal's text otherwise.
std::optional<std::string> apply_limits(ModelState& state, FitModel model,
                                        const std::vector<LimitArgument>& limits,
                                        const ChoiceWords& words) {
  // Limits are stored one at a time: a refusal at the third leaves the first two in the state, so
  // a refused state is not one to fit from. A name given twice keeps its last limits.
  for (const LimitArgument& limit : limits) {
    const auto index = fit_variable_index(model, limit.name);
    if (!index) return limit_refusal(words, variable_list(model), limit);
    if (auto refusal = check_limits(words.limit + " " + limit.name, limit.low, limit.high)) {
      return refusal;
    }
    // A fitted value must be one a run accepts and a parameter file can hold.
    if (auto refusal = limits_refusal(limit.name, limit.low, limit.high)) {
      return words.limit + " " + limit.as_given + ": " + *refusal;
    }
    LimitTable& table = model == FitModel::Pnp ? state.fitlimits_pnp : state.fitlimits_barrier;
    // The variable's index in the model's list is not its row in the limits table; limit_row
    // translates between them.
    const int row = fit_variables(model)[static_cast<std::size_t>(*index)].limit_row;
    table[static_cast<std::size_t>(row)] = {limit.low, limit.high};
  }
  return std::nullopt;
}

// The flags arrive with the state's own choice and are changed in place. Hold names are applied
// after free names, so they have the last word on a variable named in both.
std::optional<std::string> choose_free(const ModelFitChoices& c, FitModel model,
                                       std::vector<bool>& flags) {
  if (!c.free_names.empty()) {
    if (auto error = apply_free_names(model, joined(c.free_names), true, flags)) {
      return c.words.free + ": " + *error;
    }
  }
  if (!c.hold_names.empty()) {
    if (auto error = apply_free_names(model, joined(c.hold_names), false, flags)) {
      return c.words.hold + ": " + *error;
    }
  }
  // An empty flag vector also ends here, since none_of is true of an empty range.
  if (std::none_of(flags.begin(), flags.end(), [](bool is_free) { return is_free; })) {
    return "every variable is held: name the variables to fit with " + c.words.free;
  }
  return std::nullopt;
}

}  // namespace

// The steps build on each other: limits go into the state, the free flags are read from that
// state, and the request's names then change the flags. On a refusal the state and settings may
// already be partly changed.
std::optional<FitRefusal> choose_model_fit(ModelState& state, FitModel model,
                                           const ModelFitChoices& choices,
                                           ModelFitSettings& settings) {
  if (auto refusal = apply_limits(state, model, choices.limits, choices.words)) {
    return FitRefusal{*refusal};
  }
  settings.free = fit_free_flags(state, model);
  if (auto refusal = choose_free(choices, model, settings.free)) return FitRefusal{*refusal};
  if (choices.iterations && *choices.iterations < 1) {
    return FitRefusal{"--iterations takes a cap of at least 1 iteration per start"};
  }
  // The request's count of starts wins over the one kept in the state for this model. The seed
  // falls back to the constant 1, so two requests without a seed start from the same one.
  settings.starts = choices.starts.value_or(model == FitModel::Pnp ? state.pnp_fit_starts
                                                                   : state.barrier_fit_starts);
  settings.rng_seed = choices.rng_seed.value_or(1);
  if (choices.threads) {
    if (*choices.threads < 1) return FitRefusal{"threads takes a count of at least 1"};
    settings.threads = *choices.threads;
  }
  // Without a cap in the request, the value already in the settings stays; the same holds for the
  // thread count above.
  if (choices.iterations) settings.max_iterations = *choices.iterations;
  return std::nullopt;
}

// Returns the text for the first free variable without room, or nothing when all have some. Held
// variables are skipped, so their limits may coincide.
std::optional<std::string> free_without_room(const ModelState& state, FitModel model,
                                             const std::vector<bool>& free) {
  for (std::size_t i = 0; i < free.size(); ++i) {
    if (!free[i]) continue;
    const auto [low, high] = fit_variable_limits(state, model, static_cast<int>(i));
    // The comparison is strict: limits of 5 and 5 leave nothing to search. A NaN limit fails it as
    // well and is reported.
    if (low < high) continue;
    const std::string name(fit_variables(model)[i].name);
    return name + " cannot be fitted between its limits " + fmt::format("{} and {}", low, high) +
           ": give it room with --limit " + name +
           "=LOW,HIGH or in the parameter file's fit limits, or hold it with --hold " + name;
  }
  return std::nullopt;
}

// ---- Woodhull fit ----

namespace {

// Pointers to members, not to values, let one constant table serve whichever ModelState is passed
// in.
struct LimitPair {
  double ModelState::*low;
  double ModelState::*high;
  std::string_view field;  // the value rule of the fitted parameter; empty: none
};

// Built once, on the first call, and shared afterwards. An empty field, as for zdelta and scale,
// means that check_limits alone judges the pair.
const std::map<std::string, LimitPair>& woodhull_limit_pairs() {
  static const std::map<std::string, LimitPair> pairs = {
      {"kd", {&ModelState::woodhull_kdzero_min, &ModelState::woodhull_kdzero_max, "kdzero"}},
      {"kd2", {&ModelState::woodhull_kdzero2_min, &ModelState::woodhull_kdzero2_max, "kdzero2"}},
      {"zdelta", {&ModelState::woodhull_zdelta_min, &ModelState::woodhull_zdelta_max, {}}},
      {"z", {&ModelState::woodhull_z_min, &ModelState::woodhull_z_max, "woodhull_z"}},
      {"delta", {&ModelState::woodhull_delta_min, &ModelState::woodhull_delta_max,
                 "woodhull_delta"}},
      {"scale", {&ModelState::woodhull_scale_min, &ModelState::woodhull_scale_max, {}}},
  };
  return pairs;
}

// Every word other than the two tested gives EXTERNAL_BLOCK, so the caller must settle the
// spelling beforehand.
int block_code(const std::string& name) {
  if (name == "internal") return INTERNAL_BLOCK;
  if (name == "permeant") return PERMEANT_BLOCK;
  return EXTERNAL_BLOCK;
}

}  // namespace

// Writes straight into the state in the order temperature, limits, block. A refused limit returns
// before the block is set but after the temperature and earlier limits are. Limits for kd2, z and
// delta are taken whichever block is chosen, because names are checked against the whole table.
std::optional<std::string> apply_woodhull_choices(ModelState& state,
                                                  const WoodhullFitChoices& choices) {
  if (choices.temperature_K) state.temperature = *choices.temperature_K;
  for (const LimitArgument& limit : choices.limits) {
    const auto pair = woodhull_limit_pairs().find(limit.name);
    if (pair == woodhull_limit_pairs().end()) {
      return limit_refusal(choices.words, "kd, kd2, zdelta, z, delta, scale", limit);
    }
    const std::string where = choices.words.limit + " " + limit.name;
    if (auto refusal = check_limits(where, limit.low, limit.high)) return refusal;
    if (!pair->second.field.empty()) {
      if (auto refusal = limits_refusal(pair->second.field, limit.low, limit.high)) {
        return choices.words.limit + " " + limit.as_given + ": " + *refusal;
      }
    }
    state.*(pair->second.low) = limit.low;
    state.*(pair->second.high) = limit.high;
  }
  if (choices.block) state.woodhull_internal_external = block_code(*choices.block);
  return std::nullopt;
}

}  // namespace kv
