// Fuzz target: any bytes read as a measured curve file must leave a sound measured store.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "io/data_files.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One state for the whole run, reset from a pristine copy: far cheaper than a new one.
  static const auto pristine = std::make_unique<kv::ModelState>();
  static const auto state = std::make_unique<kv::ModelState>();
  *state = *pristine;
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  kv::import_iv_text(*state, content, "fuzz.iv");

  const int n = state->num_data_points;
  require(n >= 0 && n <= kv::kMaxDataPoints);
  require((state->RAWDATAIV == 1) == (n >= 5));
  require(state->RAWDATATYPE <= kv::RAW_MULTWOOD);
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    for (const auto* column :
         {&state->data_voltage, &state->data_current, &state->data_blocked_current,
          &state->data_flux1, &state->data_flux2, &state->data_flux3, &state->data_conc_internal,
          &state->data_conc_external}) {
      require(std::isfinite((*column)[i]));
    }
  }
  return 0;
}
