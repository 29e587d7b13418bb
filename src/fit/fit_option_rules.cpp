/*
 * Checks a fit option's count or pair of limits and returns either nothing or a message with the
 * source and the offending values, leaving it to the caller to show it.
 */
#include "fit/fit_option_rules.h"

#include <cmath>
#include <cstdio>

namespace kv {
namespace {

std::string limit_text(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", x);
  return buffer;
}

}  // namespace

std::optional<std::string> check_count_option(std::string_view option, long long value,
                                              long long low, long long high) {
  if (value >= low && value <= high) return std::nullopt;
  return std::string(option) + " takes a whole number from " + std::to_string(low) + " to " +
         std::to_string(high) + ": " + std::to_string(value);
}

std::optional<std::string> check_limits(std::string_view where, double low, double high) {
  // Must come before the order test: a comparison with NaN is false, so NaN limits would pass it.
  if (!std::isfinite(low) || !std::isfinite(high))
    return std::string(where) + ": the limits must be finite numbers (" + limit_text(low) + ", " +
           limit_text(high) + ")";
  // Equal limits pass.
  if (low > high)
    return std::string(where) + ": the low limit " + limit_text(low) + " is above the high limit " +
           limit_text(high);
  return std::nullopt;
}

}  // namespace kv
