// The one place that talks to the plotting library.
#include "ui/qt_graph.h"

#include <qcustomplot.h>

#include <QBuffer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>

#include "io/text_file.h"
#include "ui/qt_text.h"

namespace kv::qt {
namespace {

constexpr double kMarkerSize = 6.0;    // px, filled and open markers
constexpr double kPointSize = 3.0;     // px, point plots
constexpr double kMargin = 0.05;       // fraction of the data span left free at each end
constexpr int kMinFigureWidth = 640;   // px
constexpr int kMinFigureHeight = 400;  // px
constexpr double kPngScale = 2.0;      // device pixels per graph pixel: sharp in print

constexpr double kOpenMarkerPen = 1.2;  // px, outline of open squares and triangles
const QString kErrorBarLayer = QStringLiteral("error bars");

QColor to_qcolor(Rgb c) { return QColor(c.r, c.g, c.b); }

// Error bars in a lighter shade of their points, so that dense bars do not hide the means.
QColor error_bar_color(Rgb c) {
  // Goes two thirds of the way to white: 0 becomes 170, 90 becomes 200 and 255 stays 255.
  const auto lighter = [](std::uint8_t v) { return (v + 2 * 255) / 3; };
  return QColor(lighter(c.r), lighter(c.g), lighter(c.b));
}

QCPScatterStyle marker_style(PlotStyle style, const QColor& color) {
  switch (style) {
    case PlotStyle::FilledCircle:
      return QCPScatterStyle(QCPScatterStyle::ssDisc, color, color, kMarkerSize);
    case PlotStyle::OpenCircle:
      return QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(color), QBrush(Qt::NoBrush),
                             kMarkerSize);
    case PlotStyle::OpenDiamond:
      return QCPScatterStyle(QCPScatterStyle::ssDiamond, QPen(color), QBrush(Qt::NoBrush),
                             kMarkerSize);
    case PlotStyle::OpenSquare:
      return QCPScatterStyle(QCPScatterStyle::ssSquare, QPen(color, kOpenMarkerPen),
                             QBrush(Qt::NoBrush), kMarkerSize);
    case PlotStyle::OpenTriangle:
      return QCPScatterStyle(QCPScatterStyle::ssTriangle, QPen(color, kOpenMarkerPen),
                             QBrush(Qt::NoBrush), kMarkerSize + 1.0);
    case PlotStyle::Point:
      return QCPScatterStyle(QCPScatterStyle::ssDisc, color, color, kPointSize);
    case PlotStyle::ThinLine:
      break;
  }
  return QCPScatterStyle(QCPScatterStyle::ssNone);
}

// Reads a style back from a drawn marker, the reverse of marker_style(). Point and FilledCircle
// are both discs and differ in size alone: 3 px lies below kMarkerSize and gives Point, 6 px gives
// FilledCircle. kPointSize must therefore stay below kMarkerSize.
PlotStyle style_of(const QCPScatterStyle& scatter) {
  switch (scatter.shape()) {
    case QCPScatterStyle::ssDisc:
      return scatter.size() < kMarkerSize ? PlotStyle::Point : PlotStyle::FilledCircle;
    case QCPScatterStyle::ssCircle:
      return PlotStyle::OpenCircle;
    case QCPScatterStyle::ssDiamond:
      return PlotStyle::OpenDiamond;
    case QCPScatterStyle::ssSquare:
      return PlotStyle::OpenSquare;
    case QCPScatterStyle::ssTriangle:
      return PlotStyle::OpenTriangle;
    default:
      return PlotStyle::ThinLine;
  }
}

// The range an axis takes for data spanning [low, high]: a small margin on both sides,
// and a unit-wide window around a single value.
QCPRange padded(QCPRange data, bool is_log = false) {
  // Equal distances on a logarithmic axis are equal ratios, so the margin is a factor: 1 to 100
  // becomes about 0.83 to 120. Dividing also keeps the lower end above 0, and a single value still
  // gets a range with some width.
  if (is_log) return QCPRange(data.lower / 1.2, data.upper * 1.2);
  const double span = data.upper - data.lower;
  if (span <= 0.0) {
    // A single value of 50 gets 45 to 55. For 0 a tenth of the value would leave no width, so it
    // gets -1 to 1.
    const double half = data.lower == 0.0 ? 1.0 : std::abs(data.lower) * 0.1;
    return QCPRange(data.lower - half, data.upper + half);
  }
  return QCPRange(data.lower - kMargin * span, data.upper + kMargin * span);
}

// Calls back when the mouse pointer leaves the widget it watches.
class LeaveWatcher final : public QObject {
 public:
  // The watched object becomes the parent and deletes the watcher with itself, so the caller need
  // not keep the pointer.
  LeaveWatcher(QObject* watched, std::function<void()> on_leave)
      : QObject(watched), on_leave_(std::move(on_leave)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Leave) on_leave_();
    return false;
  }

