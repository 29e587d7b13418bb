// What a recorded graph drew, curve by curve (kind, style and colour), and the shapes the view
// tests expect.
#pragma once

#include <vector>

#include "ui_port/memory_ui.h"

namespace kv::testing {

struct Shape {
  RecordedPlot::Kind kind;
  PlotStyle style;
  Rgb color;
  friend bool operator==(const Shape&, const Shape&) = default;
};

inline std::vector<Shape> shapes(const RecordingGraph& graph) {
  std::vector<Shape> out;
  for (const auto& p : graph.plots()) out.push_back({p.kind, p.style, p.color});
  return out;
}

inline constexpr auto kCurve = RecordedPlot::Kind::Curve;
inline constexpr auto kPoint = RecordedPlot::Kind::Point;
inline Shape line(Rgb c) { return {kCurve, PlotStyle::ThinLine, c}; }
inline Shape dots(Rgb c) { return {kCurve, PlotStyle::FilledCircle, c}; }
inline Shape circles(Rgb c) { return {kCurve, PlotStyle::OpenCircle, c}; }
inline const Shape kVrevMark{kPoint, PlotStyle::Point, colors::black};

}  // namespace kv::testing
