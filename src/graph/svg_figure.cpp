// SVG figures of recorded graphs: axis ranges and ticks from the data, the frame and texts,
// curves as polylines and markers in their shapes, error bars of measured points, a legend of
// the named series, written atomically.
#include "graph/svg_figure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "io/text_file.h"

namespace kv {
namespace {

constexpr double kMarginFraction = 0.05;  // of the data span, on each side
constexpr int kTargetIntervals = 6;
// Upper limit on the tick count, which also bounds the loop in nice_ticks.
constexpr int kMaxTicks = 100;

// Plot frame inside the figure, in px from the top-left corner.
constexpr double kFrameLeft = 90, kFrameRight = 80, kFrameTop = 50, kFrameBottom = 80;
constexpr double kMarkerRadius = 3.5, kDiamondHalf = 4.5, kPointHalf = 1.2;  // px

constexpr double kSquareHalf = 3.2, kTriangleHalf = 4.0, kWhiskerHalf = 2.0;  // px
// Legend box: rows of a sample and a name, in the corner of the frame the data leave emptiest.
constexpr double kLegendRow = 17, kLegendPad = 6, kLegendSample = 22;  // px
// Nothing here measures text, so the legend's width is estimated from the length of the longest
// name.
constexpr double kCharWidth = 7.2;     // px, a generous mean width of a 13 px sans-serif character
// Below one half, so the four corners do not overlap and a point counts for one corner at most.
constexpr double kCornerShare = 0.35;  // of each axis span: the corner a legend may cover

// Starts inverted, with low above high, so the first finite value sets both ends and an inverted
// range means that no data came in.
struct Range {
  double low = INFINITY, high = -INFINITY;
  void include(double v) {
    // One infinite value would stretch the axis without limit, and a NaN has no place on it.
    if (!std::isfinite(v)) return;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  // Widens the data range by a margin; an empty range becomes [0, 1] and a single value gets a
  // span of its own so that it is drawn inside the frame.
  Range padded() const {
    if (low > high) return {0, 1};
    if (low == high) {
      // A single value of 5 gives 4.5 to 5.5. Zero has no magnitude to take a tenth of, so it gets
      // -1 to 1.
      const double half = low == 0 ? 1 : std::abs(low) * 0.1;
      return {low - half, high + half};
    }
    // Data from 0 to 100 get a margin of 5 and an axis from -5 to 105.
    const double margin = (high - low) * kMarginFraction;
    // For huge values high - low can overflow to infinity; the range is then returned without a
    // margin instead of with infinite ends.
    if (!std::isfinite(margin)) return *this;
    return {low - margin, high + margin};
  }
};

// The legend: the first plot of each name, in the order drawn.
std::vector<const RecordedPlot*> legend_entries(const RecordingGraph& graph) {
  // The entries are pointers, not copies, so they can be used only while the graph keeps its plots
  // unchanged.
  std::vector<const RecordedPlot*> entries;
  for (const RecordedPlot& plot : graph.plots()) {
    if (plot.name.empty()) continue;
    const bool seen =
        std::ranges::any_of(entries, [&](const RecordedPlot* e) { return e->name == plot.name; });
    if (!seen) entries.push_back(&plot);
  }
  return entries;
}

// A point on the plot frame from data coordinates.
struct Mapping {
  // px and py divide by the span, so high must differ from low; write_svg_figure passes padded
  // ranges for that reason.
  Range x, y;
  double left, right, top, bottom;  // px
  double px(double v) const { return left + (v - x.low) / (x.high - x.low) * (right - left); }
  // SVG's y grows downwards, so the value is subtracted from the bottom. With an axis of 0 to 10
  // and a frame from 50 to 420 px, 0 maps to 420, 5 to 235 and 10 to 50.
  double py(double v) const { return bottom - (v - y.low) / (y.high - y.low) * (bottom - top); }
};

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

std::string rgb(Rgb c) {
  // to_string turns the components into digits even if they are bytes, which a stream would print
  // as characters.
  return "rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// Escapes XML's special characters and leaves out control characters XML 1.0 forbids.
std::string xml_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // letters such as the Å of an axis name would be dropped.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
    }
  }
  return out;
}

// View titles carry leading blanks that centred them in a fixed-width title bar.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // For "  Fit " the first and last characters kept are at 2 and 4, which gives a length of 3.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// `text` is escaped but `extra` goes into the tag as it is, so it must be complete attributes with
// a leading blank. y is the baseline of the text, not its middle.
void text_element(std::ostream& out, double x, double y, std::string_view anchor,
                  std::string_view text, std::string_view extra = {}) {
  if (text.empty()) return;
  out << "<text x=\"" << number(x) << "\" y=\"" << number(y) << "\" text-anchor=\"" << anchor << '"'
      << extra << '>' << xml_text(text) << "</text>\n";
}

// Takes pixels, so that curves and legend samples share the same shapes. Colour comes from the
// enclosing group: filled shapes switch off its stroke, open ones its fill.
void marker_at(std::ostream& out, double px, double py, PlotStyle style) {
  const std::string cx = number(px), cy = number(py);
  switch (style) {
    case PlotStyle::ThinLine:
    case PlotStyle::Point:
      out << "<rect x=\"" << number(px - kPointHalf) << "\" y=\"" << number(py - kPointHalf)
          << "\" width=\"" << number(2 * kPointHalf) << "\" height=\"" << number(2 * kPointHalf)
          << "\" stroke=\"none\"/>\n";
      break;
    case PlotStyle::FilledCircle:
      out << "<circle cx=\"" << cx << "\" cy=\"" << cy << "\" r=\"" << kMarkerRadius
          << "\" stroke=\"none\"/>\n";
      break;
    case PlotStyle::OpenCircle:
      out << "<circle cx=\"" << cx << "\" cy=\"" << cy << "\" r=\"" << kMarkerRadius
          << "\" fill=\"none\"/>\n";
      break;
    case PlotStyle::OpenSquare:
      out << "<rect x=\"" << number(px - kSquareHalf) << "\" y=\"" << number(py - kSquareHalf)
          << "\" width=\"" << number(2 * kSquareHalf) << "\" height=\"" << number(2 * kSquareHalf)
          << "\" fill=\"none\"/>\n";
      break;
    case PlotStyle::OpenTriangle:
      // The tip is 4 px above the centre and the base 2.8 px below it, so the triangle points up
      // on the page.
      out << "<polygon points=\"" << number(px) << ',' << number(py - kTriangleHalf) << ' '
          << number(px + kTriangleHalf) << ',' << number(py + kTriangleHalf * 0.7) << ' '
          << number(px - kTriangleHalf) << ',' << number(py + kTriangleHalf * 0.7)
          << "\" fill=\"none\"/>\n";
      break;
    case PlotStyle::OpenDiamond:
      out << "<polygon points=\"" << number(px) << ',' << number(py - kDiamondHalf) << ' '
          << number(px + kDiamondHalf) << ',' << number(py) << ' ' << number(px) << ','
          << number(py + kDiamondHalf) << ' ' << number(px - kDiamondHalf) << ',' << number(py)
          << "\" fill=\"none\"/>\n";
      break;
  }
}

// A thin-line curve as one polyline per run of finite points.
void polylines(std::ostream& out, const Mapping& m, const RecordedPlot& plot) {
  const std::size_t n = std::min(plot.x.size(), plot.y.size());
  std::size_t i = 0;
  while (i < n) {
    while (i < n && !(std::isfinite(plot.x[i]) && std::isfinite(plot.y[i]))) ++i;
    // Values 1, 2, NaN, 4 give a line through the first two; the NaN ends that run, and the 4
    // alone is skipped. Each pass moves i past at least one element, so the loop ends.
    const std::size_t start = i;
    while (i < n && std::isfinite(plot.x[i]) && std::isfinite(plot.y[i])) ++i;
    if (i - start < 2) continue;  // a lone point makes no line
    out << "<polyline points=\"";
    for (std::size_t k = start; k < i; ++k) {
      out << (k > start ? " " : "") << number(m.px(plot.x[k])) << ',' << number(m.py(plot.y[k]));
    }
    out << "\"/>\n";
  }
}

void marker(std::ostream& out, const Mapping& m, double x, double y, PlotStyle style) {
  marker_at(out, m.px(x), m.py(y), style);
}

// y_sd may be empty or shorter than the data; points without a positive, finite SD get no bar.
bool has_bar(const RecordedPlot& plot, std::size_t i) {
  return i < plot.y_sd.size() && std::isfinite(plot.y_sd[i]) && plot.y_sd[i] > 0;
}

// Bars of +-1 SD with short whiskers, a lighter shade of the points' colour.
void error_bars(std::ostream& out, const Mapping& m, const RecordedPlot& plot) {
  if (plot.y_sd.empty()) return;
  // Mixes one part colour with two parts white: 0 becomes 170, 220 becomes 243 and 255 stays. The
  // sum is computed as int, so it does not overflow a byte.
  const auto lighter = [](std::uint8_t v) { return static_cast<std::uint8_t>((v + 2 * 255) / 3); };
  const Rgb shade{lighter(plot.color.r), lighter(plot.color.g), lighter(plot.color.b)};
  out << "<g stroke=\"" << rgb(shade) << "\" stroke-width=\"1\">\n";
  const std::size_t n = std::min(plot.x.size(), plot.y.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!has_bar(plot, i) || !std::isfinite(plot.x[i]) || !std::isfinite(plot.y[i])) continue;
    const std::string px = number(m.px(plot.x[i]));
    const std::string left = number(m.px(plot.x[i]) - kWhiskerHalf);
    const std::string right = number(m.px(plot.x[i]) + kWhiskerHalf);
    // low and high refer to data values; on the page low has the larger y. The path then draws the
    // vertical bar and a 4 px whisker at each end.
    const std::string low = number(m.py(plot.y[i] - plot.y_sd[i]));
    const std::string high = number(m.py(plot.y[i] + plot.y_sd[i]));
    out << "<path d=\"M" << px << ',' << low << 'V' << high << 'M' << left << ',' << low << 'H'
        << right << 'M' << left << ',' << high << 'H' << right << "\"/>\n";
  }
  out << "</g>\n";
}

