// A graph that keeps what it is asked to draw: the source of the SVG figures and what tests
// look at.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "graph_port/graph.h"

namespace kv {

// One thing a graph was asked to draw.
struct RecordedPlot {
  enum class Kind { Curve, Point, Line, Band } kind = Kind::Curve;
  std::vector<double> x, y;  // a point has one entry; a line two; a band: its lower edge
  PlotStyle style = PlotStyle::ThinLine;
  Rgb color;
  std::string name;          // its legend entry; empty: none
  std::vector<double> y_sd;  // error bars (+-1 SD) of a measured series; empty: none
  std::vector<double> y_high;  // a band's upper edge
};

class RecordingGraph final : public Graph {
 public:
  void set_title(std::string_view title) override { title_ = title; }
  void set_x_name(std::string_view name) override { x_name_ = name; }
  void set_y_name(std::string_view name) override { y_name_ = name; }
  void delete_plots(bool immediate) override;
  void plot_xy(std::span<const double> x, std::span<const double> y, PlotStyle style,
               Rgb color) override;
  void plot_point(double x, double y, PlotStyle style, Rgb color) override;
  void plot_line(double x1, double y1, double x2, double y2, Rgb color) override;
  void lock_axis(Axis axis) override { locked_.insert(axis); }
  void name_last_plot(std::string_view name) override;
  void plot_series(const Series& series) override;
  void plot_band(std::span<const double> x, std::span<const double> low,
                 std::span<const double> high, Rgb color, std::string_view name) override {
    RecordedPlot band{RecordedPlot::Kind::Band, {x.begin(), x.end()}, {low.begin(), low.end()},
                      PlotStyle::ThinLine, color, std::string(name), {},
                      {high.begin(), high.end()}};
    plots_.push_back(std::move(band));
  }
  std::optional<ViewRange> view_range() const override { return range_; }
  void set_view_range(const ViewRange& range) override { range_ = range; }

  const std::string& title() const { return title_; }
  const std::string& x_name() const { return x_name_; }
  const std::string& y_name() const { return y_name_; }
  // Plots drawn since the last deletion.
  const std::vector<RecordedPlot>& plots() const { return plots_; }
  int deletions() const { return deletions_; }
  bool is_locked(Axis axis) const { return locked_.contains(axis); }

 private:
  std::string title_, x_name_, y_name_;
  std::vector<RecordedPlot> plots_;
  int deletions_ = 0;
  std::set<Axis> locked_;
  std::optional<ViewRange> range_;
};

}  // namespace kv
