/*
 * Draws series and markers through a range in view, kept beside a second range that holds all the
 * data. Adding or clearing series recomputes both in update_bounds, which ends any zoom or pan.
 * Painting, hit tests and mouse handlers map between data and pixels by plot_area, whose left
 * margin depends on the y tick labels and so on the y range in view. A mouse press chooses between
 * dragging a marker and panning, and the move and release handlers act on that choice. Wheel, pan
 * and show_all report the new x range, while set_x_range stays silent, so two linked plots do not
 * call each other in turn.
 */
#include "ui/trace_plot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace kv::qt {
namespace {

// Serves both as the reach of a marker under the pointer and as the distance at which a press
// turns from a click into a pan.
constexpr double kGrabPixels = 6.0;
constexpr int kMarginLeft = 64, kMarginRight = 12, kMarginTop = 10, kMarginBottom = 36;
constexpr int kTickLabelLeft = 22;  // px: right of the rotated axis title

constexpr double kTickPixels = 70.0;  // px wanted between ticks
constexpr double kWheelZoom = 0.8;    // view span per wheel notch

// left_margin measures the same text that paintEvent draws, so both must format through this
// function.
QString number(double v) { return QString::number(v, 'g', 5); }

// Ticks at 1, 2 or 5 times a power of ten, about `wanted` of them across [low, high].
std::vector<double> nice_ticks(double low, double high, double wanted) {
  std::vector<double> ticks;
  const double span = high - low;
  // The negated test also catches NaN.
  if (!(span > 0.0) || !std::isfinite(span)) return ticks;
  // A span of 10 with 7 ticks wanted gives raw 1.43 and power 1; factor 2 is the first to reach
  // raw, so the ticks lie 2 apart.
  const double raw = span / std::max(1.0, wanted);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * power;
    if (step >= raw) break;
  }
  // Multiplying k by the step avoids the error that repeated adding would build up, and the small
  // tolerance keeps a tick that rounding puts just past the upper end.
  for (double k = std::ceil(low / step); k * step <= high + 1e-9 * span; k += 1.0) {
    const double tick = k * step;
    // The ceiling of a value such as -0.5 is negative zero; it becomes a plain 0.0 before a label
    // is made of it.
    ticks.push_back(std::abs(tick) < 1e-12 * span ? 0.0 : tick);
  }
  return ticks;
}

}  // namespace

