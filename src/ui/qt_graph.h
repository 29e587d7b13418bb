// One graph of the main panel drawn with the plotting widget: titles, axis names, curves,
// markers, points and segments, with axes that follow the data unless locked, a legend of the
// named curves, and the mouse to explore: the wheel zooms, dragging pans, a drag with Shift
// held zooms into the drawn rectangle and a double click shows all the data again.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ui_port/ui_port.h"

class QCustomPlot;
class QMouseEvent;
class QPoint;
class QCPItemText;
class QCPTextElement;
class QWidget;

namespace kv::qt {

enum class FigureFormat { Png, Svg, Pdf };

// What one plot on the graph looks like, read back from the plotting widget (tests).
struct DrawnPlot {
  std::vector<double> x, y;
  bool has_line = false;
  QColor line_color;
  double line_width = 0.0;
  PlotStyle marker = PlotStyle::ThinLine;  // ThinLine: no marker
  QColor marker_pen, marker_brush;         // brush is transparent for open markers
  QString name;                            // its legend entry; empty: none
  std::vector<double> error;               // +-1 SD bar at each point; empty: no bars
};

class QtGraph final : public Graph {
 public:
  explicit QtGraph(QWidget* parent = nullptr);
  ~QtGraph() override;
  QtGraph(const QtGraph&) = delete;
  QtGraph& operator=(const QtGraph&) = delete;

  QWidget* widget() const;

  void set_title(std::string_view title) override;
  void set_x_name(std::string_view name) override;
  void set_y_name(std::string_view name) override;
  void delete_plots(bool immediate) override;
  void plot_xy(std::span<const double> x, std::span<const double> y, PlotStyle style,
               Rgb color) override;
  void plot_point(double x, double y, PlotStyle style, Rgb color) override;
  void plot_line(double x1, double y1, double x2, double y2, Rgb color) override;
  void lock_axis(Axis axis) override;
  void name_last_plot(std::string_view name) override;
  void plot_series(const Series& series) override;
  void plot_band(std::span<const double> x, std::span<const double> low,
                 std::span<const double> high, Rgb color, std::string_view name) override;
  std::optional<ViewRange> view_range() const override;
  void set_view_range(const ViewRange& range) override;

  // Receives the graph coordinates under the mouse pointer while it moves over the plot area,
  // with the axis names; nothing (empty names) when it leaves.
  std::function<void(double x, double y, const QString& x_name, const QString& y_name)> on_cursor;

  // Shows all the data again after zooming or panning (the double click).
  void show_all();

  // Axis scale and range, as the menu of a right click on an axis sets them. A range is
  // refused (false) unless low < high, both finite and, on a logarithmic axis, above 0.
  bool is_log_scale(Axis axis) const;
  void set_log_scale(Axis axis, bool is_log);
  bool set_axis_range(Axis axis, double low, double high);

  // A line shown in the middle of the graph while it holds no plot (empty: none).
  void set_empty_hint(const QString& text);
  // The hint as it shows now; empty while plots hide it.
  QString shown_hint() const;

  // The names in the legend, in order (tests).
  QStringList legend_names() const;

  // Fits the unlocked axes to the plots and repaints now (the graph otherwise does both
  // once the pending events are processed).
  void redraw_now();

  // Writes the graph as it is drawn into a picture file, replacing an old file only by a
  // complete new one; the reason when the file cannot be written. The picture has the graph's
  // size on screen, at least 640 x 400 px.
  std::optional<QString> save_figure(const QString& path, FigureFormat format);

  // Test accessors: the plots as the plotting widget holds them, the title and the ranges.
  std::vector<DrawnPlot> drawn_plots() const;
  QString title() const;
  QString x_name() const;
  QString y_name() const;
  std::pair<double, double> range(Axis axis) const;
  bool is_locked(Axis axis) const { return axis == Axis::X ? x_locked_ : y_locked_; }

 private:
  void add_curve(std::vector<double> x, std::vector<double> y, PlotStyle style, Rgb color);
  void add_error_bars(std::vector<double> sd, Rgb color);
  void schedule_redraw();
  void fit_axes();
  void place_legend();
  void update_empty_hint();
  void mouse_pressed(QMouseEvent* event);
  void axis_menu(Axis axis, const QPoint& at);
  void ask_axis_range(Axis axis);
  void mouse_moved(QMouseEvent* event);

  QCustomPlot* plot_;
  QCPTextElement* title_;
  QCPItemText* empty_hint_ = nullptr;
  bool x_locked_ = false;
  bool y_locked_ = false;
  bool needs_fit_ = false;
  bool redraw_pending_ = false;
};

}  // namespace kv::qt
