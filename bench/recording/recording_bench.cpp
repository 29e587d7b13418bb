// Reading the largest recording bundled with the tests (two channels, 13 sweeps, 2 MB) and making
// its step current-voltage curve; the target is well under 50 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "recording/iv_curve.h"
#include "recording/recording_file.h"

namespace {

const std::string kLargest = std::string(KV_RECORDINGS_DIR) + "/14o16001_vc_pair_step.abf";

void BM_ReadAndMakeStepCurve(benchmark::State& state) {
  for (auto _ : state) {
    const kv::rec::Recording r = kv::rec::read_recording(kLargest);
    const kv::rec::IvCurve curve = kv::rec::make_iv_curve(r, {});
    benchmark::DoNotOptimize(curve.points.data());
  }
}
BENCHMARK(BM_ReadAndMakeStepCurve)->Unit(benchmark::kMillisecond);

void BM_ReadRampAndMakeRampCurve(benchmark::State& state) {
  const std::string path = std::string(KV_RECORDINGS_DIR) + "/model_vc_ramp.abf";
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
  const std::string path = std::string(KV_RECORDINGS_DIR) + "/model_vc_step.atf";
  for (auto _ : state) {
    const kv::rec::Recording r = kv::rec::read_recording(path);
    benchmark::DoNotOptimize(r.samples.data());
  }
}
BENCHMARK(BM_ReadLargestAtf)->Unit(benchmark::kMillisecond);

}  // namespace
