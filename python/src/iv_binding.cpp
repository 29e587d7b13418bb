// kestrevane.iv: the current-voltage curve of a recording, as `kestrevane-cli iv --json`.
#include <pybind11/stl.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bindings.h"
#include "errors.h"
#include "json_python.h"
#include "recording/recording.h"
#include "requests/iv_request.h"

namespace kv::py {
namespace {

namespace pyb = pybind11;

using Pair = std::optional<std::pair<double, double>>;

rec::SweepRange sweep_range(const pyb::object& sweeps) {
  if (pyb::isinstance<pyb::int_>(sweeps)) {
    const int sweep = sweeps.cast<int>();
    return {sweep, sweep};
  }
  const auto [first, last] = sweeps.cast<std::pair<int, int>>();
  return {first, last};
}

pyb::object iv(const std::string& path, const Pair& window, const Pair& baseline,
               const pyb::object& sweeps, bool ramp, const Pair& leak, int channel,
               const std::vector<std::string>& blocked, const std::vector<double>& conc,
               const std::string& blocker_side, double ljp_mV) {
  IvRequest request;
  request.recording = path;
  request.options.channel = channel;
  request.options.is_ramp = ramp;
  if (window) request.options.window = rec::TimeWindow{window->first, window->second};
  if (baseline) request.options.baseline = rec::TimeWindow{baseline->first, baseline->second};
  if (!sweeps.is_none()) request.options.sweeps = sweep_range(sweeps);
  if (leak) request.options.leak = rec::VoltageRange{leak->first, leak->second};
  if (!(std::abs(ljp_mV) <= rec::kMaxJunctionPotential_mV)) {
    throw pyb::value_error("ljp_mV takes the liquid-junction potential in mV, within +-100");
  }
  request.options.ljp_mV = ljp_mV;
  request.blocked = blocked;
  request.conc_M = conc;
  if (blocker_side != "internal" && blocker_side != "external") {
    throw pyb::value_error("blocker_side is internal or external, not '" + blocker_side + "'");
  }
  request.side =
      blocker_side == "internal" ? rec::BlockerSide::Internal : rec::BlockerSide::External;
  if (const auto problem = iv_request_problem(request)) throw pyb::value_error(*problem);
  std::optional<IvMade> made;
  std::string error;
  {
    pyb::gil_scoped_release release;
    try {
      made = make_iv(request);
    } catch (const rec::RecordingError& e) {
      error = e.what();
    }
  }
  if (!made) throw Failure(error);
  return to_python(iv_json(request, *made));
}

}  // namespace

void bind_iv(pyb::module_& m) {
  m.def("iv", &iv, pyb::arg("path"), pyb::kw_only(), pyb::arg("window") = pyb::none(),
        pyb::arg("baseline") = pyb::none(), pyb::arg("sweeps") = pyb::none(),
        pyb::arg("ramp") = false, pyb::arg("leak") = pyb::none(), pyb::arg("channel") = 0,
        pyb::arg("blocked") = std::vector<std::string>{}, pyb::arg("conc") = std::vector<double>{},
        pyb::arg("blocker_side") = "external", pyb::arg("ljp_mV") = 0.0,
        R"(The current-voltage curve of a voltage-clamp recording, as `kestrevane-cli iv --json`.

window, baseline: (t0_ms, t1_ms) from the sweep's first sample; sweeps: (first, last) numbered
from 1, or one sweep; ramp: the current along the ramp epoch; leak: (v0_mV, v1_mV) of the line
taken off; channel: the input channel of the current, from 0; blocked: recordings with blocker
(one gives a WOOD curve; with conc, one concentration (M) each, a MULTWOOD curve); ljp_mV: the
liquid-junction potential taken off the command, V_membrane = V_command - ljp_mV.)");
}

}  // namespace kv::py
