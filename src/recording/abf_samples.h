// What ABF 1 and ABF 2 share once their headers are read: the layout of the data section and
// the conversion of its integers to the channels' units.
#pragma once

#include <cstdint>
#include <vector>

#include "recording/byte_view.h"
#include "recording/recording.h"
#include "recording/recording_file.h"

namespace kv::rec {

// value = raw * factor + shift, in the channel's unit; float data are stored in that unit.
struct AdcScaling {
  double factor = 1.0;
  double shift = 0.0;
};

// The gain chain of one input channel, from the digitiser range to the user's unit.
struct AdcGains {
  double adc_range_V = 10.0;
  std::int32_t adc_resolution = 32768;
  double instrument_scale_factor = 1.0;  // V per unit
  double signal_gain = 1.0;
  double programmable_gain = 1.0;
  double telegraph_gain = 1.0;
  double instrument_offset = 0.0;
  double signal_offset = 0.0;
};

AdcScaling adc_scaling(const AdcGains& gains, const std::string& path, int channel);

struct AbfDataLayout {
  std::uint64_t offset = 0;        // first byte of the first sample
  std::uint64_t sample_count = 0;  // all channels together
  int bytes_per_sample = 2;        // 2: int16, 4: float
  bool is_gap_free = false;
  bool is_event_driven = false;          // variable-length events
  std::int64_t samples_per_episode = 0;  // all channels together
  std::int64_t episodes = 0;
  // Of variable-length events: the samples of every event, all channels together, in the
  // order the data section holds them. Empty: the events are read as one joined trace.
  std::vector<std::uint64_t> event_lengths;
};

// The lengths of the synch array's entries (start, length; two 32-bit integers each) at
// `offset`: where each event of a variable-length recording ends.
std::vector<std::uint64_t> read_event_lengths(const ByteView& file, std::uint64_t offset,
                                              std::uint64_t count);

// Checks the layout against the file and the channel count, then fills samples,
// sweep_count, samples_per_sweep, sweep_starts, is_gap_free, is_event_driven and
// pre_sweep_samples. With request.only_channel >= 0 (and below the channel count) that channel
// alone is converted, and of it the part of each sweep the request names (held_part).
void read_abf_samples(const ByteView& file, const AbfDataLayout& layout,
                      const std::vector<AdcScaling>& scaling, Recording& recording,
                      const ReadRequest& request = {});

// Files larger than this are refused before any reading: far beyond any single recording.
inline constexpr std::uint64_t kMaxRecordingBytes = 1ull << 30;

// Fails on epoch levels that are not numbers and durations no protocol can have.
void check_epochs(const std::string& path, const CommandWaveform& command);

// Fails, naming the field and its value, on a sample interval that is not positive or beyond
// what any digitiser samples at.
void check_sample_interval(const std::string& path, double interval_us);

// Fails, naming the field and its value, on a holding level, epoch level or level increment of
// a command that drives the sweeps that is not finite or lies beyond what an amplifier gives
// (10 V, 1 mA) in any sweep. Needs the sweep count.
void check_command_levels(const Recording& recording);

}  // namespace kv::rec