void draw_plot(std::ostream& out, const Mapping& m, const RecordedPlot& plot) {
  const std::string color = rgb(plot.color);
  out << "<g fill=\"" << color << "\" stroke=\"" << color << "\" stroke-width=\"1.2\">\n";
  const std::size_t n = std::min(plot.x.size(), plot.y.size());
  if (plot.kind == RecordedPlot::Kind::Band) {
    // The upper edge forwards and the lower edge back, filled lightly.
    std::string d;
    // y holds the lower edge and y_high the upper, so the band ends with the shortest of the three
    // arrays.
    const std::size_t bn = std::min(n, plot.y_high.size());
    for (std::size_t i = 0; i < bn; ++i) {
      d += (d.empty() ? "M" : "L") + number(m.px(plot.x[i])) + ',' + number(m.py(plot.y_high[i]));
    }
    // Tests before it decrements, so the unsigned index runs from bn - 1 down to 0, and the loop
    // is skipped when bn is 0.
    for (std::size_t i = bn; i-- > 0;) {
      d += 'L' + number(m.px(plot.x[i])) + ',' + number(m.py(plot.y[i]));
    }
    if (!d.empty()) out << "<path d=\"" << d << "Z\" fill-opacity=\"0.2\" stroke=\"none\"/>\n";
  } else if (plot.kind == RecordedPlot::Kind::Line) {
    // A line needs exactly two points, both finite; otherwise its group stays empty.
    if (n == 2 && std::isfinite(plot.x[0]) && std::isfinite(plot.y[0]) &&
        std::isfinite(plot.x[1]) && std::isfinite(plot.y[1])) {
      out << "<line x1=\"" << number(m.px(plot.x[0])) << "\" y1=\"" << number(m.py(plot.y[0]))
          << "\" x2=\"" << number(m.px(plot.x[1])) << "\" y2=\"" << number(m.py(plot.y[1]))
          << "\"/>\n";
    }
  } else if (plot.kind == RecordedPlot::Kind::Curve && plot.style == PlotStyle::ThinLine) {
    // The outer group sets a fill colour for markers, which would fill the area under a polyline,
    // so it is switched off here.
    out << "<g fill=\"none\" stroke-linejoin=\"round\">\n";
    polylines(out, m, plot);
    out << "</g>\n";
  } else {
    // Handles single points and curves with a marker style; a non-finite point is skipped without
    // affecting its neighbours.
    for (std::size_t i = 0; i < n; ++i) {
      if (std::isfinite(plot.x[i]) && std::isfinite(plot.y[i]))
        marker(out, m, plot.x[i], plot.y[i], plot.style);
    }
  }
  out << "</g>\n";
}

