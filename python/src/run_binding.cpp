// kestrevane.run: a model run in process, with the report of `kestrevane-cli run MODEL --json`.
#include <pybind11/stl.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bindings.h"
#include "errors.h"
#include "json_python.h"
#include "messages_text.h"
#include "models/ghk.h"
#include "models/reversal.h"
#include "params.h"

namespace kv::py {
namespace {

namespace pyb = pybind11;

std::vector<double> column(const SimArray& values, int n) {
  return {values.begin(), values.begin() + n};
}

// The GHK model over list 1's ramp: the report's model, points, datatype, reversal potential
// and curve.
nlohmann::json run_ghk(ModelState& state) {
  ghk::Run run;
  {
    pyb::gil_scoped_release release;
    run = ghk::run(state);
  }
  if (!run.curve) throw Failure(messages_text(run.messages));
  ghk::store_curve(state, *run.curve);
  const int n = state.num_simulated_pts;
  const std::optional<double> vrev =
      zero_crossing(state.x.data(), state.current.data(), state.GHK_num_iv_pts);
  nlohmann::json report;
  report["model"] = "ghk";
  report["points"] = n;
  report["datatype"] = state.DATATYPE;
  report["vrev_mV"] = vrev ? nlohmann::json(*vrev) : nlohmann::json(nullptr);
  report["curve"] = {{"x_mV", column(state.x, n)}, {"current_pA", column(state.current, n)}};
  return report;
}

pyb::object run(const std::string& model, const pyb::object& params,
                const std::optional<std::vector<int>>& lists, std::optional<double> temperature) {
  std::shared_ptr<ModelState> state =
      pyb::isinstance<pyb::str>(params)
          ? load_state(params.cast<std::string>())
          : std::make_shared<ModelState>(*params.cast<const Params&>().state);
  if (temperature) {
    if (!(*temperature > 0.0)) throw pyb::value_error("temperature takes kelvins above 0");
    state->temperature = *temperature;
  }
  // The lists given take part instead of those of the parameter file.
  if (lists) {
    for (int k : *lists) {
      if (k < 1 || k > kNumParamLists) throw pyb::value_error("lists are 1 to 9");
    }
    state->use_paramlist.fill(0);
    for (int k : *lists) state->use_paramlist[static_cast<std::size_t>(k)] = 1;
  }
  if (model == "ghk") return to_python(run_ghk(*state));
  if (model == "barrier" || model == "woodhull" || model == "pnp") {
    throw Failure("the " + model +
                  " model is not run in process by this build: use kestrevane-cli run " + model);
  }
  throw pyb::value_error("the model to run is ghk, barrier, woodhull or pnp, not '" + model + "'");
}

}  // namespace

void bind_run(pyb::module_& m) {
  m.def("run", &run, pyb::arg("model"), pyb::arg("params"), pyb::arg("lists") = pyb::none(),
        pyb::arg("temperature") = pyb::none(),
        R"(Runs a model as `kestrevane-cli run MODEL --json` does and returns its report.

params: Params or the path of a parameter file; lists: the parameter lists that take part
instead of the file's; temperature: K (default 296.0).)");
}

}  // namespace kv::py
