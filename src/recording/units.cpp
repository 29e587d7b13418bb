/*
 * Splits a unit name into an SI prefix and a base letter and derives the factor to pA or mV from
 * the difference in powers of ten. The signal limit divides by the same factors, so it is
 * expressed in the file's own unit.
 */
#include "recording/units.h"

#include <string_view>

namespace kv::rec {
namespace {

// Power of ten of an SI prefix relative to the unit, or nothing for an unknown prefix.
std::optional<int> prefix_exponent(std::string_view prefix) {
  if (prefix.empty()) return 0;
  if (prefix == "m") return -3;
  // Micro may arrive as the letter u or in one of three byte forms, and each must give the same
  // exponent.
  if (prefix == "u" || prefix == "\xC2\xB5" || prefix == "\xCE\xBC" || prefix == "\xB5") return -6;
  if (prefix == "n") return -9;
  if (prefix == "p") return -12;
  if (prefix == "f") return -15;
  if (prefix == "k") return 3;
  return std::nullopt;
}

std::optional<double> multiplier(const std::string& unit, char base, int target_exponent) {
  std::string_view u(unit);
  while (!u.empty() && u.back() == ' ') u.remove_suffix(1);
  // Matching is case-sensitive and the base letter must come last, so "mv" gives nothing.
  if (u.empty() || u.back() != base) return std::nullopt;
  u.remove_suffix(1);
  const std::optional<int> exponent = prefix_exponent(u);
  if (!exponent) return std::nullopt;
  double factor = 1.0;
  // At most one of the two loops runs. For nA to pA the exponent goes from -9 to -12, three steps,
  // giving 1000; uV to mV divides three times, giving 0.001.
  for (int e = *exponent; e > target_exponent; --e) factor *= 10.0;
  for (int e = *exponent; e < target_exponent; ++e) factor /= 10.0;
  return factor;
}

}  // namespace

std::optional<double> to_picoamperes(const std::string& unit) { return multiplier(unit, 'A', -12); }

std::optional<double> to_millivolts(const std::string& unit) { return multiplier(unit, 'V', -3); }

double level_limit(const std::string& unit) {
  constexpr double kMaxVoltage_mV = 1e4;  // 10 V, as the parameter file holds
  constexpr double kMaxCurrent_pA = 1e9;  // 1 mA
  constexpr double kMaxOtherLevel = 1e9;
  // For a signal in V the factor is 1000, so the limit is 1e4 / 1000 = 10.
  if (const auto mV = to_millivolts(unit)) return kMaxVoltage_mV / *mV;
  if (const auto pA = to_picoamperes(unit)) return kMaxCurrent_pA / *pA;
  return kMaxOtherLevel;
}

}  // namespace kv::rec
