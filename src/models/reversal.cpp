#include "models/reversal.h"

#include <algorithm>

namespace kv {

std::optional<double> zero_crossing(const double* x, const double* y, int n) {
  if (n < 2) return std::nullopt;
  const bool look_for_negative = y[0] > 0;
  for (int i = 1; i < n; ++i) {
    const bool changed = look_for_negative ? y[i] < 0 : y[i] > 0;
    if (!changed) continue;
    if (x[i] == x[i - 1]) return std::nullopt;
    // Straight line through the two points around the change: y = s*x + b.
    const double s = (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    const double b = y[i - 1] - s * x[i - 1];
    if (s == 0.0) return std::nullopt;
    return (-1 * b) / s;
  }
  return std::nullopt;
}

namespace {

std::optional<double> mark_and_show(const double* x, const double* y, int n, Ui& ui, Ctl field) {
  const auto vrev = zero_crossing(x, y, n);
  if (vrev) {
    ui.main_graph.plot_point(*vrev, 0.0, PlotStyle::Point, colors::black);
    ui.panels.set_number(field, *vrev);
  }
  return vrev;
}

}  // namespace

std::optional<double> GetVReversal(const ModelState& s, Ui& ui, int n) {
  n = std::clamp(n, 0, kMaxSimulatedPoints);
  const auto vrev = mark_and_show(s.x.data(), s.current.data(), n, ui, Ctl::MainVrev);
  if (s.MODEL == WOODHULL_MODEL) {
    ui.panels.set_visible(Ctl::MainVrevBlocked, true);
    mark_and_show(s.x.data(), s.blocked_current.data(), n, ui, Ctl::MainVrevBlocked);
  } else {
    ui.panels.set_visible(Ctl::MainVrevBlocked, false);
  }
  return vrev;
}

}  // namespace kv
