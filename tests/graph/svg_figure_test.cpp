// SVG figures of recorded graphs: shapes and colours of the plots, escaping, ticks, the frame of
// an empty graph, non-finite points and write failures.
#include "graph/svg_figure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

int count(const std::string& text, const std::string& word) {
  int n = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// The text of every element that starts with `open` (e.g. "<polyline"), up to its end.
std::vector<std::string> elements(const std::string& svg, const std::string& open) {
  std::vector<std::string> found;
  for (auto at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1))
    found.push_back(svg.substr(at, svg.find('>', at) - at + 1));
  return found;
}

// The number of x,y pairs in a polyline's points.
int point_count(const std::string& polyline) {
  const auto start = polyline.find("points=\"") + 8;
  return count(polyline.substr(start, polyline.find('"', start) - start), ",");
}

std::string write_figure(const RecordingGraph& graph, const FigureLabels& labels = {}) {
  std::string error;
  EXPECT_TRUE(write_svg_figure(graph, labels, "figure.svg", error)) << error;
  return testing::read_file("figure.svg");
}

// A well-formed document has its root closed once at the end and nothing left as a temporary.
void expect_complete(const std::string& svg) {
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_EQ(count(svg, "<svg "), 1);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  EXPECT_EQ(count(svg, "<g"), count(svg, "</g>"));
  for (const auto& entry : fs::directory_iterator(".")) {
    EXPECT_EQ(entry.path().filename(), "figure.svg");
  }
}