// The legend box in the corner of the frame that holds the fewest data points: lower right,
// upper left, upper right, lower left, in that order among equals.
void legend(std::ostream& out, const Mapping& m, const RecordingGraph& graph) {
  const std::vector<const RecordedPlot*> entries = legend_entries(graph);
  if (entries.empty()) return;
  std::size_t longest = 0;
  for (const RecordedPlot* e : entries) longest = std::max(longest, e->name.size());
  // The three pads go left of the sample, between sample and name, and right of the name. A
  // longest name of 10 characters gives 18 + 22 + 72 = 112 px.
  const double width = 3 * kLegendPad + kLegendSample + kCharWidth * static_cast<double>(longest);
  const double height = 2 * kLegendPad + kLegendRow * static_cast<double>(entries.size());
  struct Corner {
    bool right, bottom;
  };
  constexpr std::array<Corner, 4> corners{
      {{true, true}, {false, false}, {true, false}, {false, true}}};
  std::array<int, 4> counts{};
  for (const RecordedPlot& plot : graph.plots()) {
    const std::size_t n = std::min(plot.x.size(), plot.y.size());
    for (std::size_t i = 0; i < n; ++i) {
      const double fx = (plot.x[i] - m.x.low) / (m.x.high - m.x.low);
      const double fy = (plot.y[i] - m.y.low) / (m.y.high - m.y.low);
      // Written as a negated test so that NaN, for which every comparison is false, is skipped
      // too.
      if (!(fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1)) continue;
      for (std::size_t k = 0; k < corners.size(); ++k) {
        // fx runs from left to right and fy from bottom to top, so a point at (0.9, 0.1) counts
        // for the lower right corner, and one at (0.5, 0.5) for none.
        const bool in_x = corners[k].right ? fx >= 1 - kCornerShare : fx <= kCornerShare;
        const bool in_y = corners[k].bottom ? fy <= kCornerShare : fy >= 1 - kCornerShare;
        if (in_x && in_y) ++counts[k];
      }
    }
  }
  // min_element returns the first of equal counts, so the order of `corners` decides ties.
  const Corner c =
      corners[static_cast<std::size_t>(std::ranges::min_element(counts) - counts.begin())];
  const double left = c.right ? m.right - kLegendPad - width : m.left + kLegendPad;
  const double top = c.bottom ? m.bottom - kLegendPad - height : m.top + kLegendPad;
  out << "<g class=\"legend\">\n<rect x=\"" << number(left) << "\" y=\"" << number(top)
      << "\" width=\"" << number(width) << "\" height=\"" << number(height)
      << "\" fill=\"white\" fill-opacity=\"0.85\" stroke=\"rgb(128,128,128)\" "
         "stroke-width=\"0.8\"/>\n";
  // y is the middle of a row: samples are centred on it, and the name's baseline lies 4 px lower
  // so that the text looks centred as well.
  double y = top + kLegendPad + kLegendRow / 2;
  for (const RecordedPlot* e : entries) {
    const std::string color = rgb(e->color);
    const double x0 = left + kLegendPad, x1 = x0 + kLegendSample;
    out << "<g fill=\"" << color << "\" stroke=\"" << color << "\" stroke-width=\"1.2\">\n";
    if (e->kind == RecordedPlot::Kind::Point || !is_line(e->style)) {
      marker_at(out, (x0 + x1) / 2, y, e->style);
    } else {
      out << "<line x1=\"" << number(x0) << "\" y1=\"" << number(y) << "\" x2=\"" << number(x1)
          << "\" y2=\"" << number(y) << "\"/>\n";
    }
    out << "</g>\n";
    text_element(out, x1 + kLegendPad, y + 4, "start", e->name, " fill=\"black\"");
    y += kLegendRow;
  }
  out << "</g>\n";
}