 private:
  std::function<void()> on_leave_;
};

}  // namespace

QtGraph::QtGraph(QWidget* parent) : plot_(new QCustomPlot(parent)) {
  // The new row moves the axis rect down to row 1 and leaves the cell above it free for the title.
  plot_->plotLayout()->insertRow(0);
  title_ = new QCPTextElement(plot_, QString(), QFont(plot_->font().family(), 9, QFont::Bold));
  plot_->plotLayout()->addElement(0, 0, title_);
  plot_->xAxis->setRange(0.0, 1.0);
  plot_->yAxis->setRange(0.0, 1.0);
  plot_->setNoAntialiasingOnDrag(true);
  plot_->setMinimumSize(200, 120);

  // Curves enter the legend through name_last_plot() alone, which keeps unnamed curves and error
  // bars out of it.
  plot_->setAutoAddPlottableToLegend(false);
  plot_->legend->setVisible(false);
  plot_->legend->setFont(QFont(plot_->font().family(), 8));
  plot_->legend->setRowSpacing(0);
  plot_->legend->setBrush(QColor(255, 255, 255, 220));
  plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignRight);

  plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  plot_->setSelectionRectMode(QCP::srmNone);
  plot_->setMouseTracking(true);
  QObject::connect(plot_, &QCustomPlot::mousePress, plot_,
                   [this](QMouseEvent* event) { mouse_pressed(event); });
  QObject::connect(plot_, &QCustomPlot::mouseMove, plot_,
                   [this](QMouseEvent* event) { mouse_moved(event); });
  QObject::connect(plot_, &QCustomPlot::mouseDoubleClick, plot_,
                   [this](QMouseEvent*) { show_all(); });
  QObject::connect(plot_, &QCustomPlot::axisClick, plot_,
                   [this](QCPAxis* axis, QCPAxis::SelectablePart, QMouseEvent* event) {
                     if (event->button() != Qt::RightButton) return;
                     // The axis rect has top and right axes too; clicks on those open no menu, as
                     // Axis stands for the bottom and left ones here.
                     if (axis != plot_->xAxis && axis != plot_->yAxis) return;
                     axis_menu(axis == plot_->xAxis ? Axis::X : Axis::Y,
                               event->globalPosition().toPoint());
                   });
  // The cursor readout ends where the pointer leaves the graph.
  new LeaveWatcher(plot_, [this] {
    // Empty names tell the receiver that there is no position to show; the zeros carry no meaning.
    if (on_cursor) on_cursor(0.0, 0.0, QString(), QString());
  });
}

void QtGraph::set_empty_hint(const QString& text) {
  if (empty_hint_ == nullptr) {
    empty_hint_ = new QCPItemText(plot_);
    // Placed by shares of the plot area instead of data coordinates, so the hint stays just above
    // the middle whatever ranges the axes take. It is an item and not a plottable, so
    // delete_plots() does not remove it.
    empty_hint_->position->setType(QCPItemPosition::ptAxisRectRatio);
    empty_hint_->position->setCoords(0.5, 0.45);
    empty_hint_->setPositionAlignment(Qt::AlignCenter);
    empty_hint_->setFont(QFont(plot_->font().family(), 12));
    empty_hint_->setColor(QColor(90, 90, 90));
    empty_hint_->setClipToAxisRect(true);
  }
  empty_hint_->setText(text);
  empty_hint_->setVisible(plot_->plottableCount() == 0 && !text.isEmpty());
  schedule_redraw();
}

