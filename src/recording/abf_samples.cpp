#include "recording/abf_samples.h"

#include <cmath>
#include <string>

namespace kv::rec {
namespace {

// The epochs of an episode begin after 1/64 of its samples, held at the holding level.
constexpr std::size_t kPreSweepFraction = 64;

bool is_usable(double v) { return std::isfinite(v) && v != 0.0; }

}  // namespace

AdcScaling adc_scaling(const AdcGains& g, const std::string& path, int channel) {
  const double gain =
      g.instrument_scale_factor * g.signal_gain * g.programmable_gain * g.telegraph_gain;
  if (!is_usable(g.adc_range_V) || g.adc_resolution <= 0 || !is_usable(gain) ||
      !std::isfinite(g.instrument_offset) || !std::isfinite(g.signal_offset)) {
    fail(path, "the scaling of input channel " + std::to_string(channel) +
                   " is unusable (zero, infinite or not a number)");
  }
  AdcScaling s;
  s.factor = g.adc_range_V / static_cast<double>(g.adc_resolution) / gain;
  s.shift = g.instrument_offset - g.signal_offset;
  return s;
}

void read_abf_samples(const ByteView& file, const AbfDataLayout& layout,
                      const std::vector<AdcScaling>& scaling, Recording& rec) {
  const std::string& path = file.path();
  const std::uint64_t channels = scaling.size();
  if (layout.bytes_per_sample != 2 && layout.bytes_per_sample != 4) {
    fail(path, "unknown sample format (" + std::to_string(layout.bytes_per_sample) +
                   " bytes per sample)");
  }
  const auto width = static_cast<std::uint64_t>(layout.bytes_per_sample);
  if (layout.sample_count > file.size() / width) {
    fail(path, "the data section promises " + std::to_string(layout.sample_count) +
                   " samples, more than the file of " + std::to_string(file.size()) +
                   " bytes can hold");
  }
  file.require(layout.offset, layout.sample_count * width, "the data section");

  std::uint64_t per_channel = 0;
  std::uint64_t sweeps = 0;
  if (layout.is_gap_free) {
    per_channel = layout.sample_count / channels;
    sweeps = 1;
  } else {
    if (layout.samples_per_episode <= 0 ||
        static_cast<std::uint64_t>(layout.samples_per_episode) % channels != 0) {
      fail(path, "the number of samples per sweep (" + std::to_string(layout.samples_per_episode) +
                     ") does not fit " + std::to_string(channels) + " channels");
    }
    if (layout.episodes <= 0) fail(path, "the file holds no sweep");
    per_channel = static_cast<std::uint64_t>(layout.samples_per_episode) / channels;
    const auto episode = static_cast<std::uint64_t>(layout.samples_per_episode);
    if (static_cast<std::uint64_t>(layout.episodes) > layout.sample_count / episode) {
      fail(path, "the header promises " + std::to_string(layout.episodes) + " sweeps of " +
                     std::to_string(episode) + " samples, but the data section holds only " +
                     std::to_string(layout.sample_count) + " samples");
    }
    sweeps = static_cast<std::uint64_t>(layout.episodes);
  }
  if (per_channel == 0) fail(path, "the data section holds no complete sample of every channel");

  rec.is_gap_free = layout.is_gap_free;
  rec.sweep_count = static_cast<int>(sweeps);
  rec.samples_per_sweep = static_cast<std::size_t>(per_channel);
  rec.pre_sweep_samples = layout.is_gap_free ? 0 : rec.samples_per_sweep / kPreSweepFraction;
  rec.samples.assign(static_cast<std::size_t>(sweeps * channels * per_channel), 0.0f);

  // The file interleaves the channels sample by sample; the recording keeps each trace whole.
  const char* data = file.bytes().data() + layout.offset;
  const bool is_float = layout.bytes_per_sample == 4;
  for (std::uint64_t sweep = 0; sweep < sweeps; ++sweep) {
    for (std::uint64_t c = 0; c < channels; ++c) {
      float* out = rec.samples.data() + (sweep * channels + c) * per_channel;
      const char* in = data + (sweep * per_channel * channels + c) * width;
      const double factor = scaling[c].factor;
      const double shift = scaling[c].shift;
      const std::uint64_t stride = channels * width;
      for (std::uint64_t i = 0; i < per_channel; ++i, in += stride) {
        out[i] = is_float ? load_f32(in) : static_cast<float>(load_i16(in) * factor + shift);
      }
    }
  }
}

void check_epochs(const std::string& path, const CommandWaveform& command) {
  for (const Epoch& e : command.epochs) {
    const bool finite = std::isfinite(e.init_level) && std::isfinite(e.level_increment);
    if (!finite || e.init_duration < 0 || e.init_duration > (std::int64_t{1} << 40) ||
        std::abs(e.duration_increment) > (std::int64_t{1} << 40)) {
      fail(path, "epoch " + std::to_string(e.number) + " of command " + command.name +
                     " has an impossible level or duration");
    }
  }
}

}  // namespace kv::rec
