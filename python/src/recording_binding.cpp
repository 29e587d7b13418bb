// kestrevane.read_recording: the channels, sweeps and command waveform of an ABF or ATF file.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "arguments.h"
#include "bindings.h"
#include "errors.h"
#include "recording/command_waveform.h"
#include "recording/recording.h"
#include "recording/recording_file.h"

namespace kv::py {
namespace {

namespace pyb = pybind11;

// Turns a recording file into a Python object whose arrays are built on request. The file is
// parsed once into a constant recording, which the Python object holds through a shared pointer.
// Properties and methods copy from it into new NumPy arrays or Python values, so changing a
// returned array leaves the recording as it was. Sweep and channel numbers from Python are
// range-checked before they select a trace, and a bad one raises IndexError.
struct RecordingHandle {
  std::shared_ptr<const rec::Recording> recording;
};

// Sets the Python error first and then throws error_already_set, which makes pybind11 pass on
// exactly this IndexError. The range in the message is inclusive: with a count of 3 it reads "0 to
// 2".
[[noreturn]] void index_error(const rec::Recording& r, const std::string& what, int count) {
  const pyb::str message = pyb::str("{} has {} 0 to {}").format(path_text(r.path), what, count - 1);
  PyErr_SetObject(PyExc_IndexError, message.ptr());
  throw pyb::error_already_set();
}

void check_channel(const rec::Recording& r, int channel) {
  if (channel < 0 || channel >= static_cast<int>(r.channels.size())) {
    index_error(r, "channels", static_cast<int>(r.channels.size()));
  }
}

// A sweep index from 0; negative indices count from the end, as in a list.
int sweep_index(const rec::Recording& r, const pyb::handle sweep) {
  // The index stays a long long until it has passed the range check, so the narrowing at the
  // return cannot change its value. With 5 sweeps, -1 becomes 4 and -5 becomes 0, while -6 becomes
  // -1 and is refused.
  long long k = whole_argument(sweep, "sweep");
  if (k < 0) k += r.sweep_count;
  // This IndexError also ends a Python for loop over the recording: the class defines __getitem__
  // but no __iter__, so Python counts up from 0 until the error comes.
  if (k < 0 || k >= r.sweep_count) index_error(r, "sweeps", r.sweep_count);
  return static_cast<int>(k);
}

// Unlike a sweep index, a negative channel does not count from the end; it is refused.
int channel_index(const rec::Recording& r, const pyb::handle channel) {
  const long long k = whole_argument(channel, "channel");
  // Values that do not fit an int are replaced by -1 before the cast, and check_channel refuses
  // that. A plain cast could wrap 4294967296 to 0 and accept it as the first channel.
  check_channel(r, k < 0 || k > INT32_MAX ? -1 : static_cast<int>(k));
  return static_cast<int>(k);
}

// One channel over the whole recording, as an array of sweeps x samples.
pyb::array_t<float> sweeps(const RecordingHandle& h, const pyb::handle channel_arg) {
  const rec::Recording& r = *h.recording;
  const int channel = channel_index(r, channel_arg);
  // The new array's cells are not initialised, so the loops below have to write each one, padding
  // included.
  pyb::array_t<float> out(
      {static_cast<pyb::ssize_t>(r.sweep_count), static_cast<pyb::ssize_t>(r.samples_per_sweep)});
  // Unchecked access skips NumPy's bounds checks. The copy loop therefore relies on no trace being
  // longer than samples_per_sweep.
  auto cells = out.mutable_unchecked<2>();
  for (int k = 0; k < r.sweep_count; ++k) {
    const auto trace = r.trace(k, channel);
    // Copies the samples that exist, and the second loop carries on from there: a trace of 800
    // samples in a row of 1000 fills cells 0 to 799 and leaves 800 to 999 to the padding.
    for (std::size_t i = 0; i < trace.size(); ++i)
      cells(k, static_cast<pyb::ssize_t>(i)) = trace[i];
    // Events shorter than the longest end in NaN.
    for (std::size_t i = trace.size(); i < r.samples_per_sweep; ++i)
      cells(k, static_cast<pyb::ssize_t>(i)) = std::numeric_limits<float>::quiet_NaN();
  }
  return out;
}

// Returns null when active_command is negative or past the end of the commands, which callers turn
// into None. The pointer refers into the recording and is valid only as long as the recording
// lives.
const rec::CommandWaveform* active_command(const rec::Recording& r) {
  if (r.active_command < 0 || r.active_command >= static_cast<int>(r.commands.size())) {
    return nullptr;
  }
  return &r.commands[static_cast<std::size_t>(r.active_command)];
}

// Every channel of one sweep, channels x samples; an event shorter than the longest ends in NaN.
pyb::array_t<float> sweep(const RecordingHandle& h, const pyb::handle sweep_arg) {
  const rec::Recording& r = *h.recording;
  const int k = sweep_index(r, sweep_arg);
  pyb::array_t<float> out({static_cast<pyb::ssize_t>(r.channels.size()),
                           static_cast<pyb::ssize_t>(r.samples_per_sweep)});
  auto cells = out.mutable_unchecked<2>();
  for (std::size_t c = 0; c < r.channels.size(); ++c) {
    const auto trace = r.trace(k, static_cast<int>(c));
    const auto row = static_cast<pyb::ssize_t>(c);
    // Runs over the full row width rather than the trace length, so one pass both copies and pads.
    for (std::size_t i = 0; i < r.samples_per_sweep; ++i) {
      cells(row, static_cast<pyb::ssize_t>(i)) =
          i < trace.size() ? trace[i] : std::numeric_limits<float>::quiet_NaN();
    }
  }
  return out;
}

// Times count from the start of a sweep, so one axis serves them all. The array is built anew at
// each access to the property.
pyb::array_t<double> time_ms(const RecordingHandle& h) {
  const rec::Recording& r = *h.recording;
  pyb::array_t<double> out(static_cast<pyb::ssize_t>(r.samples_per_sweep));
  double* t = out.mutable_data();
  for (std::size_t i = 0; i < r.samples_per_sweep; ++i) {
    // Multiplying the index, rather than adding up the interval, keeps rounding errors from
    // accumulating. At an interval of 0.1 ms, sample 5 lies at 0.5 ms.
    t[i] = static_cast<double>(i) * r.sample_interval_ms;
  }
  return out;
}

pyb::object command(const RecordingHandle& h, const pyb::handle sweep_arg) {
  const rec::Recording& r = *h.recording;
  // The sweep is checked before the waveform is looked up, so a bad index raises IndexError even
  // for a recording that has no active command.
  const int k = sweep_index(r, sweep_arg);
  const rec::CommandWaveform* waveform = active_command(r);
  if (!waveform) return pyb::none();
  const std::vector<float> trace = rec::command_trace(r, *waveform, k);
  // The length comes from the computed trace, not from samples_per_sweep, and no NaN padding is
  // added here.
  pyb::array_t<float> out(static_cast<pyb::ssize_t>(trace.size()));
  std::copy(trace.begin(), trace.end(), out.mutable_data());
  return out;
}

RecordingHandle read(const pyb::handle path_arg) {
  const std::string path = path_argument(path_arg, "path");
  require_readable(path);
  std::shared_ptr<const rec::Recording> recording;
  std::string error;
  {
    // Other Python threads can run while the file is parsed. Nothing in this block may touch a
    // Python object, which is why the path is already a std::string and an error leaves the block
    // as text.
    pyb::gil_scoped_release release;
    try {
      recording = std::make_shared<const rec::Recording>(rec::read_recording(path));
    } catch (const rec::RecordingError& e) {
      error = e.what();
    }
  }
  // The pointer is still null only if a RecordingError was caught. Other exceptions pass straight
  // through, and the scope takes the lock back as they unwind.
  if (!recording) throw Failure(error);
  return {recording};
}

}  // namespace

void bind_recording(pyb::module_& m) {
  // No constructor is registered, so Python code gets a Recording from read_recording and not by
  // calling the class.
  pyb::class_<RecordingHandle>(m, "Recording")
      .def_property_readonly("path",
                             [](const RecordingHandle& h) { return path_text(h.recording->path); })
      .def_property_readonly("format", [](const RecordingHandle& h) { return h.recording->format; })
      .def_property_readonly("protocol",
                             [](const RecordingHandle& h) { return decoded(h.recording->protocol); })
      .def_property_readonly(
          "sample_interval_ms",
          [](const RecordingHandle& h) { return h.recording->sample_interval_ms; })
      .def_property_readonly("sweep_count",
                             [](const RecordingHandle& h) { return h.recording->sweep_count; })
      .def_property_readonly(
          "samples_per_sweep",
          [](const RecordingHandle& h) { return h.recording->samples_per_sweep; })
      .def_property_readonly("time_ms", &time_ms)
      .def_property_readonly("channels",
                             [](const RecordingHandle& h) {
                               // The list and its dicts are new at each access; editing them does
                               // not alter the recording.
                               pyb::list channels;
                               for (const rec::Channel& c : h.recording->channels) {
                                 pyb::dict channel;
                                 channel["name"] = decoded(c.name);
                                 channel["unit"] = decoded(c.unit);
                                 channels.append(channel);
                               }
                               return channels;
                             })
      .def_property_readonly("command_unit",
                             [](const RecordingHandle& h) -> pyb::object {
                               const rec::CommandWaveform* waveform = active_command(*h.recording);
                               // Both arms are converted to pyb::object to give the conditional a
                               // single type.
                               return waveform ? pyb::object(decoded(waveform->unit))
                                               : pyb::object(pyb::none());
                             })
      .def("sweeps", &sweeps, pyb::arg("channel") = 0)
      .def("command", &command, pyb::arg("sweep"))
      .def("__len__", [](const RecordingHandle& h) { return h.recording->sweep_count; })
      .def("__getitem__", &sweep, pyb::arg("sweep"))
      .def("__repr__", [](const RecordingHandle& h) {
        return pyb::str("<kestrevane.Recording {}, {}, {} sweeps>")
            .format(path_text(h.recording->path), h.recording->format, h.recording->sweep_count);
      });
  m.def("read_recording", &read, pyb::arg("path"));
}

}  // namespace kv::py
