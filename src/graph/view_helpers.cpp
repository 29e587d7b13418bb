// Texts, the sparse-ramp rule and curve drawing shared by the main-graph views.
#include "graph/view_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kv {

std::string_view exit_label(ViewKind kind) { return kind == ViewKind::Current ? "+EXIT" : "EXIT"; }

std::string_view enter_label(ViewKind kind) {
  return kind == ViewKind::Current ? "+ENTER" : "ENTER";
}

void set_view_texts(Graph& graph, const MainViewTexts& texts) {
  graph.set_title(texts.title);
  graph.set_y_name(texts.y_name);
  if (texts.x_name) graph.set_x_name(*texts.x_name);
}

bool is_sparse_ramp(const ModelState& state) {
  const int k = std::clamp(state.current_parameter, 1, kNumParamLists);
  return std::abs(state.list(k).voltage_step) > 0.003;  // V
}

void plot_finite(Graph& graph, std::span<const double> x, std::span<const double> y,
                 PlotStyle style, Rgb color) {
  const std::size_t n = std::min(x.size(), y.size());
  const auto is_finite = [&](std::size_t i) { return std::isfinite(x[i]) && std::isfinite(y[i]); };
  bool all_finite = true;
  for (std::size_t i = 0; i < n && all_finite; ++i) all_finite = is_finite(i);
  if (all_finite) {
    if (n > 0) graph.plot_xy(x.first(n), y.first(n), style, color);
    return;
  }
  if (style == PlotStyle::ThinLine) {
    std::size_t i = 0;
    while (i < n) {
      while (i < n && !is_finite(i)) ++i;
      const std::size_t start = i;
      while (i < n && is_finite(i)) ++i;
      if (i > start)
        graph.plot_xy(x.subspan(start, i - start), y.subspan(start, i - start), style, color);
    }
    return;
  }
  // Unconnected markers: gather the finite points into one plot.
  SimArray kept_x{}, kept_y{};
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!is_finite(i)) continue;
    if (kept == kept_x.size()) {
      graph.plot_xy(std::span(kept_x), std::span(kept_y), style, color);
      kept = 0;
    }
    kept_x[kept] = x[i];
    kept_y[kept] = y[i];
    ++kept;
  }
  if (kept > 0) {
    graph.plot_xy(std::span(kept_x).first(kept), std::span(kept_y).first(kept), style, color);
  }
}

void plot_simulated_curve(Graph& graph, const SimArray& x, const SimArray& y, int n, Rgb line_color,
                          std::optional<Rgb> marker_color, std::string_view name) {
  const auto count = static_cast<std::size_t>(std::clamp(n, 0, kMaxSimulatedPoints));
  const auto xs = std::span(x).first(count);
  const auto ys = std::span(y).first(count);
  plot_finite(graph, xs, ys, PlotStyle::ThinLine, line_color);
  if (!name.empty() && count > 0) graph.name_last_plot(name);
  if (marker_color) plot_finite(graph, xs, ys, PlotStyle::FilledCircle, *marker_color);
}

std::optional<Rgb> sparse_markers(const ModelState& state, Rgb color) {
  if (is_sparse_ramp(state)) return color;
  return std::nullopt;
}

}  // namespace kv