// Needs high above low, as the logarithm requires a positive interval; nice_ticks checks this
// first. For -5 to 105 the raw interval is 18.3, the magnitude 10 and the fraction 1.83, which
// rounds to 2 and gives a step of 20.
double tick_step(double low, double high) {
  // 1-2-5 rounding of the raw interval (Heckbert, "Nice numbers for graph labels", 1990).
  const double raw = (high - low) / kTargetIntervals;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double fraction = raw / magnitude;
  const double nice = fraction < 1.5 ? 1 : fraction < 3 ? 2 : fraction < 7 ? 5 : 10;
  return nice * magnitude;
}

void axes(std::ostream& out, const Mapping& m) {
  out << "<g stroke=\"black\" stroke-width=\"1\">\n";
  // Labels are collected apart from the tick marks because the marks' group has a black stroke,
  // which would thicken the letters. They follow in a group that sets only a fill.
  std::ostringstream labels;
  const auto x_ticks = nice_ticks(m.x.low, m.x.high);
  const auto y_ticks = nice_ticks(m.y.low, m.y.high);
  const double x_step = x_ticks.size() > 1 ? x_ticks[1] - x_ticks[0] : 1;
  const double y_step = y_ticks.size() > 1 ? y_ticks[1] - y_ticks[0] : 1;
  for (const double v : x_ticks) {
    const double px = m.px(v);
    out << "<line x1=\"" << number(px) << "\" y1=\"" << number(m.bottom) << "\" x2=\"" << number(px)
        << "\" y2=\"" << number(m.bottom + 5) << "\"/>\n";
    text_element(labels, px, m.bottom + 20, "middle", tick_label(v, x_step));
  }
  for (const double v : y_ticks) {
    const double py = m.py(v);
    out << "<line x1=\"" << number(m.left - 5) << "\" y1=\"" << number(py) << "\" x2=\""
        << number(m.left) << "\" y2=\"" << number(py) << "\"/>\n";
    text_element(labels, m.left - 8, py + 4, "end", tick_label(v, y_step));
  }
  out << "</g>\n<g fill=\"black\">\n" << labels.str() << "</g>\n";
}

}  // namespace

