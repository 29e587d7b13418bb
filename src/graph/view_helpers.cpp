// Texts, the sparse-ramp rule and curve drawing shared by the main-graph views.
#include "graph/view_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace kv {

std::string_view exit_label(ViewKind kind) { return kind == ViewKind::Current ? "+EXIT" : "EXIT"; }

std::string_view enter_label(ViewKind kind) {
  return kind == ViewKind::Current ? "+ENTER" : "ENTER";
}

void set_view_texts(Graph& graph, const MainViewTexts& texts) {
  graph.set_title(texts.title);
  graph.set_y_name(texts.y_name);
  // Without an x name in the texts, the graph keeps the x name it already has.
  if (texts.x_name) graph.set_x_name(*texts.x_name);
}

bool is_sparse_ramp(const ModelState& state) {
  // The clamp makes an out-of-range list number pick an existing list: 0 reads list 1.
  const int k = std::clamp(state.current_parameter, 1, kNumParamLists);
  return std::abs(state.list(k).voltage_step) > 0.003;  // V
}

void plot_finite(Graph& graph, std::span<const double> x, std::span<const double> y,
                 PlotStyle style, Rgb color) {
  plot_finite_series(graph, Series{{}, x, y, {}, style, color});
}

// Points past the shorter of x and y are ignored. A series with no gaps goes to the graph in one
// call; otherwise a line is split into runs and markers are filtered. For y = 1, 2, NaN, 4, a line
// gives one run of two points and one of a single point, while markers give one plot of three.
void plot_finite_series(Graph& graph, const Series& series) {
  const std::size_t n = std::min(series.x.size(), series.y.size());
  const bool has_sd = !series.y_sd.empty();
  const auto& x = series.x;
  const auto& y = series.y;
  const auto is_finite = [&](std::size_t i) { return std::isfinite(x[i]) && std::isfinite(y[i]); };
  // With fewer SDs than points the whole-series path is closed, because first(n) on the shorter
  // span would be out of bounds.
  bool all_finite = !has_sd || series.y_sd.size() >= n;
  for (std::size_t i = 0; i < n && all_finite; ++i) all_finite = is_finite(i);
  if (all_finite) {
    if (n == 0) return;
    Series whole = series;
    whole.x = x.first(n);
    whole.y = y.first(n);
    if (has_sd) whole.y_sd = series.y_sd.first(n);
    graph.plot_series(whole);
    return;
  }
  if (is_line(series.style)) {
    // The legend names the first run only.
    Series run = series;
    // A line that goes through the run path is drawn without error bars.
    run.y_sd = {};
    std::size_t i = 0;
    while (i < n) {
      while (i < n && !is_finite(i)) ++i;
      const std::size_t start = i;
      while (i < n && is_finite(i)) ++i;
      // An empty run arises only when the remaining points are all non-finite.
      if (i == start) continue;
      run.x = x.subspan(start, i - start);
      run.y = y.subspan(start, i - start);
      graph.plot_series(run);
      run.name.clear();
    }
    return;
  }
  // Unconnected markers: the finite points, with their SDs, as one plot.
  std::vector<double> kept_x, kept_y, kept_sd;
  for (std::size_t i = 0; i < n; ++i) {
    if (!is_finite(i)) continue;
    kept_x.push_back(x[i]);
    kept_y.push_back(y[i]);
    // A missing SD becomes 0, which means no bar, so kept_sd stays in step with the kept points.
    if (has_sd) kept_sd.push_back(i < series.y_sd.size() ? series.y_sd[i] : 0.0);
  }
  if (kept_x.empty()) return;
  Series kept = series;
  // These spans point into the local vectors, so they are valid only during the plot_series call.
  kept.x = kept_x;
  kept.y = kept_y;
  kept.y_sd = kept_sd;
  graph.plot_series(kept);
}

void plot_model_lines(Graph& graph, std::span<const double> voltage_mV,
                      std::span<const double> model, std::span<const int> group,
                      std::string_view name, Rgb color) {
  const std::size_t n = std::min(voltage_mV.size(), model.size());
  // Points beyond the end of `group` count as group 0.
  const auto group_of = [&](std::size_t i) { return i < group.size() ? group[i] : 0; };
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  // A voltage that is not a number sorts last; the line leaves it out.
  const auto key = [&](std::size_t i) {
    // NaN compares false with everything, which would break the ordering the sort requires, so it
    // is given infinity as its key.
    return std::isnan(voltage_mV[i]) ? INFINITY : voltage_mV[i];
  };
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
    if (group_of(a) != group_of(b)) return group_of(a) < group_of(b);
    return key(a) < key(b);
  });
  std::string legend(name);
  std::vector<double> x, y;
  for (std::size_t k = 0; k < n; ++k) {
    x.push_back(voltage_mV[order[k]]);
    y.push_back(model[order[k]]);
    // Points collect until the next one belongs to another group: groups 0, 0, 1 give a line at k
    // = 1 and another at k = 2.
    if (k + 1 < n && group_of(order[k + 1]) == group_of(order[k])) continue;
    plot_finite_series(graph, Series{legend, x, y, {}, PlotStyle::ThinLine, color});
    if (!x.empty()) legend.clear();
    x.clear();
    y.clear();
  }
}

void plot_simulated_curve(Graph& graph, const SimArray& x, const SimArray& y, int n, Rgb line_color,
                          std::optional<Rgb> marker_color, std::string_view name) {
  // A negative n becomes 0, and then nothing is drawn.
  const auto count = static_cast<std::size_t>(std::clamp(n, 0, kMaxSimulatedPoints));
  const auto xs = std::span(x).first(count);
  const auto ys = std::span(y).first(count);
  plot_finite_series(graph, Series{std::string(name), xs, ys, {}, PlotStyle::ThinLine, line_color});
  // The markers come second so that they lie over the line, and they carry no legend name.
  if (marker_color) plot_finite(graph, xs, ys, PlotStyle::FilledCircle, *marker_color);
}

std::optional<Rgb> sparse_markers(const ModelState& state, Rgb color) {
  if (is_sparse_ramp(state)) return color;
  return std::nullopt;
}

}  // namespace kv
