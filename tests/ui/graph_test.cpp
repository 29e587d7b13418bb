// The graph draws what it is asked in the exact colours and styles, and fits its axes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ui/qt_graph.h"

namespace kv::qt {
namespace {

// Plots small hand-made vectors on a QtGraph and reads the result back as data, through
// drawn_plots() and range(), so no pixels are compared. drawn_plots() answers in the order of the
// plotting calls, and the tests rely on that when they match an index to a call. Fitted ranges are
// checked as bounds, because the margin is left to the graph, while typed or locked ranges must
// come back exactly. Each test builds its own graph, so no state passes between them.
struct StyleCase {
  PlotStyle style;
  Rgb color;
  bool has_line;
  bool filled;
};

TEST(QtGraph, LogarithmicAxesShowThePositiveDataAndTypedRangesAreChecked) {
  QtGraph graph;
  const std::vector<double> x{-5.0, 0.01, 1.0, 100.0}, y{1.0, 2.0, 3.0, 4.0};
  graph.plot_xy(x, y, PlotStyle::ThinLine, colors::black);
  graph.set_log_scale(Axis::X, true);
  ASSERT_TRUE(graph.is_log_scale(Axis::X));
  // The -5.0 has no logarithm, so the fit may rest only on 0.01 to 100: the low end has to fall
  // between 0 and 0.01, the high end above 100.
  const auto [low, high] = graph.range(Axis::X);
  EXPECT_GT(low, 0.0);
  EXPECT_LT(low, 0.01);
  EXPECT_GT(high, 100.0);

  // A refused range is reported by a false return. The three cases are an end below 0 on a log
  // axis, ends in reverse order, and an end that is not finite.
  EXPECT_FALSE(graph.set_axis_range(Axis::X, -1.0, 10.0)) << "no 0 or below on a log axis";
  EXPECT_FALSE(graph.set_axis_range(Axis::Y, 3.0, 2.0));
  EXPECT_FALSE(graph.set_axis_range(Axis::Y, 0.0, std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(graph.set_axis_range(Axis::X, 0.1, 10.0));
  // An accepted range is taken as typed, with no margin added.
  EXPECT_EQ(graph.range(Axis::X), std::make_pair(0.1, 10.0));
  // On a linear axis the -5.0 counts again, so leaving the log scale must fit the data anew and
  // not keep the typed 0.1 to 10.
  graph.set_log_scale(Axis::X, false);
  EXPECT_LT(graph.range(Axis::X).first, -5.0);
}

TEST(QtGraph, DrawsEveryStyleInItsExactColour) {
  const StyleCase cases[] = {
      {PlotStyle::ThinLine, colors::black, true, false},
      {PlotStyle::FilledCircle, colors::red, false, true},
      {PlotStyle::OpenCircle, colors::dark_grey, false, false},
      {PlotStyle::OpenDiamond, colors::grey, false, false},
      {PlotStyle::Point, colors::dark_green, false, true},
      {PlotStyle::OpenSquare, colors::blue, false, false},
      {PlotStyle::OpenTriangle, colors::red, false, false},
  };
  QtGraph graph;
  const std::vector<double> x{-100.0, 0.0, 100.0}, y{-5.0, 0.0, 7.0};
  // The plots share the same points, so style and colour are all that tells them apart.
  for (const StyleCase& c : cases) graph.plot_xy(x, y, c.style, c.color);

  const std::vector<DrawnPlot> plots = graph.drawn_plots();
  // Has to stop the test on a mismatch, since the loop below uses one index for both plots and
  // cases.
  ASSERT_EQ(plots.size(), std::size(cases));
  for (std::size_t i = 0; i < plots.size(); ++i) {
    SCOPED_TRACE(i);
    const StyleCase& c = cases[i];
    const QColor expected(c.color.r, c.color.g, c.color.b);
    EXPECT_EQ(plots[i].x, x);
    EXPECT_EQ(plots[i].y, y);
    EXPECT_EQ(plots[i].has_line, c.has_line);
    EXPECT_EQ(plots[i].marker, c.style);
    // A line is judged by its pen, a marker by its outline and fill. An open marker must have a
    // fully transparent brush, not one in the background colour.
    if (c.has_line) {
      EXPECT_EQ(plots[i].line_color, expected);
      EXPECT_LE(plots[i].line_width, 1.0);
    } else {
      EXPECT_EQ(plots[i].marker_pen, expected);
      EXPECT_EQ(plots[i].marker_brush, c.filled ? expected : QColor(Qt::transparent));
    }
  }
}

TEST(QtGraph, PointsAndSegmentsKeepTheirOrderAndDropNonFiniteValues) {
  QtGraph graph;
  // An energy profile runs back and forth in x; the curve must not be sorted.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Five points go in and four come out: the NaN at index 3 is left out, and 0.2 stays behind 0.5.
  graph.plot_xy(std::vector<double>{0.0, 0.5, 0.2, nan, 1.0},
                std::vector<double>{1.0, 2.0, 3.0, 4.0, 5.0}, PlotStyle::ThinLine, colors::red);
  graph.plot_point(0.3, -1.0, PlotStyle::FilledCircle, colors::blue);
  graph.plot_line(0.5, -2.0, 0.5, 6.0, colors::dark_blue);
  // With its only point not finite, this call must add no plot at all, which is why four calls
  // give three plots.
  graph.plot_point(nan, 1.0, PlotStyle::FilledCircle, colors::blue);

  const auto plots = graph.drawn_plots();
  ASSERT_EQ(plots.size(), 3u);
  EXPECT_EQ(plots[0].x, (std::vector<double>{0.0, 0.5, 0.2, 1.0}));
  EXPECT_EQ(plots[1].x, std::vector<double>{0.3});
  EXPECT_EQ(plots[1].marker, PlotStyle::FilledCircle);
  // A segment is kept as a plot of two points, here from y -2 to y 6 at x 0.5.
  EXPECT_EQ(plots[2].y, (std::vector<double>{-2.0, 6.0}));
  EXPECT_TRUE(plots[2].has_line);
  EXPECT_EQ(plots[2].line_color, QColor(0, 0, 128));
}

// A measured series: named in the legend, its bars of +-1 SD on the points kept (a point that is
// not finite leaves with its SD), the y axis wide enough for the bars; a series without SDs has
// none.
TEST(QtGraph, SeriesAreNamedAndCarryErrorBars) {
  QtGraph graph;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The NaN in x has a finite y of 1.0 and an SD of 9.0 beside it; both must go, or the later SDs
  // would shift to the wrong points.
  const std::vector<double> x{-50.0, nan, 0.0, 50.0}, y{-10.0, 1.0, 0.0, 12.0};
  const std::vector<double> sd{1.0, 9.0, 0.0, 20.0};
  graph.plot_series({"Model", x, y, {}, PlotStyle::ThinLine, colors::red});
  graph.plot_series({"Measured", x, y, sd, PlotStyle::OpenCircle, colors::black});
  graph.redraw_now();

  EXPECT_EQ(graph.legend_names(), (QStringList{"Model", "Measured"}));
  const auto plots = graph.drawn_plots();
  ASSERT_EQ(plots.size(), 2u);
  EXPECT_TRUE(plots[0].error.empty());
  EXPECT_EQ(plots[1].name, "Measured");
  EXPECT_EQ(plots[1].x, (std::vector<double>{-50.0, 0.0, 50.0}));
  // An SD of 0 is a value like the others and keeps its place, so error stays parallel to x.
  EXPECT_EQ(plots[1].error, (std::vector<double>{1.0, 0.0, 20.0}));
  // The highest point is 12 with an SD of 20, so its bar ends at 12 + 20 = 32.
  EXPECT_GE(graph.range(Axis::Y).second, 32.0);
}

TEST(QtGraph, AxesFollowTheDataUnlessLocked) {
  QtGraph graph;
  graph.plot_xy(std::vector<double>{0.0, 1.0}, std::vector<double>{-10.0, 10.0},
                PlotStyle::ThinLine, colors::black);
  graph.redraw_now();
  const auto [x_low, x_high] = graph.range(Axis::X);
  EXPECT_LT(x_low, 0.0);
  EXPECT_GT(x_high, 1.0);
  EXPECT_LT(x_high - x_low, 1.5);  // a small margin, not a jump to a far range

  // Only x is locked. The second curve is far wider in both directions, so x must stay exactly as
  // it was while y grows to hold -100 to 100.
  graph.lock_axis(Axis::X);
  graph.plot_xy(std::vector<double>{-50.0, 50.0}, std::vector<double>{-100.0, 100.0},
                PlotStyle::ThinLine, colors::black);
  graph.redraw_now();
  EXPECT_EQ(graph.range(Axis::X), std::make_pair(x_low, x_high));
  EXPECT_LE(graph.range(Axis::Y).first, -100.0);
  EXPECT_GE(graph.range(Axis::Y).second, 100.0);

  // A flat curve still gets an axis of some height.
  QtGraph flat;
  // The data have no height here, so the axis has to open on both sides of 0 by itself.
  flat.plot_xy(std::vector<double>{0.0, 1.0}, std::vector<double>{0.0, 0.0}, PlotStyle::ThinLine,
               colors::black);
  flat.redraw_now();
  EXPECT_LT(flat.range(Axis::Y).first, 0.0);
  EXPECT_GT(flat.range(Axis::Y).second, 0.0);
}

TEST(QtGraph, DeletingRemovesEveryPlotAndKeepsTheNames) {
  QtGraph graph;
  graph.set_title("Gradients (Red=Ion1, Blue=Ion2, Green=Ion3)");
  graph.set_x_name("Voltage (mV)");
  graph.set_y_name("Macroscopic Current (pA) ");
  // Both ways of deleting must leave the list empty at once. A point is plotted in each round so
  // that there is something to delete.
  for (const bool immediate : {true, false}) {
    graph.plot_point(1.0, 1.0, PlotStyle::FilledCircle, colors::red);
    graph.delete_plots(immediate);
    EXPECT_TRUE(graph.drawn_plots().empty());
  }
  EXPECT_EQ(graph.title(), "Gradients (Red=Ion1, Blue=Ion2, Green=Ion3)");
  EXPECT_EQ(graph.x_name(), "Voltage (mV)");
  EXPECT_EQ(graph.y_name(), "Macroscopic Current (pA) ");
}

}  // namespace
}  // namespace kv::qt
