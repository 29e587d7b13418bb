// Fuzz target: any bytes read as a pore-wall charge profile are either refused with a message
// or give at most 500 finite points in ascending order.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/pnp_input_files.h"
#include "fuzz_check.h"

using kv::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> notes;
  std::vector<kv::ChargePoint> points;
  try {
    points = kv::pnp::read_charge_text(content, "charge", notes);
  } catch (const kv::pnp::InputError& error) {
    require(std::string_view(error.what()).find("charge") != std::string_view::npos);
    return 0;
  }
  require(!points.empty() && points.size() <= static_cast<std::size_t>(kv::kMaxChargePoints));
  for (std::size_t i = 0; i < points.size(); ++i) {
    require(std::isfinite(points[i].position) && std::isfinite(points[i].charge));
    if (i > 0) require(points[i].position >= points[i - 1].position);
  }
  return 0;
}