TEST(SvgFigure, CurvesAndMarkersKeepTheirShapesColoursAndPoints) {
  testing::ScratchDir dir;
  RecordingGraph graph;
  graph.set_title("GHK Current-Voltage Graph");
  graph.set_x_name("Voltage (mV)");
  graph.set_y_name("Single Channel Current (pA)");
  const std::vector<double> x{-100, -50, 0, 50, 100}, y{-3, -1.5, 0.2, 1.4, 2.9};
  graph.plot_xy(x, y, PlotStyle::ThinLine, colors::black);
  graph.plot_xy(x, y, PlotStyle::FilledCircle, Rgb{12, 34, 56});
  graph.plot_xy(std::span(x).first(3), std::span(y).first(3), PlotStyle::OpenDiamond, colors::grey);
  graph.plot_xy(std::span(x).first(2), std::span(y).first(2), PlotStyle::OpenCircle, colors::red);
  graph.plot_point(12.5, 0, PlotStyle::Point, colors::dark_green);
  graph.plot_line(-100, 1, 100, 1, colors::blue);
  FigureLabels labels;
  labels.exit_label = "+EXIT";
  labels.enter_label = "+ENTER";
  const std::string svg = write_figure(graph, labels);
  expect_complete(svg);

  const auto lines = elements(svg, "<polyline");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(point_count(lines[0]), 5);
  EXPECT_NE(svg.find("stroke=\"rgb(0,0,0)\""), std::string::npos);
  EXPECT_EQ(count(svg, "<g fill=\"rgb(12,34,56)\""), 1);
  EXPECT_EQ(count(svg, "stroke=\"none\"/>"), 5 + 1);  // filled circles and the single point
  EXPECT_EQ(count(svg, "<polygon"), 3);
  EXPECT_EQ(count(svg, "r=\"3.5\" fill=\"none\""), 2);
  EXPECT_EQ(count(svg, "<g fill=\"rgb(0,128,0)\""), 1);
  EXPECT_EQ(count(svg, "<g fill=\"rgb(160,160,160)\""), 1);
  EXPECT_EQ(count(svg, "<g fill=\"rgb(0,0,255)\""), 1);
  EXPECT_EQ(count(svg, "stroke-dasharray"), 1);  // zero current lies inside -3..2.9 pA
  for (const char* text : {">GHK Current-Voltage Graph<", ">Voltage (mV)<",
                           ">Single Channel Current (pA)<", ">+EXIT<", ">+ENTER<"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
}

// The legend names each series once, in the order drawn, with a line or marker sample, in the
// corner the data leave empty; measured points carry their +-1 SD bars and the axis takes them.
TEST(SvgFigure, LegendAndErrorBarsOfMeasuredPoints) {
  testing::ScratchDir dir;
  RecordingGraph graph;
  // Falling from the upper left to the lower right: the upper right is empty.
  const std::vector<double> x{0, 2, 4, 6, 8, 10}, y{10, 8, 6, 4, 2, 0};
  const std::vector<double> sd{0.5, 0.5, 0, 0.5, 0.5, 3};
  graph.plot_series({"Barrier fit",
                     std::span(x).first(3),
                     std::span(y).first(3),
                     {},
                     PlotStyle::ThinLine,
                     colors::red});
  graph.plot_series({"",
                     std::span(x).last(3),
                     std::span(y).last(3),
                     {},
                     PlotStyle::ThinLine,
                     colors::red});  // the same line after a gap: no second entry
  graph.plot_series({"Measured", x, y, sd, PlotStyle::OpenCircle, colors::black});
  graph.plot_series({"Measured, blocked", x, y, {}, PlotStyle::OpenSquare, Rgb{100, 100, 100}});
  const std::string svg = write_figure(graph);
  expect_complete(svg);

  const auto fit = svg.find(">Barrier fit<"), measured = svg.find(">Measured<");
  ASSERT_NE(fit, std::string::npos);
  ASSERT_NE(measured, std::string::npos);
  EXPECT_LT(fit, measured);
  EXPECT_NE(svg.find(">Measured, blocked<"), std::string::npos);
  EXPECT_EQ(count(svg, "<text"), count(svg, "</text>"));
  EXPECT_EQ(count(svg, ">Barrier fit<"), 1);

  // Five bars (an SD of 0 draws none) in a lighter shade of black.
  EXPECT_EQ(count(svg, "<path d=\"M"), 5);
  EXPECT_NE(svg.find("<g stroke=\"rgb(170,170,170)\""), std::string::npos);
  // The last bar reaches 3 pA below 0: the y axis goes down that far (ticks every 2).
  EXPECT_NE(svg.find(">-2<"), std::string::npos);

  // Frame 90..720 x 50..480 px: the legend box lies in its upper right quarter.
  ASSERT_EQ(count(svg, "<g class=\"legend\">"), 1);
  const auto box = elements(svg.substr(svg.find("<g class=\"legend\">")), "<rect");
  ASSERT_FALSE(box.empty());
  const auto attribute = [&](const char* name) {
    const auto at = box[0].find(std::string(name) + "=\"") + std::string(name).size() + 2;
    return std::stod(box[0].substr(at));
  };
  EXPECT_GT(attribute("x"), (90 + 720) / 2.0);
  EXPECT_LT(attribute("y") + attribute("height"), (50 + 480) / 2.0);
}

TEST(SvgFigure, TextsAreEscapedAndOptionalLabelsLeftOut) {
  testing::ScratchDir dir;
  RecordingGraph graph;
  graph.set_title("   I<V & \"R>0\"");
  graph.plot_xy(std::vector<double>{0, 1}, std::vector<double>{1, 2}, PlotStyle::ThinLine,
                colors::black);
  FigureLabels labels;
  labels.left_end_label = "Extracellular";
  labels.right_end_label = "Intra<cell>";
  const std::string svg = write_figure(graph, labels);
  EXPECT_NE(svg.find(">I&lt;V &amp; &quot;R&gt;0&quot;<"), std::string::npos);
  EXPECT_NE(svg.find(">Extracellular<"), std::string::npos);
  EXPECT_NE(svg.find(">Intra&lt;cell&gt;<"), std::string::npos);
  EXPECT_EQ(svg.find("EXIT"), std::string::npos);
  EXPECT_EQ(svg.find("ENTER"), std::string::npos);
  EXPECT_EQ(svg.find("stroke-dasharray"), std::string::npos);  // y from 1 to 2: no zero line
}

TEST(SvgFigure, NonFinitePointsAreSkippedAndBreakTheLine) {
  testing::ScratchDir dir;
  RecordingGraph graph;
  const std::vector<double> x{-2, -1, 0, 1, 2, 3, 4}, y{1, 2, kNaN, 3, 4, 5, kInf};
  graph.plot_xy(x, y, PlotStyle::ThinLine, colors::black);
  graph.plot_xy(x, y, PlotStyle::OpenCircle, colors::red);
  graph.plot_point(kNaN, 1, PlotStyle::FilledCircle, colors::blue);
  const std::string svg = write_figure(graph);
  expect_complete(svg);
  const auto lines = elements(svg, "<polyline");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(point_count(lines[0]), 2);
  EXPECT_EQ(point_count(lines[1]), 3);
  EXPECT_EQ(count(svg, "<circle"), 5);
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
  // The infinite point does not stretch the range: y ticks stop near the largest finite value.
  EXPECT_EQ(svg.find(">6<"), std::string::npos);
}

TEST(SvgFigure, AnEmptyGraphStillGivesAFrame) {
  testing::ScratchDir dir;
  RecordingGraph graph;
  const std::string svg = write_figure(graph);
  expect_complete(svg);
  EXPECT_NE(svg.find("fill=\"none\" stroke=\"black\""), std::string::npos);
  EXPECT_GE(count(svg, "text-anchor=\"middle\""), 3);  // x tick labels
  EXPECT_EQ(svg.find("<polyline"), std::string::npos);
}

TEST(SvgFigure, NiceTicks) {
  struct Case {
    double low, high;
    std::vector<double> ticks;
  };
  const Case cases[] = {
      {0, 1, {0, 0.2, 0.4, 0.6, 0.8, 1}},
      {-105, 105, {-100, -50, 0, 50, 100}},
      {-3.1, 2.95, {-3, -2, -1, 0, 1, 2}},
      {0, 1.2e-5, {0, 2e-6, 4e-6, 6e-6, 8e-6, 1e-5, 1.2e-5}},
      {997, 1003, {997, 998, 999, 1000, 1001, 1002, 1003}},
      {1, 1, {}},
      {0, kInf, {}},
  };
  for (const auto& c : cases) {
    const auto ticks = nice_ticks(c.low, c.high);
    ASSERT_EQ(ticks.size(), c.ticks.size()) << c.low << ".." << c.high;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      EXPECT_TRUE(testing::near_rel(ticks[i], c.ticks[i], 1e-12, 1e-12)) << c.low << ".." << c.high;
    }
  }
}

TEST(SvgFigure, TickLabelsAreCompact) {
  struct Case {
    double value, step;
    const char* label;
  };
  const Case cases[] = {
      {0.6000000000000001, 0.2, "0.6"},
      {-100, 50, "-100"},
      {-1e-17, 0.1, "0"},
      {0.05, 0.05, "0.05"},
      {2e-6, 2e-6, "2e-6"},
      {1.5e6, 5e5, "1.5e6"},
      {1000, 1, "1000"},
  };
  for (const auto& c : cases) EXPECT_EQ(tick_label(c.value, c.step), c.label) << c.value;
}

TEST(SvgFigure, AnUnwritablePathFailsWithAReasonAndLeavesNothing) {
  testing::ScratchDir dir;
  RecordingGraph graph;
  fs::create_directory("taken.svg");
  for (const char* path : {"no/such/folder/figure.svg", "taken.svg"}) {
    std::string error;
    EXPECT_FALSE(write_svg_figure(graph, {}, path, error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  EXPECT_TRUE(fs::is_directory("taken.svg"));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST(SvgFigure, AFileAtTheTemporaryNameIsLeftAlone) {
  testing::ScratchDir dir;
  testing::write_file("figure.svg", "old");
  fs::create_directory("figure.svg.tmp");  // the temporary name is taken: another is chosen
  RecordingGraph graph;
  std::string error;
  ASSERT_TRUE(write_svg_figure(graph, {}, "figure.svg", error)) << error;
  EXPECT_NE(testing::read_file("figure.svg").find("</svg>"), std::string::npos);
  EXPECT_TRUE(fs::is_directory("figure.svg.tmp"));
}

}  // namespace
}  // namespace kv
