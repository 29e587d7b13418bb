/*
 * Scans a curve from its first point for the first value of opposite sign and interpolates there,
 * so later crossings are ignored. GetVReversal applies this to the simulated current and, in the
 * Woodhull model, to the blocked current.
 */
#include "models/reversal.h"

#include <algorithm>

namespace kv {

std::optional<double> zero_crossing(const double* x, const double* y, int n) {
  if (n < 2) return std::nullopt;
  // A first value of exactly 0 makes the scan look for a positive value.
  const bool look_for_negative = y[0] > 0;
  for (int i = 1; i < n; ++i) {
    const bool changed = look_for_negative ? y[i] < 0 : y[i] > 0;
    if (!changed) continue;
    if (x[i] == x[i - 1]) return std::nullopt;
    // Straight line through the two points around the change: y = s*x + b.
    const double s = (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    // Points (-10, -1) and (10, 3) give s = 0.2 and b = 1, hence a crossing at -5.
    const double b = y[i - 1] - s * x[i - 1];
    if (s == 0.0) return std::nullopt;
    return (-1 * b) / s;
  }
  return std::nullopt;
}

ReversalPotentials GetVReversal(const ModelState& s, int n) {
  n = std::clamp(n, 0, kMaxSimulatedPoints);
  ReversalPotentials found;
  found.current_mV = zero_crossing(s.x.data(), s.current.data(), n);
  found.has_blocked_curve = s.active_model == ModelKind::Woodhull;
  if (found.has_blocked_curve) {
    found.blocked_mV = zero_crossing(s.x.data(), s.blocked_current.data(), n);
  }
  return found;
}

}  // namespace kv
