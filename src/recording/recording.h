// A patch-clamp recording as read from an acquisition file: the sampled channels, the sweeps,
// and the command waveform the amplifier was driven with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kv::rec {

// A file that cannot be read as a recording; the message names the file and the fault.
class RecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "path: what", the form of every reading and measuring error.
[[noreturn]] void fail(const std::string& path, const std::string& what);

struct Channel {
  std::string name;
  std::string unit;  // as the file writes it: "pA", "mV", "nA", ...
  // Integer samples: value = raw * unit_per_step + offset (in unit); 0 for float or text data.
  double unit_per_step = 0.0;
  double offset = 0.0;
};

enum class EpochType : std::int16_t {
  Off = 0,
  Step = 1,
  Ramp = 2,
  Pulse = 3,
  Triangle = 4,
  Cosine = 5,
  Biphasic = 7,
};

// One row of a command waveform's epoch table. Levels are in the command's unit, durations in
// samples of one channel; sweep k uses level init + k * increment and duration init + k *
// increment.
struct Epoch {
  int number = 0;  // position in the table (0 = A)
  EpochType type = EpochType::Off;
  double init_level = 0.0;
  double level_increment = 0.0;
  std::int64_t init_duration = 0;
  std::int64_t duration_increment = 0;
  std::int64_t pulse_period = 0;
  std::int64_t pulse_width = 0;
};

// The output of one command channel (DAC) during the sweeps.
struct CommandWaveform {
  int dac = 0;
  std::string name;
  std::string unit;               // "mV" in voltage clamp, "pA"/"nA" in current clamp
  double holding_level = 0.0;     // in unit, outside the epochs
  bool is_epoch_driven = false;   // the waveform is enabled and made of the epoch table
  bool holds_last_level = false;  // between sweeps the last epoch level stays, not the holding
  std::vector<Epoch> epochs;      // the table without its Off rows
  // False where the file describes the channel but keeps no waveform for it (ABF 1 stores
  // epoch tables for two command channels only): what it gave the cell is unknown.
  bool is_waveform_stored = true;
  // An enabled user list: a header field (by its parameter code) takes its value in each sweep
  // from a list of the user's values instead of the epoch table; -1 when there is none.
  int user_list_parameter = -1;
  std::string user_list_values;  // as the file writes them, e.g. "-145,-130,-115"
};

struct Recording {
  std::string path;
  std::string format;  // "ABF 2.6", "ABF 1.84", "ATF 1.0"
  std::string protocol;
  bool is_gap_free = false;         // one continuous trace (gap-free or event-driven acquisition)
  bool is_event_driven = false;     // variable-length events, joined into that one trace
  double sample_interval_ms = 0.0;  // between samples of one channel
  std::vector<Channel> channels;
  int sweep_count = 0;
  std::size_t samples_per_sweep = 0;  // of one channel
  // Samples before the first epoch of a sweep, at the holding level.
  std::size_t pre_sweep_samples = 0;
  std::vector<CommandWaveform> commands;  // every command channel the file describes
  int active_command = -1;                // index into commands of the waveform of the sweeps
  std::vector<std::pair<std::string, std::string>> header_records;  // ATF "key=value" lines
  // sweep-major, then channel, then sample; values in the channel's unit
  std::vector<float> samples;
  // -1: samples holds every channel; otherwise the one channel that was read (for a curve of
  // that channel only), and samples holds its sweeps alone.
  int only_channel = -1;

  std::span<const float> trace(int sweep, int channel) const {
    std::size_t stored = channels.size();
    auto index = static_cast<std::size_t>(channel);
    if (only_channel >= 0) {
      if (channel != only_channel) {
        fail(path, "channel " + std::to_string(channel) + " was not read, only channel " +
                       std::to_string(only_channel));
      }
      stored = 1;
      index = 0;
    }
    const std::size_t start =
        (static_cast<std::size_t>(sweep) * stored + index) * samples_per_sweep;
    return {samples.data() + start, samples_per_sweep};
  }
  double sweep_duration_ms() const {
    return static_cast<double>(samples_per_sweep) * sample_interval_ms;
  }
};

}  // namespace kv::rec
