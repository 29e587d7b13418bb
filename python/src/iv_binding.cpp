// kestrevane._core.iv: the current-voltage curve of a recording, as `kestrevane-cli iv` makes it.
// The curve comes back as columns of NumPy arrays, converted once from the measured columns;
// the command line's JSON report is made only when it is asked for.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "arguments.h"
#include "bindings.h"
#include "errors.h"
#include "json_python.h"
#include "recording/recording.h"
#include "requests/iv_request.h"

namespace kv::py {
namespace {

namespace pyb = pybind11;

// The request is kept beside its result because iv_json needs both, so a report can still be made
// later from the handle alone.
struct IvHandle {
  IvRequest request;
  std::shared_ptr<IvMade> made;
};

// Copies the values into a new NumPy array, converting each to double, so the array no longer
// depends on the vector. An empty vector gives an array of length 0.
template <class T>
pyb::array_t<double> double_array(const std::vector<T>& values) {
  pyb::array_t<double> array(static_cast<pyb::ssize_t>(values.size()));
  double* out = array.mutable_data();
  for (std::size_t i = 0; i < values.size(); ++i) out[i] = static_cast<double>(values[i]);
  return array;
}

// The spread of the sweeps averaged into each point; NaN for a point of one sweep.
pyb::array_t<double> sd_array(const std::vector<double>& sd, const std::vector<int>& sweeps) {
  // Both vectors must hold one entry per point: the loop runs over sd and reads sweeps at the same
  // index without a check.
  pyb::array_t<double> array(static_cast<pyb::ssize_t>(sd.size()));
  double* out = array.mutable_data();
  for (std::size_t i = 0; i < sd.size(); ++i) {
    // A single sweep has no spread, so a count of 1 gives NaN, while an sd of 0.4 over 3 sweeps
    // stays 0.4.
    out[i] = sweeps[i] > 1 ? sd[i] : std::numeric_limits<double>::quiet_NaN();
  }
  return array;
}

// Optional columns that are empty are left out of the dict instead of being returned with length
// 0, so a caller tests for the key.
pyb::dict columns(const IvHandle& h) {
  const rec::MeasuredColumns& c = h.made->columns;
  pyb::dict out;
  out["voltage_mV"] = double_array(c.voltage_mV);
  out["current_pA"] = double_array(c.current_pA);
  if (!c.blocked_current_pA.empty()) out["blocked_current_pA"] = double_array(c.blocked_current_pA);
  // The internal column alone decides whether the pair of concentrations is given.
  if (!c.conc_internal_M.empty()) {
    out["conc_internal_M"] = double_array(c.conc_internal_M);
    out["conc_external_M"] = double_array(c.conc_external_M);
  }
  if (c.has_sd()) {
    out["current_sd_pA"] = sd_array(c.current_sd_pA, c.sweeps_averaged);
    // Built from a count and a pointer without a base object, the array copies the numbers and can
    // outlive the handle.
    out["sweeps_averaged"] = pyb::array_t<int>(static_cast<pyb::ssize_t>(c.sweeps_averaged.size()),
                                               c.sweeps_averaged.data());
    if (!c.blocked_current_sd_pA.empty()) {
      out["blocked_current_sd_pA"] = sd_array(c.blocked_current_sd_pA, c.blocked_sweeps_averaged);
      out["blocked_sweeps_averaged"] =
          pyb::array_t<int>(static_cast<pyb::ssize_t>(c.blocked_sweeps_averaged.size()),
                            c.blocked_sweeps_averaged.data());
    }
  }
  return out;
}

// The report without its points: the columns carry them.
pyb::object header(IvHandle& h) {
  // The measured columns are swapped for empty ones of the same type while iv_json runs, so no
  // JSON is built for points that would be dropped anyway. The handle is changed for that time,
  // which is why it is not const here.
  rec::MeasuredColumns points;
  points.type = h.made->columns.type;
  std::swap(points, h.made->columns);
  nlohmann::json report;
  try {
    report = iv_json(h.request, *h.made);
  } catch (...) {
    // Without this swap a failing iv_json would leave the handle with empty columns for every
    // later call.
    std::swap(points, h.made->columns);
    throw;
  }
  std::swap(points, h.made->columns);
  report.erase("points");
  return to_python(report);
}

// None gives no window. A two-character str is also a sequence of length 2, so the length test
// alone would not tell a pair from text.
std::optional<rec::TimeWindow> window_argument(const pyb::handle value, const std::string& name) {
  if (value.is_none()) return std::nullopt;
  if (!pyb::isinstance<pyb::sequence>(value) || is_path(value) || pyb::len(value) != 2) {
    throw WrongType(name + " takes a pair (start_ms, end_ms)");
  }
  const auto pair = value.cast<pyb::sequence>();
  return rec::TimeWindow{number_argument(pair[0], name), number_argument(pair[1], name)};
}

// Sweeps counted from 0: one sweep, a range of step 1, or (first, last) with both included.
std::optional<rec::SweepRange> sweeps_argument(const pyb::handle value) {
  if (value.is_none()) return std::nullopt;
  const char* form = "sweeps takes a sweep index, a range of indices or (first, last), from 0";
  if (PyIndex_Check(value.ptr())) {
    const long long k = whole_argument(value, "sweeps");
    if (k < 0 || k >= INT32_MAX) throw Usage(form);
    // The request counts sweeps from 1, so index 0 becomes {1, 1}. Keeping k below INT32_MAX
    // leaves room for the added 1.
    return rec::SweepRange{static_cast<int>(k) + 1, static_cast<int>(k) + 1};
  }
  long long first = 0, last = 0;
  if (PyRange_Check(value.ptr())) {
    if (value.attr("step").cast<long long>() != 1 || pyb::len(value) == 0) {
      throw Usage("sweeps takes a range of step 1 holding at least one sweep");
    }
    // A Python range excludes its stop: range(2, 5) gives first 2 and last 4, which becomes
    // SweepRange{3, 5} below, the same as the pair (2, 4).
    first = value.attr("start").cast<long long>();
    last = value.attr("stop").cast<long long>() - 1;
  } else if (pyb::isinstance<pyb::sequence>(value) && !is_path(value) && pyb::len(value) == 2) {
    const auto pair = value.cast<pyb::sequence>();
    first = whole_argument(pair[0], "sweeps");
    last = whole_argument(pair[1], "sweeps");
  } else {
    throw WrongType(form);
  }
  // One check serves both forms, so range(-1, 3) is refused here just as the pair (-1, 2) is.
  if (first < 0 || last < 0 || first >= INT32_MAX || last >= INT32_MAX) throw Usage(form);
  return rec::SweepRange{static_cast<int>(first) + 1, static_cast<int>(last) + 1};
}

// Turns the Python arguments into a plain request one by one, then checks them in combination with
// iv_request_problem, then checks the files, and only then computes. A bad argument is therefore
// reported before a recording is analysed.
IvHandle iv(const pyb::object& path, const pyb::object& window, const pyb::object& baseline,
            const pyb::object& sweeps, const pyb::object& ramp, const pyb::object& leak,
            const pyb::object& channel, const pyb::object& blocked, const pyb::object& conc,
            const pyb::object& blocker_side, const pyb::object& ljp_mV) {
  IvHandle h;
  IvRequest& request = h.request;
  request.recording = path_argument(path, "path");
  // Unlike the sweeps, the channel keeps its count from 0 in the request.
  const long long channel_number = whole_argument(channel, "channel");
  if (channel_number < 0 || channel_number >= INT32_MAX) {
    throw Usage("channel takes a channel index from 0");
  }
  request.options.channel = static_cast<int>(channel_number);
  if (!PyBool_Check(ramp.ptr())) throw WrongType("ramp takes True or False");
  request.options.is_ramp = ramp.cast<bool>();
  request.options.window = window_argument(window, "window");
  request.options.baseline = window_argument(baseline, "baseline");
  request.options.sweeps = sweeps_argument(sweeps);
  // The leak range is parsed as a window too; its two numbers are voltages here and move unchanged
  // from start and end.
  if (const auto range = window_argument(leak, "leak")) {
    request.options.leak = rec::VoltageRange{range->start_ms, range->end_ms};
  }
  request.options.ljp_mV = number_argument(ljp_mV, "ljp_mV");
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // too.
  if (!(std::abs(request.options.ljp_mV) <= rec::kMaxJunctionPotential_mV)) {
    throw Usage("ljp_mV takes the liquid-junction potential in mV, within +-100");
  }
  if (!blocked.is_none()) {
    // Iterating over a str yields its characters, so a single path would otherwise be taken as a
    // list of one-letter paths.
    if (is_path(blocked)) throw WrongType("blocked takes a list of paths");
    for (const pyb::handle item : blocked) request.blocked.push_back(path_argument(item, "blocked"));
  }
  if (!conc.is_none()) {
    const std::vector<double> values = number_column(conc, "conc");
    request.conc_M = values;
  }
  const std::string side = text_argument(blocker_side, "blocker_side");
  if (side != "internal" && side != "external") {
    throw Usage("blocker_side is internal or external, not '" + side + "'");
  }
  request.side = side == "internal" ? rec::BlockerSide::Internal : rec::BlockerSide::External;
  if (auto problem = iv_request_problem(request)) {
    // The command line's option names as the arguments of this function.
    for (const std::string option : {"--conc", "--blocked"}) {
      // Erasing two characters turns "--conc" into "conc", which the next search no longer finds,
      // so the loop ends once each occurrence is changed.
      for (auto at = problem->find(option); at != std::string::npos; at = problem->find(option)) {
        problem->erase(at, 2);
      }
    }
    throw Usage(*problem);
  }
  require_readable(request.recording);
  for (const std::string& other : request.blocked) require_readable(other);
  std::string error;
  {
    // No Python object is touched in this scope, as the request holds converted values only. The
    // error text is carried out and raised after the lock is held again.
    pyb::gil_scoped_release release;
    try {
      h.made = std::make_shared<IvMade>(make_iv(request));
    } catch (const rec::RecordingError& e) {
      error = e.what();
    }
  }
  // The test is on the result and not on the text, so a RecordingError with an empty message is
  // still raised.
  if (!h.made) throw Failure(error);
  return h;
}

}  // namespace

// No argument has a default here, so a call must supply all eleven. The report is built anew from
// the handle on each call.
void bind_iv(pyb::module_& m) {
  pyb::class_<IvHandle>(m, "_IvMade")
      .def("columns", &columns)
      .def("header", &header)
      .def("report", [](const IvHandle& h) { return to_python(iv_json(h.request, *h.made)); });
  m.def("iv", &iv, pyb::arg("path"), pyb::arg("window"), pyb::arg("baseline"),
        pyb::arg("sweeps"), pyb::arg("ramp"), pyb::arg("leak"), pyb::arg("channel"),
        pyb::arg("blocked"), pyb::arg("conc"), pyb::arg("blocker_side"), pyb::arg("ljp_mV"));
}

}  // namespace kv::py
