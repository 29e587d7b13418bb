// Fuzz target: any bytes read as an ABF file give a recording whose sizes agree with its
// samples, or a RecordingError; the curve made from it is finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "recording/iv_curve.h"
#include "recording/recording_file.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const kv::rec::Recording r = kv::rec::read_recording_bytes(bytes, "fuzz.abf");
    std::size_t held = 0;  // samples of one channel, every sweep
    for (int k = 0; k < r.sweep_count; ++k) {
      require(r.sweep_length(k) > 0 && r.sweep_length(k) <= r.samples_per_sweep);
      held += r.sweep_length(k);
    }
    require(r.samples.size() == held * r.channels.size());
    for (int k = 0; k < r.sweep_count; ++k) {
      for (int c = 0; c < static_cast<int>(r.channels.size()); ++c) {
        const auto trace = r.trace(k, c);
        require(trace.data() >= r.samples.data() &&
                trace.data() + trace.size() <= r.samples.data() + r.samples.size());
      }
    }
    require(r.sample_interval_ms > 0.0);
    require(r.pre_sweep_samples <= r.samples_per_sweep);
    kv::rec::IvOptions options;
    options.is_ramp = size % 2 == 1;
    const kv::rec::IvCurve curve = kv::rec::make_iv_curve(r, options);
    for (const kv::rec::IvPoint& p : curve.points) {
      require(std::isfinite(p.voltage_mV) && std::isfinite(p.current_pA) &&
              std::isfinite(p.current_sd_pA));
    }
  } catch (const kv::rec::RecordingError&) {
  }
  return 0;
}
