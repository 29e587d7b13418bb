// Fuzz target aimed at the header fields a damaged recording gets wrong: the input is a list of
// (field, value) records written into a bundled ABF 2 recording (scales, gains, levels,
// increments, durations, the sample interval, counts), which is then read and measured as a
// step and as a ramp. Every curve made is finite; every other outcome is a RecordingError.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_check.h"
#include "recording/iv_curve.h"
#include "recording/recording_file.h"

namespace {

// The recording every input edits, found in the test data folder the build names. Without it
// every input would return at once and the campaign would fuzz nothing: that stops it.
const std::string& base_recording() {
  static const std::string bytes = [] {
    const std::string path = std::string(KV_TEST_DATA_DIR) + "/recordings/model_vc_ramp.abf";
    std::ifstream in(path, std::ios::binary);
    std::string content(std::istreambuf_iterator<char>(in), {});
    if (content.size() < 4096) {
      std::fprintf(stderr, "abf_fields_fuzz: cannot read the recording %s\n", path.c_str());
      std::abort();
    }
    return content;
  }();
  return bytes;
}

// Offsets in model_vc_ramp.abf: protocol section at 512, input channel 0 at 1024, command 0 at
// 1536, its epochs at 3584 (48 bytes each), the section map at 76.
constexpr std::size_t kFields[] = {
    512 + 2,   512 + 22,         512 + 110,       512 + 118,      512 + 142, 512 + 0,   30,
    12,        1024 + 2,         1024 + 6,        1024 + 28,      1024 + 40, 1024 + 44, 1024 + 48,
    1024 + 52, 1536 + 12,        1536 + 40,       1536 + 42,      1536 + 44, 3584 + 4,  3584 + 6,
    3584 + 10, 3584 + 14,        3584 + 18,       3632 + 4,       3632 + 6,  3632 + 10, 3632 + 14,
    3632 + 18, 76 + 16 * 10 + 8, 76 + 16 * 5 + 8, 76 + 16 * 1 + 8};
// Values a damaged header holds, and the raw four bytes of the input as the last choice.
constexpr float kValues[] = {0.0f,   -0.0f, 1e-30f, -1e-30f, 1e30f, 3.4e38f, -3.4e38f,
                             1e-45f, 1.0f,  -1.0f,  1e4f,    -1e4f, 65536.0f};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes = base_recording();
  if (bytes.size() < 4096) return 0;
  constexpr std::size_t kRecord = 6;  // field, value choice, four bytes
  for (std::size_t k = 0; k + kRecord <= size; k += kRecord) {
    const std::size_t at = kFields[data[k] % std::size(kFields)];
    const std::size_t choice = data[k + 1] % (std::size(kValues) + 3);
    if (choice < std::size(kValues)) {
      std::memcpy(bytes.data() + at, &kValues[choice], 4);
    } else if (choice == std::size(kValues)) {
      const float nan = std::nanf("");
      std::memcpy(bytes.data() + at, &nan, 4);
    } else if (choice == std::size(kValues) + 1) {
      const float inf = INFINITY;
      std::memcpy(bytes.data() + at, &inf, 4);
    } else {
      std::memcpy(bytes.data() + at, data + k + 2, 4);
    }
  }
  try {
    const kv::rec::Recording r = kv::rec::read_recording_bytes(bytes, "fields.abf");
    for (bool is_ramp : {false, true}) {
      kv::rec::IvOptions options;
      options.is_ramp = is_ramp;
      try {
        const kv::rec::IvCurve curve = kv::rec::make_iv_curve(r, options);
        for (const kv::rec::IvPoint& p : curve.points) {
          kv::fuzz::require(std::isfinite(p.voltage_mV) && std::isfinite(p.current_pA) &&
                            std::isfinite(p.current_sd_pA));
        }
      } catch (const kv::rec::RecordingError&) {
      }
    }
  } catch (const kv::rec::RecordingError&) {
  }
  return 0;
}
