// A light plot for the recording import window: traces drawn as lines (long traces reduced to
// their envelope per pixel column) and vertical marker lines the user drags along the x axis.
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace kv::qt {

class TracePlot final : public QWidget {
 public:
  explicit TracePlot(QWidget* parent = nullptr);

  void set_labels(const QString& x_label, const QString& y_label);
  void clear_traces();
  // Evenly sampled trace: y[i] at x0 + i * dx.
  void add_trace(const std::vector<float>& y, double x0, double dx, const QColor& color);
  // errors: half the height of a vertical error bar at each point (none when empty).
  void add_points(const std::vector<QPointF>& points, const QColor& color, bool is_scatter,
                  const std::vector<double>& errors = {});
  bool has_error_bars() const;

  // Markers keep their index; moved_callback(index, x) follows each drag.
  int add_marker(double x, const QColor& color);
  void set_marker(int index, double x);
  void set_marker_visible(int index, bool visible);
  double marker(int index) const { return markers_[static_cast<std::size_t>(index)].x; }
  void on_marker_moved(std::function<void(int, double)> callback) { moved_ = std::move(callback); }

  // Where data x lies on screen and back, in widget pixels; for the window tests.
  double to_pixel_x(double x) const;
  double from_pixel_x(double pixel) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Series {
    std::vector<QPointF> points;
    QColor color;
    bool is_scatter = false;
    std::vector<double> errors;
  };
  struct Marker {
    double x = 0.0;
    QColor color;
    bool visible = true;
  };
  QRectF plot_area() const;
  void update_bounds();

  std::vector<Series> series_;
  std::vector<Marker> markers_;
  QString x_label_, y_label_;
  double x_min_ = 0.0, x_max_ = 1.0, y_min_ = 0.0, y_max_ = 1.0;
  int dragging_ = -1;
  std::function<void(int, double)> moved_;
};

}  // namespace kv::qt
