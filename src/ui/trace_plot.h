// A light plot for the recording import window: traces drawn as lines (long traces reduced to
// their envelope per pixel column of the part in view), ticks with labels on both axes, and
// vertical marker lines the user drags along the x axis. The wheel zooms the time axis (with
// Shift held, the other axis) around the pointer, dragging away from a marker pans and a
// double click shows everything again.
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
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
  double to_pixel_y(double y) const;
  double from_pixel_y(double pixel) const;

  // Sets the x range in view (another plot's, to keep time axes together); no callback.
  void set_x_range(double low, double high);
  // Follows every change of the x range the user makes (wheel, pan, double click).
  void on_x_range_changed(std::function<void(double, double)> callback) {
    x_changed_ = std::move(callback);
  }
  // The data point under the pointer as it moves inside the plot area.
  void on_hover(std::function<void(double, double)> callback) { hover_ = std::move(callback); }
  // A click (press and release without a drag) at a data point inside the plot area.
  void on_click(std::function<void(double, double)> callback) { click_ = std::move(callback); }
  // The evenly sampled trace whose sample at x lies nearest to y on screen, within
  // max_pixels; -1 when none does. Traces count in the order they were added.
  int trace_near(double x, double y, double max_pixels) const;

  // The ranges in view and the tick values drawn on each axis.
  std::pair<double, double> x_range() const { return {x_min_, x_max_}; }
  std::pair<double, double> y_range() const { return {y_min_, y_max_}; }
  std::vector<double> x_ticks() const;
  std::vector<double> y_ticks() const;
  int left_margin() const;
  // Shows all the data again.
  void show_all();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  struct Series {
    std::vector<float> samples;  // an evenly sampled trace: samples[i] at x0 + i * dx
    double x0 = 0.0, dx = 0.0;
    std::vector<QPointF> points;  // any other series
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
  std::vector<QPointF> visible_points(const Series& s, double columns) const;

  double data_x_min_ = 0.0, data_x_max_ = 1.0, data_y_min_ = 0.0, data_y_max_ = 1.0;
  std::vector<Series> series_;
  std::vector<Marker> markers_;
  QString x_label_, y_label_;
  double x_min_ = 0.0, x_max_ = 1.0, y_min_ = 0.0, y_max_ = 1.0;
  int dragging_ = -1;
  bool panning_ = false;
  QPointF pan_from_;
  double pan_view_[4] = {0.0, 1.0, 0.0, 1.0};
  std::function<void(int, double)> moved_;
  std::function<void(double, double)> x_changed_, hover_, click_;
  bool pan_moved_ = false;
  void x_range_changed() {
    if (x_changed_) x_changed_(x_min_, x_max_);
  }
};

}  // namespace kv::qt