// Returns the multiples of a round step within the range, in ascending order, or nothing if the
// range is empty, reversed or not finite.
std::vector<double> nice_ticks(double low, double high) {
  if (!(std::isfinite(low) && std::isfinite(high) && high > low)) return {};
  const double step = tick_step(low, high);
  if (!(std::isfinite(step) && step > 0)) return {};
  // The small tolerance keeps a tick at the very end of the range when the division rounds
  // slightly past it. For -5 to 105 with step 20, k runs from 0 to 5 and the ticks from 0 to 100.
  const double first = std::ceil(low / step - 1e-9), last = std::floor(high / step + 1e-9);
  if (!(last - first < kMaxTicks)) return {};
  std::vector<double> ticks;
  // Multiplying avoids the rounding errors that repeated addition would build up. The test for
  // zero replaces a negative zero, which ceil(-0.25) yields.
  for (double k = first; k <= last; ++k) ticks.push_back(k == 0 ? 0.0 : k * step);
  return ticks;
}

std::string tick_label(double value, double step) {
  step = std::abs(step);
  if (!(step > 0) || !std::isfinite(step)) step = 1;
  // Rounding residue near zero is shown as plain 0. This also keeps zero away from the logarithm
  // further down.
  if (std::abs(value) < step * 1e-9) return "0";
  // The tolerance matters because axes takes the step as a difference of two ticks: 0.09999999999
  // still counts as 0.1, with exponent -1 instead of -2.
  const double step_exponent = std::floor(std::log10(step) + 1e-9);
  char text[48];
  if (step >= 1e-4 && std::abs(value) < 1e6) {
    // A step of 0.05 has exponent -2 and gives two decimals; a step of 20 has exponent 1 and gives
    // none.
    const int decimals = static_cast<int>(std::max(0.0, -step_exponent));
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
  }
  // Scientific: as many significant digits as separate neighbouring ticks, exponent bare.
  const double value_exponent = std::floor(std::log10(std::abs(value)));
  // Value 2500000 with step 500000 has exponents 6 and 5, hence two digits: "2.5e+06", shortened
  // below to "2.5e6".
  const int digits = static_cast<int>(std::clamp(value_exponent - step_exponent + 1, 1.0, 15.0));
  std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
  std::string label = text;
  const auto e = label.find('e');
  std::string exponent = label.substr(e + 1);
  const bool negative = exponent.front() == '-';
  // Removes sign and leading zeros, which is why the sign is read first. An exponent of "+00"
  // becomes empty and is written as 0.
  exponent.erase(0, exponent.find_first_not_of("+-0"));
  return label.substr(0, e) + "e" + (negative ? "-" : "") + (exponent.empty() ? "0" : exponent);
}

