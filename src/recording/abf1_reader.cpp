// ABF 1: one fixed header (2048 bytes, 6144 from version 1.8 on) at fixed offsets; the data
// section is located by a 512-byte block number.
#include <cmath>
#include <string>
#include <vector>

#include "recording/abf_readers.h"
#include "recording/abf_samples.h"

namespace kv::rec {
namespace {

// Pointers in the header count these blocks, so they are multiplied by 512 to give bytes: block 4
// begins at byte 2048.
constexpr std::uint64_t kBlockBytes = 512;
constexpr int kMaxAdcChannels = 16;
constexpr int kDacChannels = 4;
constexpr int kEpochsPerDac = 10;
constexpr int kWaveformDacs = 2;  // the extended header has epoch tables for two channels
constexpr double kExtendedHeaderVersion = 1.8;

// Epoch table of one waveform channel, from parallel arrays at the given offsets.
struct EpochFields {
  // Each value is the byte offset of an array's first element; the reader adds the row times the
  // element's size.
  std::uint64_t type, init_level, level_increment, init_duration, duration_increment;
  std::uint64_t pulse_period, pulse_width;
  // When false, the two pulse offsets are not read and may be passed as 0.
  bool has_pulses;
  bool has_wide_durations;  // int32 durations (extended header) rather than int16
};

// Collects the epochs of one channel that are not Off. Skipped rows leave no gap in the result, so
// an epoch is known by its number, not by its place in the vector.
std::vector<Epoch> read_epoch_table(const ByteView& f, const EpochFields& at, int row_start) {
  std::vector<Epoch> epochs;
  for (int k = 0; k < kEpochsPerDac; ++k) {
    // The tables of two channels lie end to end, ten rows each. Epoch 3 of the second channel is
    // row 13, so with types at 2308 and levels at 2348 its type is at 2308 + 26 and its level at
    // 2348 + 52.
    const auto i = static_cast<std::uint64_t>(row_start + k);
    Epoch e;
    e.number = k;
    e.type = static_cast<EpochType>(f.i16(at.type + 2 * i, "an epoch type"));
    if (e.type == EpochType::Off) continue;
    e.init_level = f.f32(at.init_level + 4 * i, "an epoch level");
    e.level_increment = f.f32(at.level_increment + 4 * i, "an epoch level increment");
    // The older header packs durations into two bytes, so the step between rows changes along with
    // the read; mixing the two would pick up neighbouring rows.
    if (at.has_wide_durations) {
      e.init_duration = f.i32(at.init_duration + 4 * i, "an epoch duration");
      e.duration_increment = f.i32(at.duration_increment + 4 * i, "an epoch duration increment");
    } else {
      e.init_duration = f.i16(at.init_duration + 2 * i, "an epoch duration");
      e.duration_increment = f.i16(at.duration_increment + 2 * i, "an epoch duration increment");
    }
    if (at.has_pulses) {
      e.pulse_period = f.i32(at.pulse_period + 4 * i, "an epoch pulse period");
      e.pulse_width = f.i32(at.pulse_width + 4 * i, "an epoch pulse width");
    }
    epochs.push_back(e);
  }
  return epochs;
}

}  // namespace

Recording read_abf1(const ByteView& f, const ReadRequest& request) {
  const std::string& path = f.path();
  Recording rec;
  rec.path = path;
  const double version = f.f32(4, "the file version");
  // Written as a negated range so that a NaN, which fails both comparisons, is refused as well.
  if (!(version >= 1.0 && version < 2.0)) {
    fail(path, "the file version " + std::to_string(version) + " is not an ABF 1 version");
  }
  // The version is stored as a float such as 1.84 or 1.8; two decimals name it.
  const int hundredths = static_cast<int>(std::lround(version * 100.0));
  // The second decimal is written only when it is not zero: 184 gives "ABF 1.84", 180 gives "ABF
  // 1.8".
  rec.format = "ABF " + std::to_string(hundredths / 100) + "." +
               std::to_string(hundredths % 100 / 10) +
               (hundredths % 10 != 0 ? std::to_string(hundredths % 10) : "");
  // The single-precision 1.8 widens to slightly less than the double 1.8, so without the small
  // margin a 1.8 file would be taken for one with the short header.
  const bool extended = version >= kExtendedHeaderVersion - 1e-4;

  const std::int16_t mode = f.i16(8, "the acquisition mode");
  const std::int32_t acquired = f.i32(10, "the sample count");
  const std::int16_t ignored = f.i16(14, "the ignored samples");
  const std::int32_t episodes = f.i32(16, "the sweep count");
  const std::int32_t data_block = f.i32(40, "the data section pointer");
  const std::int32_t synch_block = f.i32(92, "the synch array pointer");
  const std::int32_t synch_count = f.i32(96, "the synch array size");
  const std::int16_t data_format = f.i16(100, "the data format");
  const std::int16_t channel_count = f.i16(120, "the channel count");
  const double interval_us = f.f32(122, "the sample interval");
  const std::int32_t samples_per_episode = f.i32(138, "the samples per sweep");
  const double adc_range = f.f32(244, "the digitiser range");
  const std::int32_t adc_resolution = f.i32(252, "the digitiser resolution");
  const std::int16_t active_dac = f.i16(1440, "the active command channel");

  // The count is settled before it is used as a loop bound and, through the size of scaling, as a
  // divisor in read_abf_samples.
  if (channel_count < 1 || channel_count > kMaxAdcChannels) {
    fail(path, "the file names " + std::to_string(channel_count) +
                   " input channels; a recording has 1 to 16");
  }
  // The raw interval is checked before the channel count multiplies it: 50 us with two channels
  // gives 0.1 ms per channel.
  check_sample_interval(path, interval_us);
  // ABF 1 gives the interval between any two samples; one channel is sampled once a sequence.
  rec.sample_interval_ms = interval_us * channel_count / 1000.0;
  rec.protocol = extended ? f.text(4898, 256, "the protocol path") : std::string();

  std::vector<AdcScaling> scaling;
  for (int k = 0; k < channel_count; ++k) {
    // Position k in the interleaved data belongs to the input named here. Channels and scalings
    // are stored by k, the order read_abf_samples expects, while names and gains are looked up by
    // the input's own number.
    const std::int16_t physical = f.i16(410 + 2 * static_cast<unsigned>(k), "the sampling order");
    if (physical < 0 || physical >= kMaxAdcChannels) {
      fail(path, "the sampling order names input " + std::to_string(physical) +
                     ", which no digitiser has");
    }
    const auto p = static_cast<std::uint64_t>(physical);
    Channel channel;
    channel.name = f.text(442 + 10 * p, 10, "a channel name");
    channel.unit = f.text(602 + 8 * p, 8, "a channel unit");
    AdcGains g;
    g.adc_range_V = adc_range;
    g.adc_resolution = adc_resolution;
    g.programmable_gain = f.f32(730 + 4 * p, "a programmable gain");
    g.instrument_scale_factor = f.f32(922 + 4 * p, "an instrument scale factor");
    g.instrument_offset = f.f32(986 + 4 * p, "an instrument offset");
    g.signal_gain = f.f32(1050 + 4 * p, "a signal gain");
    g.signal_offset = f.f32(1114 + 4 * p, "a signal offset");
    // The telegraph fields belong to the extended header, so the version is tested before the
    // switch is read.
    if (extended && f.i16(4512 + 2 * p, "a telegraph switch") != 0) {
      g.telegraph_gain = f.f32(4576 + 4 * p, "a telegraph gain");
    }
    // Data in format 1 are floats already in channel units, so their gains are neither used nor
    // checked. An empty scaling is still pushed, because read_abf_samples takes the number of
    // channels from this vector's size.
    scaling.push_back(data_format == 0 ? adc_scaling(g, path, k) : AdcScaling{});
    channel.unit_per_step = data_format == 0 ? scaling.back().factor : 0.0;
    channel.offset = data_format == 0 ? scaling.back().shift : 0.0;
    rec.channels.push_back(channel);
  }

  // All four commands are pushed, even those without a stored waveform, so that the index in
  // rec.commands equals the channel number.
  for (int d = 0; d < kDacChannels; ++d) {
    const auto i = static_cast<std::uint64_t>(d);
    CommandWaveform w;
    w.dac = d;
    w.name = f.text(1306 + 10 * i, 10, "a command channel name");
    w.unit = f.text(1346 + 8 * i, 8, "a command channel unit");
    w.holding_level = f.f32(1394 + 4 * i, "a holding level");
    if (extended && d < kWaveformDacs) {
      const bool enabled = f.i16(2296 + 2 * i, "a waveform switch") != 0;
      const std::int16_t source = f.i16(2300 + 2 * i, "a waveform source");
      // The source counts only while the waveform is switched on; 1 means epochs and 2 a stimulus
      // file.
      w.is_epoch_driven = enabled && source == 1;
      w.is_stimulus_file = enabled && source == 2;
      w.holds_last_level = f.i16(2304 + 2 * i, "an inter-sweep level") != 0;
      w.epochs = read_epoch_table(f, {2308, 2348, 2428, 2508, 2588, 2136, 2216, true, true},
                                  d * kEpochsPerDac);
    } else if (!extended && d == active_dac) {
      // Older headers describe one waveform, that of the active command channel.
      const std::int16_t source = f.i16(1438, "the waveform source");
      // This header is read without a separate on switch, so the source alone decides.
      w.is_epoch_driven = source == 1;
      w.is_stimulus_file = source == 2;
      w.holds_last_level = f.i16(1442, "the inter-sweep level") != 0;
      // One table of ten rows starting at row 0, with two-byte durations; the zeros stand in for
      // pulse offsets that are not read.
      w.epochs = read_epoch_table(f, {1444, 1464, 1504, 1544, 1564, 0, 0, false, false}, 0);
    } else {
      w.is_waveform_stored = false;
    }
    check_epochs(path, w);
    rec.commands.push_back(std::move(w));
  }
  // The channel number serves directly as an index here. Outside 0 to 3 no active command is set.
  if (active_dac >= 0 && active_dac < kDacChannels) rec.active_command = active_dac;

  // Signs are tested before the casts below, which would turn a negative number into a huge
  // unsigned one.
  if (data_block < 0 || acquired < 0 || ignored < 0) {
    fail(path, "the header gives a negative data pointer or sample count");
  }
  AbfDataLayout layout;
  // An unknown format becomes 0 bytes, which read_abf_samples refuses.
  layout.bytes_per_sample = data_format == 0 ? 2 : data_format == 1 ? 4 : 0;
  // Ignored samples sit in front of the real data. Block 4 with 10 ignored two-byte samples gives
  // 2048 + 20 = 2068.
  layout.offset =
      static_cast<std::uint64_t>(data_block) * kBlockBytes +
      static_cast<std::uint64_t>(ignored) * static_cast<std::uint64_t>(layout.bytes_per_sample);
  layout.sample_count = static_cast<std::uint64_t>(acquired);
  layout.is_gap_free = mode == kGapFreeMode;
  layout.is_event_driven = mode == kVariableLengthMode;
  layout.samples_per_episode = samples_per_episode;
  layout.episodes = episodes;
  // With no synch entries event_lengths stays empty, and read_abf_samples then joins the data into
  // one sweep.
  if (layout.is_event_driven && synch_count != 0) {
    // Each event's length is an entry of the synch array.
    if (synch_block < 0 || synch_count < 0) {
      fail(path, "the header gives a negative synch array pointer or size");
    }
    layout.event_lengths =
        read_event_lengths(f, static_cast<std::uint64_t>(synch_block) * kBlockBytes,
                           static_cast<std::uint64_t>(synch_count));
  }
  // This comes before the level check, which needs the sweep count set here.
  read_abf_samples(f, layout, scaling, rec, request);
  check_command_levels(rec);
  return rec;
}

}  // namespace kv::rec