QString QtGraph::shown_hint() const {
  // Counts the plots instead of asking the item whether it is visible, because its visibility is
  // brought up to date at the next redraw, which may still be waiting.
  const bool shown = empty_hint_ != nullptr && plot_->plottableCount() == 0;
  return shown ? empty_hint_->text() : QString();
}

// A press with Shift held starts a zoom rectangle; any other press drags the view.
void QtGraph::mouse_pressed(QMouseEvent* event) {
  const bool zooms = event->modifiers().testFlag(Qt::ShiftModifier);
  // QCustomPlot emits mousePress before it reads the selection mode, so the mode set here already
  // applies to this press.
  plot_->setSelectionRectMode(zooms ? QCP::srmZoom : QCP::srmNone);
}

void QtGraph::mouse_moved(QMouseEvent* event) {
  if (!on_cursor) return;
  const QPointF at = event->position();
  if (!plot_->axisRect()->rect().contains(at.toPoint())) {
    on_cursor(0.0, 0.0, QString(), QString());
    return;
  }
  on_cursor(plot_->xAxis->pixelToCoord(at.x()), plot_->yAxis->pixelToCoord(at.y()),
            plot_->xAxis->label(), plot_->yAxis->label());
}

void QtGraph::show_all() {
  // fit_axes() passes over locked axes, so an axis held by set_view_range() or lock_axis() keeps
  // its range here.
  fit_axes();
  plot_->replot();
}

void QtGraph::name_last_plot(std::string_view name) {
  const int count = plot_->plottableCount();
  if (count == 0) return;
  // The newest plottable gets the name, so a caller names a curve right after adding it, before
  // anything else is drawn.
  QCPAbstractPlottable* last = plot_->plottable(count - 1);
  last->setName(to_qstring(name));
  last->addToLegend();
  plot_->legend->setVisible(true);
  schedule_redraw();
}

void QtGraph::plot_series(const Series& series) {
  const std::size_t n = std::min(series.x.size(), series.y.size());
  std::vector<double> kx, ky, sd;
  kx.reserve(n);
  ky.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // A skipped pair skips its SD as well, so that sd keeps one entry for each kept point, in the
    // same order.
    if (!std::isfinite(series.x[i]) || !std::isfinite(series.y[i])) continue;
    kx.push_back(series.x[i]);
    ky.push_back(series.y[i]);
    if (!series.y_sd.empty()) {
      // Points beyond the end of y_sd, and points whose SD is negative or not finite, get 0: with
      // five points and three SDs the last two have no bar.
      const double e = i < series.y_sd.size() ? series.y_sd[i] : 0.0;
      sd.push_back(std::isfinite(e) && e > 0.0 ? e : 0.0);
    }
  }
  const bool has_bars = std::ranges::any_of(sd, [](double e) { return e > 0.0; });
  add_curve(std::move(kx), std::move(ky), series.style, series.color);
  // The bars come after their points' plot, so that the plot stays the one named.
  if (!series.name.empty()) name_last_plot(series.name);
  if (has_bars) add_error_bars(std::move(sd), series.color);
}

// Bars of +-1 SD on the curve drawn last, drawn under its markers.
void QtGraph::add_error_bars(std::vector<double> sd, Rgb color) {
  // The bars take their positions from the curve and match it by index, so this must follow
  // add_curve() directly and sd must hold one value per point of that curve.
  const int count = plot_->plottableCount();
  auto* curve = qobject_cast<QCPCurve*>(plot_->plottable(count - 1));
  if (curve == nullptr) return;
  auto* bars = new QCPErrorBars(plot_->xAxis, plot_->yAxis);
  bars->setDataPlottable(curve);
  bars->setErrorType(QCPErrorBars::etValueError);
  bars->setData(QVector<double>(sd.begin(), sd.end()));
  bars->setPen(QPen(error_bar_color(color), 1.0));
  bars->setWhiskerWidth(4.0);
  bars->setSymbolGap(0.0);
  // Under every curve's points and lines.
  if (plot_->layer(kErrorBarLayer) == nullptr) {
    // Curves lie on the "main" layer, so a layer just below it is painted before them. The layer
    // outlives the bars that delete_plots() removes, hence the check before it is added.
    plot_->addLayer(kErrorBarLayer, plot_->layer(QStringLiteral("main")), QCustomPlot::limBelow);
  }
  bars->setLayer(kErrorBarLayer);
  schedule_redraw();
}

