// A patch-clamp recording as read from an acquisition file: the sampled channels, the sweeps,
// and the command waveform the amplifier was driven with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// Where a user list's values go, decoded from its parameter code.
enum class UserListTarget { EpochLevel, EpochDuration, PulsePeriod, PulseWidth, Other };

// Whether a user list shaped the sweeps. Its switch in the header is not enough: files exist
// whose list was in effect with the switch at 0, so where a command is recorded the recorded
// trace decides.
enum class UserListUse { Applied, NotApplied, Unknown };

struct UserList {
  int parameter = -1;  // the header's parameter code
  UserListTarget target = UserListTarget::Other;
  int epoch = -1;  // the epoch number the values go to (epoch targets)
  bool is_switched_on = false;
  bool repeats = false;                // past its end the list starts again; else keeps its last
  std::string values_text;             // as the file writes them, e.g. "-145,-130,-115"
  std::vector<double> values;          // as numbers, in the command's unit or samples
  UserListUse use = UserListUse::Unknown;
  std::string decision;                // how `use` was decided, for messages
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
  // The waveform comes from a stimulus file the file does not hold: what the cell was given
  // is unknown, and the epoch table beside it was not used.
  bool is_stimulus_file = false;
  // A user list: one epoch table value (a level, a duration, a train's period or width) taken
  // in each sweep from the user's values instead of the table.
  std::optional<UserList> user_list;
};

// Samples [begin, end) of a sweep, counted in samples of one channel from its start.
struct SampleSpan {
  std::size_t begin = 0, end = 0;
};

// The samples of one sweep and channel held in memory: the whole sweep, or the part of it that
// was read. at() takes the sample's number in the sweep.
struct HeldSamples {
  std::span<const float> values;
  std::size_t first = 0;  // the sample of the sweep that values[0] is
  bool holds(SampleSpan span) const {
    return span.begin >= first && span.end <= first + values.size();
  }
  float at(std::size_t sample) const { return values[sample - first]; }
};

struct Recording {
  std::string path;
  std::string format;  // "ABF 2.6", "ABF 1.84", "ATF 1.0"
  std::string protocol;
  bool is_gap_free = false;  // one continuous trace (gap-free acquisition)
  // Variable-length event-driven acquisition: each sweep is one event, as long as the event
  // lasted (or, where the file does not say where its events lie, one joined trace).
  bool is_event_driven = false;
  double sample_interval_ms = 0.0;  // between samples of one channel
  std::vector<Channel> channels;
  int sweep_count = 0;
  std::size_t samples_per_sweep = 0;  // of one channel; of the longest where sweeps differ
  // Where the sweeps differ in length (events): the first sample of each sweep, counted in
  // samples of one channel from the first sweep's, and the end of the last (sweep_count + 1
  // entries). Empty when every sweep holds samples_per_sweep samples.
  std::vector<std::size_t> sweep_starts;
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
  // Where only the samples a curve measures were read: the same part of every sweep of that
  // one channel. trace() then refuses; held() gives the part. Empty: every sample is held.
  std::optional<SampleSpan> held_part;

  // The samples of a sweep and channel held in memory: every one, or the part that was read.
  HeldSamples held(int sweep, int channel) const {
    if (!held_part) return {trace(sweep, channel), 0};
    check_channel_held(channel);
    const std::size_t length = held_part->end - held_part->begin;
    return {{samples.data() + static_cast<std::size_t>(sweep) * length, length}, held_part->begin};
  }

  std::span<const float> trace(int sweep, int channel) const {
    std::size_t stored = channels.size();
    auto index = static_cast<std::size_t>(channel);
    if (held_part) {
      fail(path, "only samples " + std::to_string(held_part->begin) + " to " +
                     std::to_string(held_part->end) + " of each sweep were read");
    }
    if (only_channel >= 0) {
      check_channel_held(channel);
      stored = 1;
      index = 0;
    }
    const auto k = static_cast<std::size_t>(sweep);
    if (sweep_starts.empty()) {
      return {samples.data() + (k * stored + index) * samples_per_sweep, samples_per_sweep};
    }
    // Each sweep keeps its channels one after the other, each as long as the sweep.
    const std::size_t length = sweep_starts[k + 1] - sweep_starts[k];
    return {samples.data() + sweep_starts[k] * stored + index * length, length};
  }
  // Samples of one channel in the sweep (numbered from 0).
  std::size_t sweep_length(int sweep) const {
    if (sweep_starts.empty()) return samples_per_sweep;
    const auto k = static_cast<std::size_t>(sweep);
    return sweep_starts[k + 1] - sweep_starts[k];
  }
  // Of the longest sweep.
  double sweep_duration_ms() const {
    return static_cast<double>(samples_per_sweep) * sample_interval_ms;
  }

 private:
  void check_channel_held(int channel) const {
    if (only_channel >= 0 && channel != only_channel) {
      fail(path, "channel " + std::to_string(channel) + " was not read, only channel " +
                     std::to_string(only_channel));
    }
  }
};

}  // namespace kv::rec
