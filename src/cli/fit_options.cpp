#include "cli/fit_options.h"

#include "fit/fit_option_rules.h"
#include "requests/fit_request.h"

namespace kv::cli {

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
