// The last fit of each model as the commands layer keeps it, with what it started from, so that
// a fit panel reopened later shows the result it belongs to or nothing: never a result beside
// values it did not start from.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "fit/simplex.h"
#include "model_fit/woodhull_fit.h"
#include "model_fit/fit_variables.h"
#include "model_fit/model_fit.h"
#include "state/run_control.h"
#include "ui_port/ui_port.h"

namespace kv {

struct KeptModelFit {
  FitModel model = FitModel::Barrier;
  ModelFitRun run;
  std::vector<double> start_values;  // every variable, table order
  std::vector<bool> free;
  std::vector<std::array<double, 2>> limits;
  std::vector<FitPair> pairs;
};

struct KeptWoodhullFit {
  WoodhullFitRun run;
  WoodhullFitValues seeds;
  std::string data_name;
  int points = 0;
  int block_side = 0;
};

struct KeptFits {
  std::optional<KeptModelFit> barrier, pnp;
  std::optional<KeptWoodhullFit> woodhull;
  FitModel model_fit_panel = FitModel::Barrier;  // the model the barrier and PNP panel serves
  bool is_model_fit_shown = false;               // the panel shows the kept fit of that model
  bool is_woodhull_fit_shown = false;
  // Lists whose measured curve the user left out of the barrier and PNP fits (element k: list k).
  std::array<bool, kNumParamLists + 1> is_list_left_out{};
  // The control of a fit running on the caller's thread, so that Stop reaches it.
  RunControl* running_fit = nullptr;

  std::optional<KeptModelFit>& of(FitModel model) { return model == FitModel::Pnp ? pnp : barrier; }
};

// The fits of the session the user interface belongs to.
KeptFits& kept_fits(Ui& ui);
// Forgets every kept fit: a new session starts.
void forget_kept_fits(Ui& ui);

// Whether two lists of values agree to 1e-12 of their magnitude.
bool same_values(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace kv
