#include "cli/fit_options.h"

#include <cmath>
#include <exception>

namespace kv::cli {

std::optional<LimitArgument> parse_limit(const std::string& text) {
  const auto equals = text.find('=');
  if (equals == std::string::npos) return std::nullopt;
  const auto comma = text.find(',', equals);
  if (comma == std::string::npos) return std::nullopt;
  LimitArgument limit;
  limit.name = text.substr(0, equals);
  try {
    std::size_t used_low = 0, used_high = 0;
    const std::string low_text = text.substr(equals + 1, comma - equals - 1);
    const std::string high_text = text.substr(comma + 1);
    limit.low = std::stod(low_text, &used_low);
    limit.high = std::stod(high_text, &used_high);
    if (used_low != low_text.size() || used_high != high_text.size()) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!std::isfinite(limit.low) || !std::isfinite(limit.high)) return std::nullopt;
  return limit;
}

}  // namespace kv::cli
