#include "ui/trace_plot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace kv::qt {
namespace {

constexpr int kEnvelopeColumns = 1500;  // more columns than any screen shows
constexpr double kGrabPixels = 6.0;
constexpr int kMarginLeft = 64, kMarginRight = 12, kMarginTop = 10, kMarginBottom = 36;

QString number(double v) { return QString::number(v, 'g', 4); }

}  // namespace

TracePlot::TracePlot(QWidget* parent) : QWidget(parent) {
  setMinimumSize(320, 180);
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

void TracePlot::clear_traces() {
  series_.clear();
  update_bounds();
  update();
}

void TracePlot::add_trace(const std::vector<float>& y, double x0, double dx, const QColor& color) {
  Series s;
  s.color = color;
  const std::size_t n = y.size();
  if (n <= 2 * kEnvelopeColumns) {
    for (std::size_t i = 0; i < n; ++i)
      s.points.emplace_back(x0 + dx * static_cast<double>(i), y[i]);
  } else {
    // The minimum and maximum of each column: every spike stays visible.
    const std::size_t per = (n + kEnvelopeColumns - 1) / kEnvelopeColumns;
    for (std::size_t start = 0; start < n; start += per) {
      const std::size_t end = std::min(n, start + per);
      const auto [lo, hi] = std::minmax_element(y.begin() + static_cast<long>(start),
                                                y.begin() + static_cast<long>(end));
      const double x = x0 + dx * static_cast<double>(start);
      const bool low_first = lo < hi;
      s.points.emplace_back(x, low_first ? *lo : *hi);
      s.points.emplace_back(x, low_first ? *hi : *lo);
    }
  }
  series_.push_back(std::move(s));
  update_bounds();
  update();
}

void TracePlot::add_points(const std::vector<QPointF>& points, const QColor& color, bool is_scatter,
                           const std::vector<double>& errors) {
  series_.push_back(
      {points, color, is_scatter, errors.size() == points.size() ? errors : std::vector<double>{}});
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

void TracePlot::set_marker(int index, double x) {
  markers_[static_cast<std::size_t>(index)].x = x;
  update();
}

void TracePlot::set_marker_visible(int index, bool visible) {
  markers_[static_cast<std::size_t>(index)].visible = visible;
  update();
}

void TracePlot::update_bounds() {
  bool any = false;
  for (const Series& s : series_) {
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
}

QRectF TracePlot::plot_area() const {
  return QRectF(kMarginLeft, kMarginTop, std::max(1, width() - kMarginLeft - kMarginRight),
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
  const auto to_y = [&](double y) {
    return a.bottom() - (y - y_min_) / (y_max_ - y_min_) * a.height();
  };
  painter.setPen(Qt::black);
  painter.drawRect(a);
  painter.drawText(QRectF(0, a.top(), kMarginLeft - 4, 16), Qt::AlignRight, number(y_max_));
  painter.drawText(QRectF(0, a.bottom() - 16, kMarginLeft - 4, 16), Qt::AlignRight, number(y_min_));
  painter.drawText(QRectF(a.left(), a.bottom() + 2, 80, 16), Qt::AlignLeft, number(x_min_));
  painter.drawText(QRectF(a.right() - 80, a.bottom() + 2, 80, 16), Qt::AlignRight, number(x_max_));
  painter.drawText(QRectF(a.left(), a.bottom() + 18, a.width(), 16), Qt::AlignHCenter, x_label_);
  painter.save();
  painter.translate(12, a.center().y());
  painter.rotate(-90);
  painter.drawText(QRectF(-a.height() / 2, -8, a.height(), 16), Qt::AlignHCenter, y_label_);
  painter.restore();
  if (y_min_ < 0.0 && y_max_ > 0.0) {
    painter.setPen(QPen(Qt::lightGray, 1, Qt::DashLine));
    painter.drawLine(QPointF(a.left(), to_y(0.0)), QPointF(a.right(), to_y(0.0)));
  }

  painter.setClipRect(a);
  for (const Series& s : series_) {
    // Error bars first, in a lighter shade, so the points stay on top.
    painter.setPen(QPen(s.color.lighter(150), 1));
    for (std::size_t i = 0; i < s.errors.size(); ++i) {
      const double x = to_pixel_x(s.points[i].x());
      painter.drawLine(QPointF(x, to_y(s.points[i].y() - s.errors[i])),
                       QPointF(x, to_y(s.points[i].y() + s.errors[i])));
    }
    painter.setPen(QPen(s.color, s.is_scatter ? 5 : 1));
    if (s.is_scatter) {
      for (const QPointF& p : s.points) painter.drawPoint(QPointF(to_pixel_x(p.x()), to_y(p.y())));
      continue;
    }
    QPainterPath path;
    for (std::size_t i = 0; i < s.points.size(); ++i) {
      const QPointF p(to_pixel_x(s.points[i].x()), to_y(s.points[i].y()));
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
    if (distance <= best) {
      best = distance;
      dragging_ = static_cast<int>(k);
    }
  }
}

void TracePlot::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ < 0) {
    bool near = false;
    for (const Marker& m : markers_) {
      near =
          near || (m.visible && std::abs(to_pixel_x(m.x) - event->position().x()) <= kGrabPixels);
    }
    setCursor(near ? Qt::SizeHorCursor : Qt::ArrowCursor);
    return;
  }
  const double x = std::clamp(from_pixel_x(event->position().x()), x_min_, x_max_);
  markers_[static_cast<std::size_t>(dragging_)].x = x;
  update();
  if (moved_) moved_(dragging_, x);
}

void TracePlot::mouseReleaseEvent(QMouseEvent*) { dragging_ = -1; }

}  // namespace kv::qt