QStringList QtGraph::legend_names() const {
  QStringList names;
  for (int i = 0; i < plot_->legend->itemCount(); ++i) {
    if (auto* item = qobject_cast<QCPPlottableLegendItem*>(plot_->legend->item(i))) {
      names << item->plottable()->name();
    }
  }
  return names;
}

QtGraph::~QtGraph() {
  // A plot with a parent is left to that parent, which deletes its children; one without a parent
  // belongs to this graph.
  if (plot_->parent() == nullptr) delete plot_;
}

QWidget* QtGraph::widget() const { return plot_; }

void QtGraph::set_title(std::string_view title) {
  title_->setText(to_qstring(title));
  schedule_redraw();
}
void QtGraph::set_x_name(std::string_view name) {
  plot_->xAxis->setLabel(to_qstring(name));
  schedule_redraw();
}
void QtGraph::set_y_name(std::string_view name) {
  plot_->yAxis->setLabel(to_qstring(name));
  schedule_redraw();
}

void QtGraph::delete_plots(bool immediate) {
  plot_->clearPlottables();
  // Without its plots the legend would remain as an empty frame; name_last_plot() shows it again.
  plot_->legend->setVisible(false);
  // The immediate way replots within this call. Otherwise curves added before the event loop runs
  // again appear in the same repaint that removes the old ones, with no empty graph in between.
  if (immediate) {
    redraw_now();
  } else {
    schedule_redraw();
  }
}

void QtGraph::plot_xy(std::span<const double> x, std::span<const double> y, PlotStyle style,
                      Rgb color) {
  const std::size_t n = std::min(x.size(), y.size());
  std::vector<double> kx, ky;
  kx.reserve(n);
  ky.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // A dropped pair leaves no gap in a line: x = {1, 2, 3} with y = {4, NaN, 6} joins (1, 4) to
    // (3, 6).
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
    kx.push_back(x[i]);
    ky.push_back(y[i]);
  }
  add_curve(std::move(kx), std::move(ky), style, color);
}

void QtGraph::plot_point(double x, double y, PlotStyle style, Rgb color) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  // One point has no line to draw, so ThinLine would show nothing; it gets a small dot instead.
  add_curve({x}, {y}, style == PlotStyle::ThinLine ? PlotStyle::Point : style, color);
}

void QtGraph::plot_line(double x1, double y1, double x2, double y2, Rgb color) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
    return;
  }
  add_curve({x1, x2}, {y1, y2}, PlotStyle::ThinLine, color);
}

// Curves keep the order of their points (the energy profiles run back and forth in x).
void QtGraph::add_curve(std::vector<double> x, std::vector<double> y, PlotStyle style, Rgb color) {
  // The new curve registers itself with the plot, which owns it from then on and deletes it in
  // clearPlottables().
  auto* curve = new QCPCurve(plot_->xAxis, plot_->yAxis);
  QVector<double> t(static_cast<qsizetype>(x.size()));
  // QCPCurve orders its data by the parameter t, so the index as t keeps the points as given, even
  // where x runs backwards. It rises steadily, which is what the final true of setData() promises.
  for (qsizetype i = 0; i < t.size(); ++i) t[i] = static_cast<double>(i);
  curve->setData(t, QVector<double>(x.begin(), x.end()), QVector<double>(y.begin(), y.end()), true);
  const QColor qcolor = to_qcolor(color);
  curve->setPen(QPen(qcolor, 1.0));
  if (style == PlotStyle::ThinLine) {
    curve->setLineStyle(QCPCurve::lsLine);
    curve->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
  } else {
    curve->setLineStyle(QCPCurve::lsNone);
    curve->setScatterStyle(marker_style(style, qcolor));
  }
  schedule_redraw();
}

