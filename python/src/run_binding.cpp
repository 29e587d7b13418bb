// kestrevane.run: a model run in process, with the report of `kestrevane-cli run MODEL --json`.
#include <pybind11/stl.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bindings.h"
#include "errors.h"
#include "interruptible.h"
#include "json_python.h"
#include "messages_text.h"
#include "params.h"
#include "requests/run_request.h"

namespace kv::py {
namespace {

namespace pyb = pybind11;

pyb::object run(const std::string& model, const pyb::object& params,
                const std::optional<std::vector<int>>& lists, std::optional<double> temperature,
                bool flux, bool profile) {
  if (!is_run_model_name(model)) {
    throw pyb::value_error("the model to run is ghk, barrier, woodhull or pnp, not '" + model +
                           "'");
  }
  RunChoices choices;
  choices.model = model;
  choices.flux = flux;
  choices.profile = profile;
  // The module returns the results as values: the PNP result files are not written.
  choices.write_result_files = false;
  if (temperature) {
    if (!(*temperature > 0.0)) throw pyb::value_error("temperature takes kelvins above 0");
    choices.temperature_K = temperature;
  }
  if (lists) {
    for (int k : *lists) {
      if (k < 1 || k > kNumParamLists) {
        throw pyb::value_error("lists takes list numbers from 1 to 9");
      }
    }
    choices.lists = *lists;
  }
  std::shared_ptr<ModelState> state = state_of(params);
  apply_run_choices(*state, choices);
  RunDisplay quiet;
  const ModelRunOutcome outcome = run_interruptible(
      [&](const RunControl& control) { return run_model(*state, choices, control, quiet); });
  switch (outcome.end) {
    case RunEnd::Done:
      return to_python(outcome.report);
    case RunEnd::Refused:
      throw pyb::value_error(outcome.error);
    case RunEnd::Failed:
    case RunEnd::Stopped:
      break;
  }
  std::string text = messages_text(outcome.messages);
  if (!outcome.error.empty()) text += (text.empty() ? "" : "\n") + outcome.error;
  throw Failure(text.empty() ? "the " + model + " run gave no curve" : text);
}

}  // namespace

void bind_run(pyb::module_& m) {
  m.def("run", &run, pyb::arg("model"), pyb::arg("params"), pyb::arg("lists") = pyb::none(),
        pyb::arg("temperature") = pyb::none(), pyb::kw_only(), pyb::arg("flux") = false,
        pyb::arg("profile") = false,
        R"(Runs a model as `kestrevane-cli run MODEL --json` does and returns its report.

model: "ghk", "barrier", "woodhull" or "pnp". params: Params or the path of a parameter file.
lists: the parameter lists that take part instead of the file's (barrier, pnp). temperature: K
(default: the file's, 296.0). flux: flux-voltage curves instead of the current (ghk, barrier,
pnp). profile: the PNP profiles along the pore instead of the ramp. Curves are NumPy arrays;
the PNP result files of the command line are not written. The run releases the interpreter
and stops on Ctrl+C.)");
}

}  // namespace kv::py
