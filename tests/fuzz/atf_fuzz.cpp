// Fuzz target: any text read as an ATF file gives a recording whose sizes agree with its
// samples, or a RecordingError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "recording/recording_file.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const kv::rec::Recording r = kv::rec::read_atf(text, "fuzz.atf");
    require(r.samples.size() ==
            static_cast<std::size_t>(r.sweep_count) * r.channels.size() * r.samples_per_sweep);
    require(!r.channels.empty() && r.sweep_count > 0);
  } catch (const kv::rec::RecordingError&) {
  }
  return 0;
}