TracePlot::TracePlot(QWidget* parent) : QWidget(parent) {
  setMinimumSize(320, 180);
  // Without tracking, move events come only while a button is held, and hover and the cursor over
  // a marker need them at other times.
  setMouseTracking(true);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void TracePlot::set_labels(const QString& x_label, const QString& y_label) {
  x_label_ = x_label;
  y_label_ = y_label;
  update();
}

// Markers stay, so indices from add_marker remain valid.
void TracePlot::clear_traces() {
  series_.clear();
  update_bounds();
  update();
}

void TracePlot::add_trace(const std::vector<float>& y, double x0, double dx, const QColor& color) {
  Series s;
  s.color = color;
  s.samples = y;
  s.x0 = x0;
  // visible_points and trace_near divide by dx, so a zero, negative or NaN step becomes 1.
  s.dx = dx > 0.0 ? dx : 1.0;
  series_.push_back(std::move(s));
  update_bounds();
  update();
}

// The points of a series inside the x range in view; a long trace gives the minimum and the
// maximum of each pixel column, so that every spike stays visible.
std::vector<QPointF> TracePlot::visible_points(const Series& s, double columns) const {
  // A series given as points is returned whole; the clip in paintEvent cuts what lies outside the
  // view.
  if (s.samples.empty()) return s.points;
  const auto n = static_cast<long>(s.samples.size());
  // One extra sample on each side lets the line run to the edge of the frame. With x0 0 and dx
  // 0.5, a view from 10 to 20 takes samples 19 to 41.
  const long first =
      std::clamp(static_cast<long>(std::floor((x_min_ - s.x0) / s.dx)) - 1, 0L, n - 1);
  const long last = std::clamp(static_cast<long>(std::ceil((x_max_ - s.x0) / s.dx)) + 1, 0L, n - 1);
  std::vector<QPointF> points;
  const long count = last - first + 1;
  const auto cols = std::max(1L, static_cast<long>(columns));
  // The envelope gives two points per column, so up to that many samples are drawn as they are.
  if (count <= 2 * cols) {
    for (long i = first; i <= last; ++i) {
      points.emplace_back(s.x0 + s.dx * static_cast<double>(i),
                          s.samples[static_cast<std::size_t>(i)]);
    }
    return points;
  }
  // Rounding up keeps the groups within the column count: 10000 samples over 900 columns make 834
  // groups of up to 12.
  const long per = (count + cols - 1) / cols;
  for (long start = first; start <= last; start += per) {
    const long end = std::min(last + 1, start + per);
    const auto [lo, hi] = std::minmax_element(s.samples.begin() + start, s.samples.begin() + end);
    const double x = s.x0 + s.dx * static_cast<double>(start);
    // The two extremes keep the order in which they occur, so the line enters and leaves the
    // column on the proper side.
    const bool low_first = lo < hi;
    points.emplace_back(x, low_first ? *lo : *hi);
    points.emplace_back(x, low_first ? *hi : *lo);
  }
  return points;
}

void TracePlot::add_points(const std::vector<QPointF>& points, const QColor& color, bool is_scatter,
                           const std::vector<double>& errors) {
  Series s;
  s.points = points;
  s.color = color;
  s.is_scatter = is_scatter;
  // update_bounds and paintEvent index points and errors together, so a list of another length is
  // dropped.
  if (errors.size() == points.size()) s.errors = errors;
  series_.push_back(std::move(s));
  update_bounds();
  update();
}

bool TracePlot::has_error_bars() const {
  return std::any_of(series_.begin(), series_.end(),
                     [](const Series& s) { return !s.errors.empty(); });
}

int TracePlot::add_marker(double x, const QColor& color) {
  markers_.push_back({x, color, true});
  update();
  return static_cast<int>(markers_.size()) - 1;
}

// The index must come from add_marker, as it is not checked. moved_ is not called; it reports
// drags only.
void TracePlot::set_marker(int index, double x) {
  markers_[static_cast<std::size_t>(index)].x = x;
  update();
}

void TracePlot::set_marker_visible(int index, bool visible) {
  markers_[static_cast<std::size_t>(index)].visible = visible;
  update();
}

// Sets the view and the full data range from all series. The x range callback is not called here.
void TracePlot::update_bounds() {
  bool any = false;
  for (const Series& s : series_) {
    if (!s.samples.empty()) {
      const auto [lo, hi] = std::minmax_element(s.samples.begin(), s.samples.end());
      const double last = s.x0 + s.dx * static_cast<double>(s.samples.size() - 1);
      // The first data replace the old range; merging with it would keep the former view's extent.
      if (!any) {
        x_min_ = s.x0;
        x_max_ = last;
        y_min_ = *lo;
        y_max_ = *hi;
        any = true;
      }
      x_min_ = std::min(x_min_, s.x0);
      x_max_ = std::max(x_max_, last);
      y_min_ = std::min(y_min_, static_cast<double>(*lo));
      y_max_ = std::max(y_max_, static_cast<double>(*hi));
    }
    for (std::size_t i = 0; i < s.points.size(); ++i) {
      const QPointF& p = s.points[i];
      if (!std::isfinite(p.x()) || !std::isfinite(p.y())) continue;
      const double e = s.errors.empty() || !std::isfinite(s.errors[i]) ? 0.0 : s.errors[i];
      if (!any) {
        x_min_ = x_max_ = p.x();
        y_min_ = y_max_ = p.y();
        any = true;
      }
      x_min_ = std::min(x_min_, p.x());
      x_max_ = std::max(x_max_, p.x());
      y_min_ = std::min(y_min_, p.y() - e);
      y_max_ = std::max(y_max_, p.y() + e);
    }
  }
  if (!any) {
    x_min_ = y_min_ = 0.0;
    x_max_ = y_max_ = 1.0;
  }
  // The pixel mappings divide by both spans, so neither may be zero. A single scatter point at (5,
  // 2) gets x 5 to 6 and y 1 to 3, which the padding widens to 4.97 to 6.03 and 0.9 to 3.1.
  if (x_max_ <= x_min_) x_max_ = x_min_ + 1.0;
  if (y_max_ <= y_min_) {
    y_min_ -= 1.0;
    y_max_ += 1.0;
  }
  const double pad = 0.05 * (y_max_ - y_min_);
  y_min_ -= pad;
  y_max_ += pad;
  // Markers of points at the ends of the range stay whole inside the frame.
  if (std::any_of(series_.begin(), series_.end(), [](const Series& s) { return s.is_scatter; })) {
    const double x_pad = 0.03 * (x_max_ - x_min_);
    x_min_ -= x_pad;
    x_max_ += x_pad;
  }
  // Stored after padding, so show_all restores the same margins around the data.
  data_x_min_ = x_min_;
  data_x_max_ = x_max_;
  data_y_min_ = y_min_;
  data_y_max_ = y_max_;
}

void TracePlot::show_all() {
  x_min_ = data_x_min_;
  x_max_ = data_x_max_;
  y_min_ = data_y_min_;
  y_max_ = data_y_max_;
  update();
  x_range_changed();
}

void TracePlot::set_x_range(double low, double high) {
  // Rejects empty, reversed and NaN ranges, leaving the view as it was.
  if (!(high > low)) return;
  x_min_ = low;
  x_max_ = high;
  update();
}

double TracePlot::to_pixel_y(double y) const {
  const QRectF a = plot_area();
  // Pixels grow downwards, so the height is measured up from the bottom edge.
  return a.bottom() - (y - y_min_) / (y_max_ - y_min_) * a.height();
}

double TracePlot::from_pixel_y(double pixel) const {
  const QRectF a = plot_area();
  return y_min_ + (a.bottom() - pixel) / a.height() * (y_max_ - y_min_);
}

int TracePlot::trace_near(double x, double y, double max_pixels) const {
  int best = -1;
  double best_distance = max_pixels;
  int index = -1;
  for (const Series& s : series_) {
    if (s.samples.empty()) continue;
    // Series given as points are skipped before counting, so a fitted curve added between two
    // traces does not shift their indices.
    ++index;
    const double at = std::round((x - s.x0) / s.dx);
    if (at < 0.0 || at >= static_cast<double>(s.samples.size())) continue;
    const double distance =
        std::abs(to_pixel_y(s.samples[static_cast<std::size_t>(at)]) - to_pixel_y(y));
    // On a tie the trace added later wins, which is the one painted on top.
    if (distance <= best_distance) {
      best_distance = distance;
      best = index;
    }
  }
  return best;
}

std::vector<double> TracePlot::x_ticks() const {
  return nice_ticks(x_min_, x_max_, plot_area().width() / kTickPixels);
}

std::vector<double> TracePlot::y_ticks() const {
  // Labels stacked along the y axis need less room than labels side by side, so 42 px between
  // ticks is enough.
  return nice_ticks(y_min_, y_max_, plot_area().height() / (0.6 * kTickPixels));
}

// The current labels stand between the rotated axis title and the axis: the margin grows to
// hold the widest of them (-158.95 does not fit the usual one).
int TracePlot::left_margin() const {
  // Works from the widget's height, because plot_area calls this method and would recurse without
  // end. The count must match y_ticks, or other labels than the drawn ones would be measured.
  const double rows = std::max(1, height() - kMarginTop - kMarginBottom) / (0.6 * kTickPixels);
  int widest = 0;
  for (const double tick : nice_ticks(y_min_, y_max_, rows)) {
    widest = std::max(widest, fontMetrics().horizontalAdvance(number(tick)));
  }
  return std::max(kMarginLeft, kTickLabelLeft + widest + 6);
}

QRectF TracePlot::plot_area() const {
  const int left = left_margin();
  // A widget smaller than its margins still gets one pixel each way, so from_pixel_x and
  // from_pixel_y never divide by zero.
  return QRectF(left, kMarginTop, std::max(1, width() - left - kMarginRight),
                std::max(1, height() - kMarginTop - kMarginBottom));
}

double TracePlot::to_pixel_x(double x) const {
  const QRectF a = plot_area();
  return a.left() + (x - x_min_) / (x_max_ - x_min_) * a.width();
}

double TracePlot::from_pixel_x(double pixel) const {
  const QRectF a = plot_area();
  return x_min_ + (pixel - a.left()) / a.width() * (x_max_ - x_min_);
}

void TracePlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QRectF a = plot_area();
  // The mapping of to_pixel_y with the plot area taken once, since plot_area measures the tick
  // labels at each call.
  const auto to_y = [&](double y) {
    return a.bottom() - (y - y_min_) / (y_max_ - y_min_) * a.height();
  };
  const QPen grid(QColor(225, 225, 225), 1, Qt::DotLine);
  for (const double tick : x_ticks()) {
    const double x = to_pixel_x(tick);
    painter.setPen(grid);
    painter.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom()));
    painter.setPen(Qt::black);
    painter.drawLine(QPointF(x, a.bottom()), QPointF(x, a.bottom() + 4));
    painter.drawText(QRectF(x - 40, a.bottom() + 3, 80, 16), Qt::AlignHCenter, number(tick));
  }
  for (const double tick : y_ticks()) {
    const double y = to_y(tick);
    painter.setPen(grid);
    painter.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
    painter.setPen(Qt::black);
    painter.drawLine(QPointF(a.left() - 4, y), QPointF(a.left(), y));
    painter.drawText(QRectF(kTickLabelLeft, y - 8, a.left() - 6 - kTickLabelLeft, 16),
                     Qt::AlignRight | Qt::AlignVCenter, number(tick));
  }
  painter.setPen(Qt::black);
  painter.drawRect(a);
  painter.drawText(QRectF(a.left(), a.bottom() + 18, a.width(), 16), Qt::AlignHCenter, x_label_);
  painter.save();
  // After the turn the painter's x axis runs up the screen, so the title's box is as wide as the
  // plot is high.
  painter.translate(12, a.center().y());
  painter.rotate(-90);
  painter.drawText(QRectF(-a.height() / 2, -8, a.height(), 16), Qt::AlignHCenter, y_label_);
  painter.restore();
  if (y_min_ < 0.0 && y_max_ > 0.0) {
    painter.setPen(QPen(Qt::lightGray, 1, Qt::DashLine));
    painter.drawLine(QPointF(a.left(), to_y(0.0)), QPointF(a.right(), to_y(0.0)));
  }

  // Set only after the labels, which lie outside the frame and would be cut.
  painter.setClipRect(a);
  for (const Series& s : series_) {
    // Error bars first, in a lighter shade, so the points stay on top.
    painter.setPen(QPen(s.color.lighter(150), 1));
    for (std::size_t i = 0; i < s.errors.size(); ++i) {
      const double x = to_pixel_x(s.points[i].x());
      painter.drawLine(QPointF(x, to_y(s.points[i].y() - s.errors[i])),
                       QPointF(x, to_y(s.points[i].y() + s.errors[i])));
    }
    // drawPoint draws a dot as wide as the pen, hence the wide pen for scatter.
    painter.setPen(QPen(s.color, s.is_scatter ? 5 : 1));
    if (s.is_scatter) {
      for (const QPointF& p : s.points) painter.drawPoint(QPointF(to_pixel_x(p.x()), to_y(p.y())));
      continue;
    }
    const std::vector<QPointF> points = visible_points(s, a.width());
    QPainterPath path;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const QPointF p(to_pixel_x(points[i].x()), to_y(points[i].y()));
      if (i == 0)
        path.moveTo(p);
      else
        path.lineTo(p);
    }
    painter.drawPath(path);
  }
  for (const Marker& m : markers_) {
    if (!m.visible) continue;
    painter.setPen(QPen(m.color, 2, Qt::DashLine));
    const double x = to_pixel_x(m.x);
    painter.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom()));
  }
}

