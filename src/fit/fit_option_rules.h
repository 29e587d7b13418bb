// The one rule for the options of every fit (Woodhull, barrier, PNP): counts within bounds that
// keep the work of a fit countable and its memory small, limits that are finite and ordered.
// Each check returns the refusal in words, naming the option, or nothing when the value is good.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// Bounds of the counted options. The Woodhull fit's --iterations caps its evaluations, the
// others' caps the iterations of each start.
inline constexpr long long kMaxStartsOption = 10000;
inline constexpr long long kMaxIterationsOption = 10000;
inline constexpr long long kMaxWoodhullEvaluationsOption = 1000000;

// `option` as typed (e.g. "--starts"), its value, and the inclusive range it must lie in.
std::optional<std::string> check_count_option(std::string_view option, long long value,
                                              long long low, long long high);

// A fit variable's limits: both finite and low <= high. `where` names the source, e.g.
// "--limit kd" or "the fit limits of barrier_ga1".
std::optional<std::string> check_limits(std::string_view where, double low, double high);

}  // namespace kv
