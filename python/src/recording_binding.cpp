// kestrevane.read_recording: the channels, sweeps and command waveform of an ABF or ATF file.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "bindings.h"
#include "errors.h"
#include "recording/command_waveform.h"
#include "recording/recording.h"
#include "recording/recording_file.h"

namespace kv::py {
namespace {

namespace pyb = pybind11;

struct RecordingHandle {
  std::shared_ptr<const rec::Recording> recording;
};

void check_channel(const rec::Recording& r, int channel) {
  if (channel < 0 || channel >= static_cast<int>(r.channels.size())) {
    throw pyb::index_error(r.path + " has channels 0 to " +
                           std::to_string(static_cast<int>(r.channels.size()) - 1));
  }
}

void check_sweep(const rec::Recording& r, int sweep) {
  if (sweep < 1 || sweep > r.sweep_count) {
    throw pyb::index_error(r.path + " has sweeps 1 to " + std::to_string(r.sweep_count));
  }
}

pyb::array_t<float> sweeps(const RecordingHandle& h, int channel) {
  const rec::Recording& r = *h.recording;
  check_channel(r, channel);
  pyb::array_t<float> out(
      {static_cast<pyb::ssize_t>(r.sweep_count), static_cast<pyb::ssize_t>(r.samples_per_sweep)});
  auto cells = out.mutable_unchecked<2>();
  for (int k = 0; k < r.sweep_count; ++k) {
    const auto trace = r.trace(k, channel);
    for (std::size_t i = 0; i < trace.size(); ++i)
      cells(k, static_cast<pyb::ssize_t>(i)) = trace[i];
    // Events shorter than the longest end in NaN.
    for (std::size_t i = trace.size(); i < r.samples_per_sweep; ++i)
      cells(k, static_cast<pyb::ssize_t>(i)) = std::numeric_limits<float>::quiet_NaN();
  }
  return out;
}

const rec::CommandWaveform* active_command(const rec::Recording& r) {
  if (r.active_command < 0 || r.active_command >= static_cast<int>(r.commands.size())) {
    return nullptr;
  }
  return &r.commands[static_cast<std::size_t>(r.active_command)];
}

pyb::object command(const RecordingHandle& h, int sweep) {
  const rec::Recording& r = *h.recording;
  check_sweep(r, sweep);
  const rec::CommandWaveform* waveform = active_command(r);
  if (!waveform) return pyb::none();
  const std::vector<float> trace = rec::command_trace(r, *waveform, sweep - 1);
  pyb::array_t<float> out(static_cast<pyb::ssize_t>(trace.size()));
  std::copy(trace.begin(), trace.end(), out.mutable_data());
  return out;
}

RecordingHandle read(const std::string& path) {
  std::shared_ptr<const rec::Recording> recording;
  std::string error;
  {
    pyb::gil_scoped_release release;
    try {
      recording = std::make_shared<const rec::Recording>(rec::read_recording(path));
    } catch (const rec::RecordingError& e) {
      error = e.what();
    }
  }
  if (!recording) throw Failure(error);
  return {recording};
}

}  // namespace

void bind_recording(pyb::module_& m) {
  pyb::class_<RecordingHandle>(m, "Recording", "A recording read from an ABF or ATF file.")
      .def_property_readonly("path", [](const RecordingHandle& h) { return h.recording->path; })
      .def_property_readonly("format", [](const RecordingHandle& h) { return h.recording->format; })
      .def_property_readonly("protocol",
                             [](const RecordingHandle& h) { return h.recording->protocol; })
      .def_property_readonly(
          "sample_interval_ms",
          [](const RecordingHandle& h) { return h.recording->sample_interval_ms; })
      .def_property_readonly("sweep_count",
                             [](const RecordingHandle& h) { return h.recording->sweep_count; })
      .def_property_readonly(
          "samples_per_sweep",
          [](const RecordingHandle& h) { return h.recording->samples_per_sweep; })
      .def_property_readonly(
          "channels",
          [](const RecordingHandle& h) {
            pyb::list channels;
            for (const rec::Channel& c : h.recording->channels) {
              pyb::dict channel;
              channel["name"] = c.name;
              channel["unit"] = c.unit;
              channels.append(channel);
            }
            return channels;
          },
          "Each input channel's name and unit.")
      .def_property_readonly("command_unit",
                             [](const RecordingHandle& h) -> pyb::object {
                               const rec::CommandWaveform* waveform = active_command(*h.recording);
                               return waveform ? pyb::str(waveform->unit)
                                               : pyb::object(pyb::none());
                             })
      .def("sweeps", &sweeps, pyb::arg("channel") = 0,
           "The samples of one channel, sweeps x samples, in the channel's unit; the events of an "
           "event-driven recording, shorter than the longest, end in NaN.")
      .def("command", &command, pyb::arg("sweep"),
           "The command waveform of sweep `sweep` (from 1) at every sample, in command_unit; "
           "None when the file holds none (ATF).")
      .def("__repr__", [](const RecordingHandle& h) {
        return "<kestrevane.Recording " + h.recording->path + ", " + h.recording->format + ", " +
               std::to_string(h.recording->sweep_count) + " sweeps>";
      });
  m.def("read_recording", &read, pyb::arg("path"), "Reads an ABF (1 or 2) or ATF recording.");
}

}  // namespace kv::py
