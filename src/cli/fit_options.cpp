#include "cli/fit_options.h"

#include <cmath>
#include <exception>

#include "fit/fit_option_rules.h"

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

std::optional<std::string> check_fit_options(const FitOptions& o) {
  if (o.starts) {
    if (auto refusal = check_count_option("--starts", *o.starts, 1, kMaxStartsOption))
      return refusal;
  }
  if (o.iterations) {
    const long long cap =
        o.model == "woodhull" ? kMaxWoodhullEvaluationsOption : kMaxIterationsOption;
    if (auto refusal = check_count_option("--iterations", *o.iterations, 1, cap)) return refusal;
  }
  for (const std::string& text : o.limits) {
    const auto limit = parse_limit(text);
    if (!limit) continue;  // each fit names its own variables in the refusal
    if (auto refusal = check_limits("--limit " + limit->name, limit->low, limit->high))
      return refusal;
  }
  return std::nullopt;
}

}  // namespace kv::cli
