// kestrevane.run: a model run in process, with the report of `kestrevane-cli run MODEL --json`.
#include <pybind11/stl.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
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

// Runs one model for Python and returns its report as Python objects. The arguments are checked
// and gathered into a RunChoices first, then applied to a model state, and the way the run ends
// decides between a return value and an exception. Flags must be real bools: 1, 0 or None raise
// WrongType instead of being judged by truthiness.
bool flag_argument(const pyb::handle value, const std::string& name) {
  if (!PyBool_Check(value.ptr())) {
    throw WrongType(name + " takes True or False, not " +
                    pyb::str(pyb::type::handle_of(value).attr("__name__")).cast<std::string>());
  }
  return value.cast<bool>();
}

pyb::object run(const pyb::object& model_arg, const pyb::object& params,
                const pyb::object& lists, const pyb::object& temperature,
                const pyb::object& flux, const pyb::object& profile) {
  const std::string model = text_argument(model_arg, "model");
  if (!is_run_model_name(model)) {
    throw Usage("the model to run is ghk, barrier, woodhull or pnp, not '" + model + "'");
  }
  RunChoices choices;
  choices.model = model;
  choices.flux = flag_argument(flux, "flux");
  choices.profile = flag_argument(profile, "profile");
  // The module returns the results as values: the PNP result files are not written.
  choices.write_result_files = false;
  choices.temperature_K = optional_number(temperature, "temperature");
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (choices.temperature_K && !(*choices.temperature_K > 0.0)) {
    throw Usage("temperature takes kelvins above 0");
  }
  if (!lists.is_none()) {
    // A path is refused even if it can be iterated, since its items would not be list numbers.
    if (!pyb::isinstance<pyb::iterable>(lists) || is_path(lists)) {
      throw WrongType("lists takes a sequence of list numbers");
    }
    for (const pyb::handle item : lists) {
      const long long k = whole_argument(item, "lists");
      // The range is checked before the cast to int. Order and duplicates are kept as given, and
      // None leaves the lists empty.
      if (k < 1 || k > kNumParamLists) throw Usage("lists takes list numbers from 1 to 9");
      choices.lists.push_back(static_cast<int>(k));
    }
  }
  std::shared_ptr<ModelState> state = state_of(params);
  // The choices are written into the state, which is why a Params passed in has to be copied
  // first.
  apply_run_choices(*state, choices);
  RunDisplay quiet;
  const ModelRunOutcome outcome = run_interruptible(
      [&](const RunControl& control) { return run_model(*state, choices, control, quiet); });
  switch (outcome.end) {
    case RunEnd::Done:
      return to_python(outcome.report);
    case RunEnd::Refused:
      throw Usage(outcome.error);
    case RunEnd::Failed:
    // Failed and Stopped share the code below the switch; the other two ends have already left the
    // function.
    case RunEnd::Stopped:
      break;
  }
  // Messages come first and the error follows on a new line. The newline is left out when there
  // are no messages, and the fallback sentence is used when both are empty.
  std::string text = messages_text(outcome.messages);
  if (!outcome.error.empty()) text += (text.empty() ? "" : "\n") + outcome.error;
  throw Failure(text.empty() ? "the " + model + " run gave no curve" : text);
}

}  // namespace

void bind_run(pyb::module_& m) {
  m.def("run", &run, pyb::arg("model"), pyb::arg("params"), pyb::arg("lists"),
        pyb::arg("temperature"), pyb::arg("flux"), pyb::arg("profile"));
}

}  // namespace kv::py
