// The barrier and PNP fit variables and their places in the model state.
#include "model_fit/fit_variables.h"

#include <array>

namespace kv {
namespace {

// The row order is a shared index: a variable's place here is also its place in kBarrierMembers,
// in the free flags and in the vector from fit_variable_values, so a row moved here must move
// there too. The last field is the row of the limits table, one more than the index: barrier_gb1
// has index 3 and row 4.
constexpr std::array<FitVariable, 9> kBarrierVariables{{
    {"barrier_ga1", "kT", "Ion 1 outer barrier", 1},
    {"barrier_ga2", "kT", "Ion 1 well", 2},
    {"barrier_ga3", "kT", "Ion 1 inner barrier", 3},
    {"barrier_gb1", "kT", "Ion 2 outer barrier", 4},
    {"barrier_gb2", "kT", "Ion 2 well", 5},
    {"barrier_gb3", "kT", "Ion 2 inner barrier", 6},
    {"barrier_dd2", "fraction", "Outer barrier position", 7},
    {"barrier_dd3", "fraction", "Well position", 8},
    {"barrier_dd4", "fraction", "Inner barrier position", 9},
}};

// kPnpMembers, kPoreRadiusIndex and the PnpVariable enumeration of the PNP model all follow this
// order. The unit matters as well: is_position in the PNP fit tells the step edges from the other
// variables by "fraction".
constexpr std::array<FitVariable, 8> kPnpVariables{{
    {"step_baseline", "e", "Baseline charge", 1},
    {"pore_radius", "Å", "Pore radius", 2},
    {"step_startx1", "fraction", "Step 1 start", 3},
    {"step_endx1", "fraction", "Step 1 end", 4},
    {"step_height1", "e", "Step 1 height", 5},
    {"step_startx2", "fraction", "Step 2 start", 6},
    {"step_endx2", "fraction", "Step 2 end", 7},
    {"step_height2", "e", "Step 2 height", 8},
}};

// The state member of each variable but pore_radius, which belongs to a parameter list.
using Member = double ModelState::*;
constexpr std::array<Member, 9> kBarrierMembers{
    &ModelState::barrier_ga1, &ModelState::barrier_ga2, &ModelState::barrier_ga3,
    &ModelState::barrier_gb1, &ModelState::barrier_gb2, &ModelState::barrier_gb3,
    &ModelState::barrier_dd2, &ModelState::barrier_dd3, &ModelState::barrier_dd4};
// The null entry keeps the place of pore_radius so that later indices still line up with
// kPnpVariables. It must not be dereferenced, which is why the accessors below test for
// kPoreRadiusIndex first.
constexpr std::array<Member, 8> kPnpMembers{&ModelState::step_baseline, nullptr,
                                            &ModelState::step_startx1,  &ModelState::step_endx1,
                                            &ModelState::step_height1,  &ModelState::step_startx2,
                                            &ModelState::step_endx2,    &ModelState::step_height2};
constexpr int kPoreRadiusIndex = 1;

std::size_t idx(int i) { return static_cast<std::size_t>(i); }

}  // namespace

std::span<const FitVariable> barrier_fit_variables() { return kBarrierVariables; }
std::span<const FitVariable> pnp_fit_variables() { return kPnpVariables; }

// Every model other than Pnp gets the barrier table, so the result has meaning only for the two
// models that have one.
std::span<const FitVariable> fit_variables(FitModel model) {
  return model == FitModel::Pnp ? pnp_fit_variables() : barrier_fit_variables();
}

// The match is exact, with no trimming and no change of case; the index found fits every array
// kept in table order.
std::optional<int> fit_variable_index(FitModel model, std::string_view name) {
  const auto variables = fit_variables(model);
  for (std::size_t i = 0; i < variables.size(); ++i) {
    if (variables[i].name == name) return static_cast<int>(i);
  }
  return std::nullopt;
}

// The index is not checked against the table, so i must come from it. The list counts only for
// pore_radius; all other variables are single members of the state.
double fit_variable_value(const ModelState& state, FitModel model, int i, int list) {
  if (model == FitModel::Pnp) {
    if (i == kPoreRadiusIndex) return state.list(list).pore_radius;
    return state.*kPnpMembers[idx(i)];
  }
  return state.*kBarrierMembers[idx(i)];
}

std::vector<double> fit_variable_values(const ModelState& state, FitModel model, int list) {
  std::vector<double> values;
  for (std::size_t i = 0; i < fit_variables(model).size(); ++i) {
    values.push_back(fit_variable_value(state, model, static_cast<int>(i), list));
  }
  return values;
}

void set_fit_variable(ModelState& state, FitModel model, int i, double value,
                      std::span<const int> lists) {
  if (model == FitModel::Pnp) {
    if (i == kPoreRadiusIndex) {
      // A fitted radius belongs to one pore, so it goes to each list given; with no lists the
      // state is left unchanged.
      for (int list : lists) state.list(list).pore_radius = value;
    } else {
      state.*kPnpMembers[idx(i)] = value;
    }
    return;
  }
  state.*kBarrierMembers[idx(i)] = value;
}

std::array<double, 2> fit_variable_limits(const ModelState& state, FitModel model, int i) {
  const int row = fit_variables(model)[idx(i)].limit_row;
  const LimitTable& table = model == FitModel::Pnp ? state.fitlimits_pnp : state.fitlimits_barrier;
  return table[idx(row)];
}

namespace {

// A charge step that adds no charge to the wall: its edges and height are then undetermined by
// any curve, so that the fit holds them until the user frees them.
struct StepVariables {
  const char *start, *end, *height;
};
constexpr StepVariables kSteps[] = {{"step_startx1", "step_endx1", "step_height1"},
                                    {"step_startx2", "step_endx2", "step_height2"}};

}  // namespace

// The user's own choice wins as it stands. Only while the PNP flags are not chosen are the
// variables of idle steps taken out of the fit.
std::vector<bool> fit_free_flags(const ModelState& state, FitModel model) {
  if (model == FitModel::Pnp) {
    std::vector<bool> flags(state.pnp_fit_free.begin(), state.pnp_fit_free.end());
    if (state.is_pnp_fit_free_chosen) return flags;
    for (const StepVariables& step : kSteps) {
      // The names in kSteps are rows of kPnpVariables, so the lookup has a value to dereference;
      // renaming a row there without kSteps would break this.
      const int start = *fit_variable_index(model, step.start);
      const int end = *fit_variable_index(model, step.end);
      const int height = *fit_variable_index(model, step.height);
      // List 1 is passed only to fill the argument, as none of these three variables depends on a
      // list. A step from 0.6 to 0.4 counts as unused at any height, while one from 0.5 to 0.5
      // with a height other than 0 stays free.
      const bool is_unused =
          fit_variable_value(state, model, height, 1) == 0.0 ||
          fit_variable_value(state, model, start, 1) > fit_variable_value(state, model, end, 1);
      if (is_unused) flags[idx(start)] = flags[idx(end)] = flags[idx(height)] = false;
    }
    return flags;
  }
  return std::vector<bool>(state.barrier_fit_free.begin(), state.barrier_fit_free.end());
}

// Names are collected first and the flags changed only after the last one is known to be valid, so
// an unknown name leaves the existing flags as they were, apart from the resize.
std::optional<std::string> apply_free_names(FitModel model, std::string_view names, bool free,
                                            std::vector<bool>& flags) {
  const auto variables = fit_variables(model);
  // Flags missing from a shorter vector start as free, which matters for holding: only the named
  // ones are then cleared.
  flags.resize(variables.size(), true);
  std::vector<bool> named(variables.size(), false);
  std::size_t begin = 0;
  // The test is <= so that the text after a last comma is still looked at. For
  // "barrier_ga1,barrier_gb1" the names start at 0 and 12; the second ends at 23, begin becomes 24
  // and the loop stops.
  while (begin <= names.size()) {
    std::size_t end = names.find(',', begin);
    if (end == std::string_view::npos) end = names.size();
    const std::string_view name = names.substr(begin, end - begin);
    // Empty names, as from a doubled or trailing comma, are skipped rather than refused.
    if (!name.empty()) {
      const auto index = fit_variable_index(model, name);
      if (!index) {
        std::string known;
        for (const auto& v : variables) {
          if (!known.empty()) known += ", ";
          known += v.name;
        }
        return "unknown variable '" + std::string(name) + "' (the " +
               (model == FitModel::Pnp ? "PNP" : "barrier") + " fit's variables are " + known + ")";
      }
      named[idx(*index)] = true;
    }
    begin = end + 1;
  }
  for (std::size_t i = 0; i < variables.size(); ++i) {
    if (free) {
      // Freeing replaces every flag, so an empty list of names holds all variables; holding keeps
      // what was held before.
      flags[i] = named[i];
    } else if (named[i]) {
      flags[i] = false;
    }
  }
  return std::nullopt;
}

}  // namespace kv
