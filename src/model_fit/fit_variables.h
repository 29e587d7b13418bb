// The variables of the barrier and PNP fits: their model state names, units, panel labels and
// rows of the fit-limits tables, and access to their values in the model state.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/model_state.h"

namespace kv {

enum class FitModel { Woodhull, Barrier, Pnp };

struct FitVariable {
  std::string_view name;   // the model state's name
  std::string_view unit;   // "kT", "fraction", "e", "Å"
  std::string_view label;  // shown beside its check box on the fit panel
  int limit_row = 0;       // row of fitlimits_barrier or fitlimits_pnp
};

// barrier_ga1..3, barrier_gb1..3, barrier_dd2..4: rows 1..9 of fitlimits_barrier.
std::span<const FitVariable> barrier_fit_variables();
// step_baseline, pore_radius, step_startx1, step_endx1, step_height1, step_startx2,
// step_endx2, step_height2: rows 1..8 of fitlimits_pnp.
std::span<const FitVariable> pnp_fit_variables();
std::span<const FitVariable> fit_variables(FitModel model);  // Barrier or Pnp

// Index of `name` among the model's variables; nothing when it is not one of them.
std::optional<int> fit_variable_index(FitModel model, std::string_view name);

// The value of variable i; pore_radius is that of parameter list `list`.
double fit_variable_value(const ModelState& state, FitModel model, int i, int list);
// Every variable's value, in table order.
std::vector<double> fit_variable_values(const ModelState& state, FitModel model, int list);
// Sets variable i; pore_radius is set in every list of `lists`.
void set_fit_variable(ModelState& state, FitModel model, int i, double value,
                      std::span<const int> lists);
// Low and high limit of variable i, from the fit-limits table.
std::array<double, 2> fit_variable_limits(const ModelState& state, FitModel model, int i);

// The free flags of the fit panel (FitChoices), in table order. Until the user chose the PNP
// fit's flags, a charge step that adds no charge (height 0, or its start beyond its end) is held.
std::vector<bool> fit_free_flags(const ModelState& state, FitModel model);

// Applies "--free NAMES" or "--hold NAMES" (comma-separated state names) to `free`: --free
// leaves exactly the named variables free, --hold holds the named ones. An unknown name is
// returned as the error text "unknown variable 'x' (the barrier fit's variables are ...)".
std::optional<std::string> apply_free_names(FitModel model, std::string_view names, bool free,
                                            std::vector<bool>& flags);

}  // namespace kv
