// Reading the bundled recordings and making their current-voltage curves: the largest (two
// channels, 13 sweeps, 2 MB) as the desktop reads it (every channel) and as `iv` does (the
// measured channel only), and every recording with the curve its protocol gives. Target: each
// read and curve within 5 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "recording/iv_curve.h"
#include "recording/recording_file.h"

namespace {

const std::string kDir = std::string(KV_RECORDINGS_DIR) + "/";
const std::string kLargest = kDir + "14o16001_vc_pair_step.abf";

void BM_ReadAndMakeStepCurve(benchmark::State& state) {
  for (auto _ : state) {
    const kv::rec::Recording r = kv::rec::read_recording(kLargest);
    const kv::rec::IvCurve curve = kv::rec::make_iv_curve(r, {});
    benchmark::DoNotOptimize(curve.points.data());
  }
}
BENCHMARK(BM_ReadAndMakeStepCurve)->Unit(benchmark::kMillisecond);

void BM_ReadRampAndMakeRampCurve(benchmark::State& state) {
  const std::string path = kDir + "model_vc_ramp.abf";
  for (auto _ : state) {
    const kv::rec::Recording r = kv::rec::read_recording(path);
    kv::rec::IvOptions options;
    options.is_ramp = true;
    const kv::rec::IvCurve curve = kv::rec::make_iv_curve(r, options);
    benchmark::DoNotOptimize(curve.points.data());
  }
}
BENCHMARK(BM_ReadRampAndMakeRampCurve)->Unit(benchmark::kMillisecond);

void BM_ReadLargestAtf(benchmark::State& state) {
  const std::string path = kDir + "model_vc_step.atf";
  for (auto _ : state) {
    const kv::rec::Recording r = kv::rec::read_recording(path);
    benchmark::DoNotOptimize(r.samples.data());
  }
}
BENCHMARK(BM_ReadLargestAtf)->Unit(benchmark::kMillisecond);

enum class Curve { None, Step, Ramp };

// As `iv` does it: of the measured channel alone the part of each sweep measured read, then
// the curve of the protocol (None: current clamp or no command waveform, read only).
void BM_IvOfRecording(benchmark::State& state, const char* name, Curve curve) {
  const std::string path = kDir + name;
  kv::rec::IvOptions options;
  options.is_ramp = curve == Curve::Ramp;
  kv::rec::ReadRequest request;
  request.only_channel = 0;
  request.sweep_part = [&](const kv::rec::Recording& header) {
    return kv::rec::measured_samples(header, options);
  };
  for (auto _ : state) {
    const kv::rec::Recording r = kv::rec::read_recording(path, request);
    if (curve != Curve::None) {
      const kv::rec::IvCurve iv = kv::rec::make_iv_curve(r, options);
      benchmark::DoNotOptimize(iv.points.data());
    }
    benchmark::DoNotOptimize(r.samples.data());
  }
}
BENCHMARK_CAPTURE(BM_IvOfRecording, pair_step, "14o16001_vc_pair_step.abf", Curve::Step)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IvOfRecording, ramp_stepping, "171116sh_0013.abf", Curve::Ramp)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IvOfRecording, current_clamp_abf2, "18425108.abf", Curve::None)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IvOfRecording, current_clamp_abf1, "18425108_abf1.abf", Curve::None)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IvOfRecording, model_ramp, "model_vc_ramp.abf", Curve::Ramp)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IvOfRecording, model_step, "model_vc_step.abf", Curve::Step)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IvOfRecording, model_ramp_atf, "model_vc_ramp.atf", Curve::None)
    ->Unit(benchmark::kMillisecond);

}  // namespace
