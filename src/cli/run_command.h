// `kestrevane-cli run MODEL`: runs one model as its run button does and reports the curve.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_session.h"
#include "cli/figure_option.h"
#include "state/model_state.h"
#include "state/run_control.h"

namespace kv::cli {

struct RunOptions {
  std::optional<std::string> param_file;
  std::vector<int> lists;  // lists that take part, overriding the use flags; empty: the file's
  std::optional<std::string> export_file;
  std::optional<std::string> plot_file;  // SVG figure of the main graph
  std::optional<double> temperature_K;   // main panel's temperature; default 296.0 K
  bool flux = false;
  bool profile = false;
  bool json = false;
};

// Runs a model on the loaded state (the lists of -l already marked for use), drawing its main
// graph on `figure`. Fills `report` with the fields particular to the model (the common ones —
// model, points, datatype, vrev_mV — are added by the run command) and returns the exit status.
// `vrev_mV` is set by the model into `vrev`. With --json console lines go to standard error.
// The run polls `control`, which a signal asks to stop.
using RunModel = std::function<int(ModelState& state, MainFigure& figure, const RunOptions& options,
                                   nlohmann::json& report, std::optional<double>& vrev,
                                   const RunControl& control)>;

// Refuses (message on standard error, false) a run whose values lie outside the ranges the
// desktop program accepts, with the desktop's message.
bool values_fit_for_run(const ModelState& state, ModelKind model, bool pnp_iv_mode = true);

// Makes a model available to `run`; call from a namespace-scope initialiser in the model's file.
bool register_run_model(std::string name, RunModel run);

}  // namespace kv::cli