void QtGraph::plot_band(std::span<const double> x, std::span<const double> low,
                        std::span<const double> high, Rgb color, std::string_view name) {
  // The closed outline: the upper edge forwards, the lower edge back.
  std::vector<double> bx, by;
  // With x = {1, 2}, low = {0, 1} and high = {3, 4} the outline runs (1, 3), (2, 4), (2, 1), (1,
  // 0). Each edge tests its own values, so a NaN in low drops that corner and leaves the upper
  // edge whole.
  const std::size_t n = std::min({x.size(), low.size(), high.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(high[i])) continue;
    bx.push_back(x[i]);
    by.push_back(high[i]);
  }
  // The test comes before the decrement, so the unsigned index runs from n - 1 down to 0, and n =
  // 0 skips the loop.
  for (std::size_t i = n; i-- > 0;) {
    if (!std::isfinite(x[i]) || !std::isfinite(low[i])) continue;
    bx.push_back(x[i]);
    by.push_back(low[i]);
  }
  // Fewer than three corners enclose no area to fill.
  if (bx.size() < 3) return;
  add_curve(std::move(bx), std::move(by), PlotStyle::ThinLine, color);
  // add_curve() returns nothing, so the outline is fetched back as the newest plottable. It then
  // loses its line and gains a fill, whose alpha of 45 out of 255 lets curves and other bands show
  // through.
  auto* band = qobject_cast<QCPCurve*>(plot_->plottable(plot_->plottableCount() - 1));
  if (band == nullptr) return;
  QColor fill = to_qcolor(color);
  fill.setAlpha(45);
  band->setPen(Qt::NoPen);
  band->setBrush(fill);
  if (!name.empty()) name_last_plot(name);
}

std::optional<ViewRange> QtGraph::view_range() const {
  // Reads the axes as they stand; a fit still waiting for the next redraw is not in them yet.
  const QCPRange x = plot_->xAxis->range();
  const QCPRange y = plot_->yAxis->range();
  return ViewRange{x.lower, x.upper, y.lower, y.upper};
}

void QtGraph::set_view_range(const ViewRange& range) {
  // The waiting fit must run before the locks close. If set_axis_range() then refuses one of the
  // ranges, that axis is locked at the range of its present data and not at an outdated one.
  if (needs_fit_) fit_axes();
  set_axis_range(Axis::X, range.x_low, range.x_high);
  set_axis_range(Axis::Y, range.y_low, range.y_high);
  x_locked_ = y_locked_ = true;
}

void QtGraph::lock_axis(Axis axis) {
  // Locks the range that fits the curves drawn so far; once locked, the axis would miss a fit that
  // was still waiting.
  if (needs_fit_) fit_axes();
  (axis == Axis::X ? x_locked_ : y_locked_) = true;
}

void QtGraph::schedule_redraw() {
  // Set before the early return, so a change made while a redraw waits is fitted too. Each change
  // that comes here, even a new title, refits the unlocked axes and so ends a view the user had
  // dragged or zoomed.
  needs_fit_ = true;
  if (redraw_pending_) return;
  redraw_pending_ = true;
  // The timer fires when control is back in the event loop, so ten curves added in one go cost one
  // fit and one replot.
  QTimer::singleShot(0, plot_, [this] { redraw_now(); });
}

void QtGraph::redraw_now() {
  redraw_pending_ = false;
  // The order matters: place_legend() measures the points against the axis ranges, so the fit
  // comes before it, and the replot comes last to show all three.
  update_empty_hint();
  if (needs_fit_) fit_axes();
  if (plot_->legend->visible()) place_legend();
  plot_->replot();
}