void TracePlot::mousePressEvent(QMouseEvent* event) {
  double best = kGrabPixels;
  dragging_ = -1;
  for (std::size_t k = 0; k < markers_.size(); ++k) {
    if (!markers_[k].visible) continue;
    const double distance = std::abs(to_pixel_x(markers_[k].x) - event->position().x());
    // The nearest visible marker within reach is taken, by any button; on a tie the later one
    // wins.
    if (distance <= best) {
      best = distance;
      dragging_ = static_cast<int>(k);
    }
  }
  panning_ = dragging_ < 0 && event->button() == Qt::LeftButton;
  pan_moved_ = false;
  if (panning_) {
    pan_from_ = event->position();
    // Moves are reckoned from the view at the press, so rounding does not add up during a pan.
    pan_view_[0] = x_min_;
    pan_view_[1] = x_max_;
    pan_view_[2] = y_min_;
    pan_view_[3] = y_max_;
    setCursor(Qt::ClosedHandCursor);
  }
}

void TracePlot::mouseMoveEvent(QMouseEvent* event) {
  if (panning_) {
    const QRectF a = plot_area();
    const QPointF moved = event->position() - pan_from_;
    // A few pixels of a trembling hand are a click, not a pan.
    if (!pan_moved_ && moved.manhattanLength() < kGrabPixels) return;
    pan_moved_ = true;
    // The data follow the pointer: 100 px to the right on a 500 px plot showing 0 to 10 gives a
    // view of -2 to 8.
    const double dx = moved.x() / a.width() * (pan_view_[1] - pan_view_[0]);
    const double dy = moved.y() / a.height() * (pan_view_[3] - pan_view_[2]);
    x_min_ = pan_view_[0] - dx;
    x_max_ = pan_view_[1] - dx;
    y_min_ = pan_view_[2] + dy;
    y_max_ = pan_view_[3] + dy;
    update();
    x_range_changed();
    return;
  }
  if (dragging_ < 0) {
    const QPointF at = event->position();
    if (hover_ && plot_area().contains(at)) hover_(from_pixel_x(at.x()), from_pixel_y(at.y()));
    bool near = false;
    for (const Marker& m : markers_) {
      near =
          near || (m.visible && std::abs(to_pixel_x(m.x) - event->position().x()) <= kGrabPixels);
    }
    setCursor(near ? Qt::SizeHorCursor : Qt::ArrowCursor);
    return;
  }
  // The limit is the padded data range, not the view, so a marker cannot be dragged away from the
  // data.
  const double x = std::clamp(from_pixel_x(event->position().x()), data_x_min_, data_x_max_);
  markers_[static_cast<std::size_t>(dragging_)].x = x;
  update();
  // The marker already holds its new x when the callback runs.
  if (moved_) moved_(dragging_, x);
}

