/*
 * Draws fitted model curves on the main graph and their residuals on a second plot, with one
 * palette serving both. Each drawing function starts by emptying its graph, so it has to run
 * before anything that should lie on top. Colours follow the curve's index, not its position in
 * the input, so a missing curve does not shift the others.
 */
#include "graph/fit_views.h"

#include <algorithm>
#include <array>
#include <string>

#include "graph/views.h"

namespace kv {
namespace {

// Colours that stay apart on white and from the grey of the measured curve.
constexpr std::array<Rgb, 6> kCurveColors = {{
    {220, 0, 0},
    {0, 70, 220},
    {0, 140, 0},
    {200, 0, 200},
    {230, 120, 0},
    {0, 150, 160},
}};

}  // namespace

Rgb fitted_curve_color(int index) {
  const auto n = static_cast<int>(kCurveColors.size());
  // The second modulo covers negative input: -1 % 6 is -1 in C++, plus 6 gives 5, while index 6
  // wraps to 0.
  return kCurveColors[static_cast<std::size_t>(((index % n) + n) % n)];
}

void draw_fitted_curves(ModelState& s, Graph& graph, std::span<const FittedCurve> curves,
                        std::string_view fit_name) {
  begin_main_view(s, graph, MainView::Fit);
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const FittedCurve& c = curves[i];
    const std::size_t n = std::min(c.voltage_mV.size(), c.current_pA.size());
    std::string name(fit_name);
    if (curves.size() > 1) name += ", list " + std::to_string(c.list);
    plot_model_lines(graph, std::span(c.voltage_mV).first(n), std::span(c.current_pA).first(n), {},
                     name, list_color(c.list));
  }
}

void draw_residuals(Graph& graph, std::span<const ResidualPoint> points) {
  graph.delete_plots(true);
  graph.set_title("");
  graph.set_x_name("Voltage (mV)");
  graph.set_y_name("Measured - model (pA)");
  if (points.empty()) return;
  const auto [low, high] = std::ranges::minmax(points, {}, &ResidualPoint::voltage_mV);
  graph.plot_line(low.voltage_mV, 0.0, high.voltage_mV, 0.0, colors::dark_grey);
  int curves = 0;
  // Highest index plus one, so gaps are allowed: curves 0 and 2 give three passes, and pass 1
  // plots nothing.
  for (const ResidualPoint& p : points) curves = std::max(curves, p.curve + 1);
  for (int c = 0; c < curves; ++c) {
    std::vector<double> x, y;
    for (const ResidualPoint& p : points) {
      if (p.curve != c) continue;
      x.push_back(p.voltage_mV);
      y.push_back(p.residual_pA);
    }
    if (!x.empty()) plot_finite(graph, x, y, PlotStyle::FilledCircle, fitted_curve_color(c));
  }
}

}  // namespace kv