// The legend goes into the corner of the plot area that holds the fewest data points, so that
// it covers as little of the curves as it can: lower right, upper left, upper right, lower
// left, in that order among equals.
void QtGraph::place_legend() {
  constexpr double kCornerShare = 0.35;  // of each axis span, the corner the legend may cover
  const Qt::Alignment corners[] = {Qt::AlignBottom | Qt::AlignRight, Qt::AlignTop | Qt::AlignLeft,
                                   Qt::AlignTop | Qt::AlignRight, Qt::AlignBottom | Qt::AlignLeft};
  const QCPRange x = plot_->xAxis->range(), y = plot_->yAxis->range();
  const auto in_corner = [&](Qt::Alignment corner, double px, double py) {
    // Shares of the visible range, from 0 at the lower end to 1 at the upper. With kCornerShare at
    // 0.35, an axis from 0 to 100 gives the left corners the points up to 35 and the right corners
    // those from 65.
    const double fx = (px - x.lower) / x.size(), fy = (py - y.lower) / y.size();
    const bool x_fits = corner & Qt::AlignLeft ? fx <= kCornerShare : fx >= 1.0 - kCornerShare;
    const bool y_fits = corner & Qt::AlignBottom ? fy <= kCornerShare : fy >= 1.0 - kCornerShare;
    // Points outside the visible range count for no corner, as the legend cannot cover them.
    return x_fits && y_fits && fx >= 0.0 && fx <= 1.0 && fy >= 0.0 && fy <= 1.0;
  };
  std::array<int, 4> counts{};
  for (int i = 0; i < plot_->plottableCount(); ++i) {
    const auto* curve = qobject_cast<QCPCurve*>(plot_->plottable(i));
    if (!curve) continue;
    for (const QCPCurveData& point : *curve->data()) {
      for (std::size_t k = 0; k < counts.size(); ++k) {
        if (in_corner(corners[k], point.key, point.value)) ++counts[k];
      }
    }
  }
  // min_element returns the first of equal counts, which makes the order of corners the order of
  // preference: counts of {2, 0, 0, 5} choose index 1, the upper left.
  const auto emptiest = std::min_element(counts.begin(), counts.end()) - counts.begin();
  plot_->axisRect()->insetLayout()->setInsetAlignment(0, corners[emptiest]);
}

void QtGraph::fit_axes() {
  needs_fit_ = false;
  bool found_x = false, found_y = false;
  QCPRange x_range, y_range;
  // A logarithmic axis takes only the positive values.
  const bool x_log = is_log_scale(Axis::X), y_log = is_log_scale(Axis::Y);
  // Error bars are plottables of their own, so this loop takes in the ends of the bars and not
  // just the means.
  for (int i = 0; i < plot_->plottableCount(); ++i) {
    QCPAbstractPlottable* p = plot_->plottable(i);
    bool ok = false;
    // ok stays false for a curve without usable values, such as one with no positive x on a
    // logarithmic axis. The found flags mark the first range met; starting from the default range
    // of 0 to 0 would stretch data of 50 to 60 down to 0.
    const QCPRange kx = p->getKeyRange(ok, x_log ? QCP::sdPositive : QCP::sdBoth);
    if (ok) {
      x_range = found_x
                    ? QCPRange(std::min(x_range.lower, kx.lower), std::max(x_range.upper, kx.upper))
                    : kx;
      found_x = true;
    }
    const QCPRange vy = p->getValueRange(ok, y_log ? QCP::sdPositive : QCP::sdBoth);
    if (ok) {
      y_range = found_y
                    ? QCPRange(std::min(y_range.lower, vy.lower), std::max(y_range.upper, vy.upper))
                    : vy;
      found_y = true;
    }
  }
  // With nothing found the axis keeps its range, which is 0 to 1 on a new graph.
  if (found_x && !x_locked_) plot_->xAxis->setRange(padded(x_range, x_log));
  if (found_y && !y_locked_) plot_->yAxis->setRange(padded(y_range, y_log));
}

bool QtGraph::is_log_scale(Axis axis) const {
  const QCPAxis* a = axis == Axis::X ? plot_->xAxis : plot_->yAxis;
  return a->scaleType() == QCPAxis::stLogarithmic;
}

