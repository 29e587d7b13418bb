// Fuzz target: the barrier solver's three input files (icons.dat, thedat.dat and oithe.dat, cut
// from the input at form feeds) are either refused with a message naming a file, or give a
// curve whose every point is finite, or a fault naming the voltage that has no finite result.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "s3noftv2/barrier_files.h"

using kv::fuzz::require;

namespace {

// The text up to the next form feed, which the cut consumes.
std::string_view next_part(std::string_view& rest) {
  const std::size_t cut = rest.find('\f');
  const std::string_view part = rest.substr(0, cut);
  rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view constants = next_part(rest);
  const std::string_view voltages = next_part(rest);
  const std::string_view concentrations = next_part(rest);
  const kv::barrier::InputReading reading =
      kv::barrier::read_barrier_texts(constants, voltages, concentrations);
  if (!reading.input) {
    require(!reading.fault.file.empty() && !reading.fault.what.empty());
    return 0;
  }
  const kv::barrier::Curve curve = kv::barrier::compute_curve(*reading.input);
  if (curve.fault) {
    require(curve.points.empty());
    return 0;
  }
  require(curve.points.size() == reading.input->points.size());
  for (const auto& point : curve.points) {
    require(std::isfinite(point.state.net_current_pA) && std::isfinite(point.state.occupancy));
    require(kv::barrier::format_result_line(point).size() < 79);
  }
  return 0;
}
