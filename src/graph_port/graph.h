// The drawing surface of the views: one graph that draws curves, points and lines in a few
// styles and colours under a title and two axis names, with a legend naming the series and
// error bars on measured points. The desktop program implements it with its plotting widget;
// RecordingGraph keeps what was drawn for figures and tests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

namespace colors {
inline constexpr Rgb black{0, 0, 0};
inline constexpr Rgb grey{160, 160, 160};
inline constexpr Rgb red{255, 0, 0};
inline constexpr Rgb blue{0, 0, 255};
inline constexpr Rgb dark_blue{0, 0, 128};
inline constexpr Rgb green{0, 255, 0};
inline constexpr Rgb dark_green{0, 128, 0};
inline constexpr Rgb dark_grey{128, 128, 128};
}  // namespace colors

enum class PlotStyle : std::uint8_t {
  ThinLine,
  FilledCircle,
  OpenCircle,
  OpenDiamond,
  Point,
  OpenSquare,
  OpenTriangle
};
enum class Axis : std::uint8_t { X, Y };

inline bool is_line(PlotStyle style) { return style == PlotStyle::ThinLine; }

// One series of a view as the legend names it: its points in one style and colour and, for
// measured points, the standard deviation of each y value, drawn as an error bar of +-1 SD.
struct Series {
  std::string name;  // the legend entry; empty: not in the legend
  std::span<const double> x, y;
  std::span<const double> y_sd;  // empty, or one per point (0 or not finite: no bar there)
  PlotStyle style = PlotStyle::ThinLine;
  Rgb color;
};

// The x and y ranges a graph shows.
struct ViewRange {
  double x_low = 0.0, x_high = 0.0, y_low = 0.0, y_high = 0.0;
  friend bool operator==(const ViewRange&, const ViewRange&) = default;
};

// One graph: the views decide what is drawn, the graph only draws it.
class Graph {
 public:
  virtual ~Graph() = default;
  virtual void set_title(std::string_view title) = 0;
  virtual void set_x_name(std::string_view name) = 0;
  virtual void set_y_name(std::string_view name) = 0;
  // immediate: redraw at once; otherwise the plots vanish with the next redraw.
  virtual void delete_plots(bool immediate) = 0;
  virtual void plot_xy(std::span<const double> x, std::span<const double> y, PlotStyle style,
                       Rgb color) = 0;
  virtual void plot_point(double x, double y, PlotStyle style, Rgb color) = 0;
  virtual void plot_line(double x1, double y1, double x2, double y2, Rgb color) = 0;
  virtual void lock_axis(Axis axis) = 0;
  // Names the plot drawn last in the graph's legend; unnamed plots stay out of the legend.
  virtual void name_last_plot(std::string_view /*name*/) {}
  // A light band between two curves over the same x (a confidence band), drawn under the
  // other plots and named in the legend when `name` is not empty; a graph that draws no bands
  // leaves it out.
  virtual void plot_band(std::span<const double> /*x*/, std::span<const double> /*low*/,
                         std::span<const double> /*high*/, Rgb /*color*/,
                         std::string_view /*name*/) {}
  // The axis ranges shown (after the user's zoom and pan), and a range to show; a graph
  // without a view of its own has none.
  virtual std::optional<ViewRange> view_range() const { return std::nullopt; }
  virtual void set_view_range(const ViewRange& /*range*/) {}
  // A whole series; a graph that draws no error bars leaves them out.
  virtual void plot_series(const Series& series) {
    plot_xy(series.x, series.y, series.style, series.color);
    if (!series.name.empty()) name_last_plot(series.name);
  }
};

}  // namespace kv