void QtGraph::set_log_scale(Axis axis, bool is_log) {
  QCPAxis* a = axis == Axis::X ? plot_->xAxis : plot_->yAxis;
  a->setScaleType(is_log ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
  if (is_log) {
    // The scale type does not choose the tick marks, so the ticker has to change with it.
    a->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
  } else {
    a->setTicker(QSharedPointer<QCPAxisTicker>::create());
  }
  // A range made for linear data may reach 0 or below, which a logarithmic axis cannot show, so an
  // unlocked axis is fitted anew to the values the new scale accepts.
  fit_axes();
  plot_->replot();
}

bool QtGraph::set_axis_range(Axis axis, double low, double high) {
  // A refused range changes nothing and returns false. On a logarithmic axis 0.1 to 10 is taken
  // and 0 to 10 is not. An accepted range is not locked here, so a later fit may replace it.
  if (!std::isfinite(low) || !std::isfinite(high) || !(low < high)) return false;
  if (is_log_scale(axis) && low <= 0.0) return false;
  (axis == Axis::X ? plot_->xAxis : plot_->yAxis)->setRange(low, high);
  plot_->replot();
  return true;
}

// The menu of a right click on an axis: its range typed in, a logarithmic scale, all data.
void QtGraph::axis_menu(Axis axis, const QPoint& at) {
  QMenu menu(plot_);
  QAction* range = menu.addAction(QStringLiteral("Set range\u2026"));
  QAction* log = menu.addAction(QStringLiteral("Logarithmic scale"));
  log->setCheckable(true);
  log->setChecked(is_log_scale(axis));
  QAction* all = menu.addAction(QStringLiteral("Show all"));
  // exec() waits for the choice and returns null when the menu is dismissed, which matches none of
  // the branches below.
  QAction* chosen = menu.exec(at);
  if (chosen == log) {
    // Choosing a checkable action toggles it, so isChecked() already holds the scale wanted.
    set_log_scale(axis, log->isChecked());
  } else if (chosen == all) {
    show_all();
  } else if (chosen == range) {
    ask_axis_range(axis);
  }
}

void QtGraph::ask_axis_range(Axis axis) {
  const QCPAxis* a = axis == Axis::X ? plot_->xAxis : plot_->yAxis;
  const QString name = a->label().trimmed().isEmpty()
                           ? QString::fromLatin1(axis == Axis::X ? "x axis" : "y axis")
                           : a->label().trimmed();
  QDialog dialog(plot_->window());
  dialog.setWindowTitle(QStringLiteral("Axis range"));
  auto* form = new QFormLayout(&dialog);
  form->addRow(new QLabel(name, &dialog));
  // Shown with six significant digits: 1234.5678 reads 1234.57, and that rounded value is set if
  // the field is accepted untouched.
  auto* low = new QLineEdit(QString::number(a->range().lower, 'g', 6), &dialog);
  auto* high = new QLineEdit(QString::number(a->range().upper, 'g', 6), &dialog);
  form->addRow(QStringLiteral("From"), low);
  form->addRow(QStringLiteral("To"), high);
  auto* problem = new QLabel(&dialog);
  form->addRow(problem);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Capturing the locals by reference works because exec() below does not return before the dialog
  // closes.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    bool ok_low = false, ok_high = false;
    // The C locale reads a decimal point whatever the system's settings, matching what
    // QString::number() wrote into the fields.
    const double from = QLocale::c().toDouble(low->text().trimmed(), &ok_low);
    const double to = QLocale::c().toDouble(high->text().trimmed(), &ok_high);
    // set_axis_range() is both the check and the change: when it refuses, the dialog stays open
    // with the reason and the graph is as before.
    if (ok_low && ok_high && set_axis_range(axis, from, to)) {
      dialog.accept();
    } else {
      problem->setText(is_log_scale(axis)
                           ? QStringLiteral("Give two numbers above 0, the first the smaller.")
                           : QStringLiteral("Give two numbers, the first the smaller."));
    }
  });
  dialog.exec();
}

// The hint shows only on a graph without plots.
void QtGraph::update_empty_hint() {
  if (empty_hint_ != nullptr) {
    empty_hint_->setVisible(plot_->plottableCount() == 0 && !empty_hint_->text().isEmpty());
  }
}