// Works in two passes over the plots: the first finds the axis ranges, the second draws with the
// resulting mapping. SVG paints later elements over earlier ones, so the order of the calls is the
// stacking order. On failure it returns false and sets `error`, which is otherwise left alone.
bool write_svg_figure(const RecordingGraph& graph, const FigureLabels& labels,
                      const std::string& path, std::string& error) {
  Range x, y;
  for (const auto& plot : graph.plots()) {
    const std::size_t n = std::min(plot.x.size(), plot.y.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (!(std::isfinite(plot.x[i]) && std::isfinite(plot.y[i]))) continue;
      x.include(plot.x[i]);
      y.include(plot.y[i]);
      // Bars widen the y range so that their ends stay inside the frame.
      if (has_bar(plot, i)) {
        y.include(plot.y[i] - plot.y_sd[i]);
        y.include(plot.y[i] + plot.y_sd[i]);
      }
    }
  }
  // The minimum size leaves a frame of 30 by 20 px after the margins, so its width and height stay
  // positive.
  const double width = std::max(labels.width_px, 200), height = std::max(labels.height_px, 150);
  const Mapping m{x.padded(),          y.padded(), kFrameLeft,
                  width - kFrameRight, kFrameTop,  height - kFrameBottom};

  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height
      << "\" font-family=\"Helvetica, Arial, sans-serif\" font-size=\"13\">\n"
      << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"white\"/>\n";
  // Drawn before the data so that it lies beneath them, and only if zero is inside the padded
  // range.
  if (m.y.low < 0 && m.y.high > 0) {
    svg << "<line x1=\"" << number(m.left) << "\" y1=\"" << number(m.py(0)) << "\" x2=\""
        << number(m.right) << "\" y2=\"" << number(m.py(0))
        << "\" stroke=\"rgb(128,128,128)\" stroke-width=\"1\" stroke-dasharray=\"6 4\"/>\n";
  }
  // Bars of every plot come before the first curve, so that no bar covers the points of another
  // plot.
  for (const auto& plot : graph.plots()) error_bars(svg, m, plot);
  for (const auto& plot : graph.plots()) draw_plot(svg, m, plot);
  svg << "<rect x=\"" << number(m.left) << "\" y=\"" << number(m.top) << "\" width=\""
      << number(m.right - m.left) << "\" height=\"" << number(m.bottom - m.top)
      << "\" fill=\"none\" stroke=\"black\" stroke-width=\"1\"/>\n";
  axes(svg, m);
  legend(svg, m, graph);

  svg << "<g fill=\"black\">\n";
  text_element(svg, (m.left + m.right) / 2, 30, "middle", trimmed(graph.title()),
               " font-size=\"15\"");
  text_element(svg, (m.left + m.right) / 2, m.bottom + 62, "middle", trimmed(graph.x_name()));
  const double y_middle = (m.top + m.bottom) / 2;
  // Rotating about the text's own anchor keeps the name centred on the frame while it reads
  // upwards.
  text_element(svg, 24, y_middle, "middle", trimmed(graph.y_name()),
               " transform=\"rotate(-90 24 " + number(y_middle) + ")\"");
  text_element(svg, m.right + 8, m.top + 14, "start", labels.exit_label);
  text_element(svg, m.right + 8, m.bottom - 6, "start", labels.enter_label);
  text_element(svg, m.left, m.bottom + 40, "start", labels.left_end_label);
  text_element(svg, m.right, m.bottom + 40, "end", labels.right_end_label);
  svg << "</g>\n</svg>\n";

  std::string reason;
  // The figure is complete in memory before the file is touched, so drawing cannot leave a partly
  // written file.
  if (!textio::write_file(path, svg.str(), &reason)) {
    error = textio::write_failure("figure", path, reason);
    return false;
  }
  return true;
}

}  // namespace kv
