/*
 * Checks the values both ABF readers take from a header and turns the interleaved samples into
 * whole single-precision traces. Gains are reduced to one factor and one shift per channel, kept
 * in the order the channels are interleaved, and applied to 16-bit samples only. The sample reader
 * first settles how many sweeps there are and how long, then what part of them to store, and only
 * then sizes and fills the buffer. It records the sweep count in the recording, so the check of
 * command levels has to follow it. Values out of range end in fail, with the file's path and a
 * message.
 */
#include "recording/abf_samples.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "recording/iv_curve.h"
#include "recording/units.h"
#include "recording/user_list.h"

namespace kv::rec {
namespace {

// The epochs of an episode begin after 1/64 of its samples, held at the holding level.
constexpr std::size_t kPreSweepFraction = 64;

// Limits of the header's scales: wide enough for every amplifier and digitiser, far inside
// what single precision holds, so that no product of them overflows or vanishes.
constexpr double kMaxGain = 1e6;           // signal, programmable and telegraph gains
constexpr double kMaxScaleFactor_V = 1e6;  // instrument scale factor, V per unit
// The scale factor is a divisor, so it needs a lower limit as well as an upper one.
constexpr double kMinScaleFactor_V = 1e-9;
constexpr double kMaxRange_V = 1e3;  // digitiser input range
constexpr double kMinRange_V = 1e-3;
constexpr double kMaxOffset = 1e6;       // instrument and signal offsets
constexpr double kMaxInterval_us = 1e9;  // between two samples: a quarter of an hour
constexpr double kMinInterval_us = 1e-3;

// Six significant digits at most, with an exponent where that is shorter, so 1000000 shows as
// "1e+06" and the buffer is ample.
std::string value_text(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

// Fails, naming the field and its value, unless low <= |value| <= high (0 <= |value| when
// low is 0).
void require_magnitude(const std::string& path, const std::string& field, double value, double low,
                       double high, const std::string& unit = "") {
  // The size alone is judged, so a negative gain or scale factor, which inverts the signal, is
  // accepted.
  const double size = std::abs(value);
  if (std::isfinite(value) && size >= low && size <= high) return;
  const std::string shown = value_text(value) + (unit.empty() ? "" : " " + unit);
  fail(path, field + " (" + shown + ") is not a sensible value: " +
                 (low > 0.0 ? "its size must lie between " + value_text(low) + " and "
                            : "its size must not exceed ") +
                 value_text(high) + (unit.empty() ? "" : " " + unit) + "; the header is damaged");
}

}  // namespace

// The first check looks at size only: it refuses 0 and NaN but lets -50 us through, which the
// second test catches.
void check_sample_interval(const std::string& path, double interval_us) {
  require_magnitude(path, "the sample interval", interval_us, kMinInterval_us, kMaxInterval_us,
                    "us");
  if (interval_us < 0.0) {
    fail(path, "the sample interval (" + value_text(interval_us) + " us) is not positive");
  }
}

// Builds the conversion value = raw * factor + shift for one channel. Each divisor is checked
// before the division, and the message names the channel by its position in the file.
AdcScaling adc_scaling(const AdcGains& g, const std::string& path, int channel) {
  const std::string of = " of input channel " + std::to_string(channel);
  require_magnitude(path, "the digitiser range", g.adc_range_V, kMinRange_V, kMaxRange_V, "V");
  if (g.adc_resolution <= 0) {
    fail(path, "the digitiser resolution (" + std::to_string(g.adc_resolution) +
                   ") is not positive; the header is damaged");
  }
  require_magnitude(path, "the instrument scale factor" + of, g.instrument_scale_factor,
                    kMinScaleFactor_V, kMaxScaleFactor_V, "V");
  require_magnitude(path, "the signal gain" + of, g.signal_gain, 1.0 / kMaxGain, kMaxGain);
  require_magnitude(path, "the programmable gain" + of, g.programmable_gain, 1.0 / kMaxGain,
                    kMaxGain);
  require_magnitude(path, "the telegraph gain" + of, g.telegraph_gain, 1.0 / kMaxGain, kMaxGain);
  // Offsets are added, not divided by, so zero is allowed and only their size is limited.
  require_magnitude(path, "the instrument offset" + of, g.instrument_offset, 0.0, kMaxOffset);
  require_magnitude(path, "the signal offset" + of, g.signal_offset, 0.0, kMaxOffset, "V");
  // The gains multiply along the signal path, and the factor divides by all of them. With 10 V
  // over 32768 steps, 0.01 V per unit and gains of 1, a step is about 0.0305 units, so a raw 16384
  // is 500 units.
  const double gain =
      g.instrument_scale_factor * g.signal_gain * g.programmable_gain * g.telegraph_gain;
  AdcScaling s;
  s.factor = g.adc_range_V / static_cast<double>(g.adc_resolution) / gain;
  // Applied after the factor, so both offsets act on the scaled value and not on the raw steps.
  s.shift = g.instrument_offset - g.signal_offset;
  return s;
}

// Fills rec.samples sweep by sweep and, within a sweep, channel by channel. The layout fields of
// rec are set before the samples are read, since the request's callback is handed rec to choose a
// part. The channel count is the size of scaling, which must not be empty.
void read_abf_samples(const ByteView& file, const AbfDataLayout& layout,
                      const std::vector<AdcScaling>& scaling, Recording& rec,
                      const ReadRequest& request) {
  const int only_channel = request.only_channel;
  const std::string& path = file.path();
  const std::uint64_t channels = scaling.size();
  // Also catches the 0 that both readers use for an unknown format, before it becomes a divisor.
  if (layout.bytes_per_sample != 2 && layout.bytes_per_sample != 4) {
    fail(path, "unknown sample format (" + std::to_string(layout.bytes_per_sample) +
                   " bytes per sample)");
  }
  const auto width = static_cast<std::uint64_t>(layout.bytes_per_sample);
  // Dividing the file size avoids a product that a damaged count could overflow; after this test
  // the multiplication below is within range.
  if (layout.sample_count > file.size() / width) {
    fail(path, "the data section promises " + std::to_string(layout.sample_count) +
                   " samples, more than the file of " + std::to_string(file.size()) +
                   " bytes can hold");
  }
  file.require(layout.offset, layout.sample_count * width, "the data section");

  std::uint64_t per_channel = 0;
  std::uint64_t sweeps = 0;
  // Variable-length events: sweep k holds lengths[k] samples of each channel.
  std::vector<std::uint64_t> lengths;
  // Gap-free data, and events without a list of lengths, are treated as one continuous sweep.
  const bool is_joined =
      layout.is_gap_free || (layout.is_event_driven && layout.event_lengths.empty());
  if (is_joined) {
    // An incomplete last group is dropped: 1001 samples of two channels give 500 each.
    per_channel = layout.sample_count / channels;
    sweeps = 1;
  } else if (layout.is_event_driven) {
    std::uint64_t total = 0;
    // Lengths count the samples of all channels together. Events of 400 and 600 samples on two
    // channels become lengths of 200 and 300, and per_channel keeps the longest, 300. The running
    // total is compared at each step, so the failure can name the event that goes past the data.
    for (std::size_t k = 0; k < layout.event_lengths.size(); ++k) {
      const std::uint64_t length = layout.event_lengths[k];
      if (length == 0 || length % channels != 0) {
        fail(path, "event " + std::to_string(k + 1) + " of the synch array holds " +
                       std::to_string(length) + " samples, which do not fill " +
                       std::to_string(channels) + " channels");
      }
      total += length;
      if (total > layout.sample_count) {
        fail(path, "the synch array's events hold more samples than the data section's " +
                       std::to_string(layout.sample_count) + " (from event " +
                       std::to_string(k + 1) + " on)");
      }
      lengths.push_back(length / channels);
      per_channel = std::max(per_channel, length / channels);
    }
    sweeps = lengths.size();
  } else {
    if (layout.samples_per_episode <= 0 ||
        static_cast<std::uint64_t>(layout.samples_per_episode) % channels != 0) {
      fail(path, "the number of samples per sweep (" + std::to_string(layout.samples_per_episode) +
                     ") does not fit " + std::to_string(channels) + " channels");
    }
    if (layout.episodes <= 0) fail(path, "the file holds no sweep");
    per_channel = static_cast<std::uint64_t>(layout.samples_per_episode) / channels;
    const auto episode = static_cast<std::uint64_t>(layout.samples_per_episode);
    // Compared by division, so a large sweep count cannot overflow a product.
    if (static_cast<std::uint64_t>(layout.episodes) > layout.sample_count / episode) {
      fail(path, "the header promises " + std::to_string(layout.episodes) + " sweeps of " +
                     std::to_string(episode) + " samples, but the data section holds only " +
                     std::to_string(layout.sample_count) + " samples");
    }
    sweeps = static_cast<std::uint64_t>(layout.episodes);
  }
  // Reached, for example, when joined data hold fewer samples than there are channels.
  if (per_channel == 0) fail(path, "the data section holds no complete sample of every channel");

  // From here on rec describes the sweeps as they are in the file; samples_per_sweep is not
  // reduced when only a part is stored.
  rec.is_gap_free = layout.is_gap_free;
  rec.is_event_driven = layout.is_event_driven;
  rec.sweep_count = static_cast<int>(sweeps);
  rec.samples_per_sweep = static_cast<std::size_t>(per_channel);
  // Epochs follow the samples held at the holding level before them, in episodes only.
  const bool is_episodic = !is_joined && !layout.is_event_driven;
  // Whole samples only: a sweep of 10000 gives 156.
  rec.pre_sweep_samples = is_episodic ? rec.samples_per_sweep / kPreSweepFraction : 0;
  std::uint64_t stored_per_channel = sweeps * per_channel;
  if (!lengths.empty()) {
    // Holds one more entry than there are sweeps, the last being the total. Lengths of 200 and 300
    // give 0, 200, 500, so 500 samples are stored per channel, not twice the longest.
    rec.sweep_starts.assign(1, 0);
    for (const std::uint64_t length : lengths) {
      rec.sweep_starts.push_back(rec.sweep_starts.back() + static_cast<std::size_t>(length));
    }
    stored_per_channel = rec.sweep_starts.back();
  }
  // A command a user list may have changed is told by its recorded trace, read with the rest.
  const bool is_one = only_channel >= 0 && static_cast<std::uint64_t>(only_channel) < channels &&
                      !needs_recorded_command(rec);
  // Records what is really stored: -1 stands for all channels, also when the requested one does
  // not exist or a recorded command is needed too.
  rec.only_channel = is_one ? only_channel : -1;
  const std::uint64_t first = is_one ? static_cast<std::uint64_t>(only_channel) : 0;
  const std::uint64_t last = is_one ? first + 1 : channels;
  // Of one channel in sweeps of one length, the part of each sweep a curve measures alone.
  std::uint64_t part_begin = 0;
  // The callback may be absent, and it sees rec with its layout and commands but without samples.
  if (is_one && lengths.empty() && request.sweep_part) {
    const SampleSpan part = request.sweep_part(rec);
    // A part that is empty, runs past the sweep or covers all of it is ignored and whole sweeps
    // are read. Samples 200 to 300 of a 1000-sample sweep, over five sweeps, leave 500 to store.
    if (part.begin < part.end && part.end <= per_channel && part.end - part.begin < per_channel) {
      rec.held_part = part;
      part_begin = part.begin;
      per_channel = part.end - part.begin;
      stored_per_channel = sweeps * per_channel;
    }
  }
  rec.samples.resize(static_cast<std::size_t>(stored_per_channel * (last - first)));

  // The file interleaves the channels sample by sample; the recording keeps each trace whole.
  const char* data = file.bytes().data() + layout.offset;
  const bool is_float = layout.bytes_per_sample == 4;
  // Bytes from one sample of a channel to its next: three channels of two bytes make 6.
  const std::uint64_t stride = channels * width;
  float* out = rec.samples.data();
  // Taken from rec because per_channel may by now be the length of the part, while the file still
  // holds whole sweeps.
  const std::uint64_t sweep_samples = rec.samples_per_sweep;  // in the file, of one channel
  std::uint64_t sweep_start = 0;                              // in samples of one channel
  for (std::uint64_t sweep = 0; sweep < sweeps; ++sweep) {
    const std::uint64_t length = lengths.empty() ? per_channel : lengths[sweep];
    // The output pointer moves on by one trace after each channel, so the total written equals the
    // size reserved above.
    for (std::uint64_t c = first; c < last; ++c, out += length) {
      // The start is counted in samples of one channel, then scaled to the interleaved file. With
      // sweep start 1000, part start 200, two channels, channel 1 and two bytes, it is (1200 * 2 +
      // 1) * 2 = 4802 bytes into the data.
      const char* in = data + ((sweep_start + part_begin) * channels + c) * width;
      const double factor = scaling[c].factor;
      const double shift = scaling[c].shift;
      if (is_float) {
        // Floats are copied as they stand; factor and shift are not applied.
        for (std::uint64_t i = 0; i < length; ++i, in += stride) out[i] = load_f32(in);
      } else {
        for (std::uint64_t i = 0; i < length; ++i, in += stride) {
          out[i] = static_cast<float>(load_i16(in) * factor + shift);
        }
      }
    }
    // Moves by the whole sweep in the file even if only a part was read; otherwise the next sweep
    // would start too early.
    sweep_start += lengths.empty() ? sweep_samples : length;
  }
}

// Returns the length of each event in samples of all channels together; read_abf_samples divides
// by the channel count. A count of 0 gives an empty list, which leads to one joined sweep.
std::vector<std::uint64_t> read_event_lengths(const ByteView& file, std::uint64_t offset,
                                              std::uint64_t count) {
  constexpr std::uint64_t kEntryBytes = 8;
  // Bounds the count before it is multiplied and used to reserve memory.
  if (count > file.size() / kEntryBytes) {
    fail(file.path(), "the synch array claims " + std::to_string(count) +
                          " events, more than the file of " + std::to_string(file.size()) +
                          " bytes can hold");
  }
  file.require(offset, count * kEntryBytes, "the synch array");
  std::vector<std::uint64_t> lengths;
  lengths.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t k = 0; k < count; ++k) {
    // The length is the second four-byte number of each entry; the first is not used.
    const std::int32_t length = file.i32(offset + k * kEntryBytes + 4, "an event length");
    // Tested while still signed, since a negative length cast to unsigned would become enormous.
    if (length <= 0) {
      fail(file.path(), "event " + std::to_string(k + 1) + " of the synch array has a length of " +
                            std::to_string(length) + " samples");
    }
    lengths.push_back(static_cast<std::uint64_t>(length));
  }
  return lengths;
}

// Needs rec.sweep_count, so it runs after read_abf_samples. A command is checked if it is driven
// by epochs or is the active one, and the active one is recognised by its place in rec.commands.
void check_command_levels(const Recording& rec) {
  for (const CommandWaveform& c : rec.commands) {
    // Commands that drive no sweep are never measured against; their fields may be unset.
    const bool is_active = rec.active_command >= 0 &&
                           &rec.commands[static_cast<std::size_t>(rec.active_command)] == &c;
    if (!c.is_epoch_driven && !is_active) continue;
    // The limit depends on the command's unit, so the same number may pass in one unit and fail in
    // another.
    const double limit = level_limit(c.unit);
    const std::string of = " of command " + c.name;
    require_magnitude(rec.path, "the holding level" + of, c.holding_level, 0.0, limit, c.unit);
    // An active command without epochs has only its holding level to check.
    if (!c.is_epoch_driven) continue;
    // The first sweep uses the initial level unchanged, so the last of n sweeps has had n - 1
    // increments.
    const double last_sweep = std::max(0, rec.sweep_count - 1);
    for (const Epoch& e : c.epochs) {
      const std::string epoch = "epoch " + epoch_name(e.number) + of;
      require_magnitude(rec.path, "the level of " + epoch, e.init_level, 0.0, limit, c.unit);
      require_magnitude(rec.path, "the level increment of " + epoch, e.level_increment, 0.0, limit,
                        c.unit);
      // The level changes by equal steps, so if the first and last sweeps are within the limit,
      // those between are too. Starting at -100 with steps of 10, sweep 21 reaches -100 + 20 * 10
      // = 100.
      const double final_level = e.init_level + last_sweep * e.level_increment;
      if (!(std::abs(final_level) <= limit)) {
        fail(rec.path, "the level increment of " + epoch + " (" + value_text(e.level_increment) +
                           " " + c.unit + ") takes its level to " + value_text(final_level) + " " +
                           c.unit + " in sweep " + std::to_string(rec.sweep_count) + ", beyond " +
                           value_text(limit) + " " + c.unit + "; the header is damaged");
      }
    }
  }
}

// Run by both readers on each command before it is stored, driven by epochs or not, so later code
// meets finite levels and no negative initial duration.
void check_epochs(const std::string& path, const CommandWaveform& command) {
  for (const Epoch& e : command.epochs) {
    const bool finite = std::isfinite(e.init_level) && std::isfinite(e.level_increment);
    // The duration increment may be negative, as epochs can shorten from sweep to sweep, so its
    // size is compared. The shift is done on a 64-bit one because 40 places do not fit a 32-bit
    // int.
    if (!finite || e.init_duration < 0 || e.init_duration > (std::int64_t{1} << 40) ||
        std::abs(e.duration_increment) > (std::int64_t{1} << 40)) {
      fail(path, "epoch " + std::to_string(e.number) + " of command " + command.name +
                     " has an impossible level or duration");
    }
  }
}

}  // namespace kv::rec