std::optional<QString> QtGraph::save_figure(const QString& path, FigureFormat format) {
  if (needs_fit_) fit_axes();
  // A figure saved before the next repaint shows the plots as they are now.
  update_empty_hint();
  if (plot_->legend->visible()) place_legend();
  // Each side is raised on its own: a graph of 300 by 500 px is drawn at 640 by 500.
  const QSize size = plot_->size().expandedTo(QSize(kMinFigureWidth, kMinFigureHeight));
  // Drawn in memory first, then written by the shared writer, which replaces an old file only
  // by a complete new one.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  bool drawn = false;
  switch (format) {
    case FigureFormat::Png:
      // The scale multiplies the pixels and not the layout: 640 by 400 gives an image of 1280 by
      // 800.
      drawn = plot_->toPixmap(size.width(), size.height(), kPngScale).save(&buffer, "PNG");
      break;
    case FigureFormat::Pdf: {
      QPdfWriter pdf(&buffer);
      // At 72 dots per inch a device unit is one point, so the page, sized in points below,
      // matches the area that toPainter() fills.
      pdf.setResolution(72);  // one graph pixel per point
      pdf.setPageSize(QPageSize(QSizeF(size), QPageSize::Point));
      pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
      pdf.setTitle(title_->text());
      QCPPainter painter;
      if (painter.begin(&pdf)) {
        plot_->toPainter(&painter, size.width(), size.height());
        // end() completes the document in the buffer, so it must come before the bytes are used;
        // its result decides whether the drawing counts.
        drawn = painter.end();
      }
      break;
    }
    case FigureFormat::Svg: {
      QSvgGenerator svg;
      svg.setOutputDevice(&buffer);
      svg.setSize(size);
      svg.setViewBox(QRect(QPoint(0, 0), size));
      svg.setTitle(title_->text());
      QCPPainter painter;
      if (painter.begin(&svg)) {
        plot_->toPainter(&painter, size.width(), size.height());
        drawn = painter.end();
      }
      break;
    }
  }
  buffer.close();
  if (!drawn || bytes.isEmpty()) return QStringLiteral("the graph could not be drawn");
  std::string reason;
  if (!textio::write_file(path.toStdString(), std::string_view(bytes.constData(), bytes.size()),
                          &reason)) {
    return QString::fromStdString(reason);
  }
  return std::nullopt;
}

std::vector<DrawnPlot> QtGraph::drawn_plots() const {
  std::vector<DrawnPlot> result;
  for (int i = 0; i < plot_->plottableCount(); ++i) {
    const auto* curve = qobject_cast<QCPCurve*>(plot_->plottable(i));
    // Error bars get no entry of their own; the inner loop below attaches them to their curve.
    if (!curve) continue;
    DrawnPlot d;
    for (const QCPCurveData& point : *curve->data()) {
      d.x.push_back(point.key);
      d.y.push_back(point.value);
    }
    // Taken from the line style and not the pen, so a band from plot_band() counts as having a
    // line although its pen draws none.
    d.has_line = curve->lineStyle() != QCPCurve::lsNone;
    d.line_color = curve->pen().color();
    d.line_width = curve->pen().widthF();
    const QCPScatterStyle& scatter = curve->scatterStyle();
    d.marker = style_of(scatter);
    d.marker_pen = scatter.pen().color();
    d.marker_brush =
        scatter.brush().style() == Qt::NoBrush ? QColor(Qt::transparent) : scatter.brush().color();
    d.name = curve->name();
    for (int k = 0; k < plot_->plottableCount(); ++k) {
      const auto* bars = qobject_cast<QCPErrorBars*>(plot_->plottable(k));
      if (bars == nullptr || bars->dataPlottable() != curve) continue;
      // add_error_bars() gives one SD for both directions, so the upper half is enough. A curve
      // without bars leaves error empty.
      for (const QCPErrorBarsData& e : *bars->data()) d.error.push_back(e.errorPlus);
    }
    result.push_back(std::move(d));
  }
  return result;
}

QString QtGraph::title() const { return title_->text(); }
QString QtGraph::x_name() const { return plot_->xAxis->label(); }
QString QtGraph::y_name() const { return plot_->yAxis->label(); }
std::pair<double, double> QtGraph::range(Axis axis) const {
  const QCPRange r = axis == Axis::X ? plot_->xAxis->range() : plot_->yAxis->range();
  return {r.lower, r.upper};
}

}  // namespace kv::qt
