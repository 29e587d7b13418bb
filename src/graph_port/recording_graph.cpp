/*
 * Keeps each drawing call as a RecordedPlot appended to one list, in drawing order. Naming changes
 * the last entry, so it must follow the plot it names.
 */
#include "graph_port/recording_graph.h"

namespace kv {

void RecordingGraph::delete_plots(bool /*immediate*/) {
  plots_.clear();
  ++deletions_;
}
void RecordingGraph::plot_xy(std::span<const double> x, std::span<const double> y, PlotStyle style,
                             Rgb color) {
  // The points are copied, since callers such as plot_finite_series pass spans over local vectors.
  plots_.push_back({RecordedPlot::Kind::Curve,
                    {x.begin(), x.end()},
                    {y.begin(), y.end()},
                    style,
                    color,
                    {},
                    {}});
}
void RecordingGraph::plot_point(double x, double y, PlotStyle style, Rgb color) {
  plots_.push_back({RecordedPlot::Kind::Point, {x}, {y}, style, color, {}, {}});
}
void RecordingGraph::plot_line(double x1, double y1, double x2, double y2, Rgb color) {
  plots_.push_back(
      {RecordedPlot::Kind::Line, {x1, x2}, {y1, y2}, PlotStyle::ThinLine, color, {}, {}});
}

void RecordingGraph::name_last_plot(std::string_view name) {
  // A name given before anything is plotted is dropped.
  if (!plots_.empty()) plots_.back().name = name;
}

void RecordingGraph::plot_series(const Series& series) {
  plot_xy(series.x, series.y, series.style, series.color);
  // plot_xy has just appended an entry, so back() exists and is this series.
  plots_.back().name = series.name;
  plots_.back().y_sd.assign(series.y_sd.begin(), series.y_sd.end());
}

}  // namespace kv