void TracePlot::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = -1;
  if (panning_) setCursor(Qt::ArrowCursor);
  // Must be read before panning_ is reset. A press that caught a marker never set panning_, so it
  // gives no click.
  const bool is_click = panning_ && !pan_moved_;
  panning_ = false;
  const QPointF at = event->position();
  if (is_click && click_ && plot_area().contains(at)) {
    click_(from_pixel_x(at.x()), from_pixel_y(at.y()));
  }
}

// Qt sends a full press and release before the double click, so click_ may already have run once.
void TracePlot::mouseDoubleClickEvent(QMouseEvent*) { show_all(); }

void TracePlot::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0.0) return;
  // One notch forward scales the span by 0.8, one back by 1.25. The point under the pointer stays
  // put: at x 2 in a view of 0 to 10, one notch forward gives 0.4 to 8.4.
  const double factor = std::pow(kWheelZoom, notches);
  const QRectF a = plot_area();
  const QPointF at = event->position();
  if (event->modifiers().testFlag(Qt::ShiftModifier)) {
    const double y = y_min_ + (a.bottom() - at.y()) / a.height() * (y_max_ - y_min_);
    y_min_ = y - (y - y_min_) * factor;
    y_max_ = y + (y_max_ - y) * factor;
  } else {
    const double x = from_pixel_x(at.x());
    x_min_ = x - (x - x_min_) * factor;
    x_max_ = x + (x_max_ - x) * factor;
    x_range_changed();
  }
  update();
  // Keeps an enclosing scroll area from scrolling as well.
  event->accept();
}

}  // namespace kv::qt
