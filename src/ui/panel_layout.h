// The layouts of the panels: the four model panels that share the model area of the main
// window, and the four panels that open as windows of their own.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <initializer_list>

#include "ui/qt_panels.h"

class QGridLayout;
class QLabel;
class QScrollArea;

namespace kv::qt {

// A window of its own, owned by the main window and transient for it (it stays above it),
// that opens where it hides the least of the main graph the first time it is shown. Its
// content lies in body(), scrolled when the screen is too small for it, above a row of
// buttons that stays in view; the window grows with its content up to the screen's available
// area. Its title-bar close runs the panel's own close command, so that closing it there
// stores what its close button stores.
class PanelWindow final : public QWidget {
 public:
  PanelWindow(QWidget* parent, const QString& title);
  std::function<void()> on_close;

  QWidget* body() const { return body_; }
  // Adds buttons at the bottom right, under the scrolled content.
  void add_buttons(std::initializer_list<QWidget*> buttons);

  QSize sizeHint() const override;
  // Grows the window to show all of its content, within `available` (the screen's available
  // area, frame included) and inside it.
  void fit_content_within(const QRect& available);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void grow_to_content();
  QScrollArea* scroll_;
  QWidget* body_;
  QWidget* footer_;
  bool placed_ = false;
  bool grow_pending_ = false;
  QSize seen_hint_;   // the content's size when the window last followed it
  QPoint placed_at_;  // where the window was placed last
};

// Creates the widget of a control, registers it with the panels and returns it.
QWidget* make_control(QtPanels& panels, Ctl control, ControlKind kind, QWidget* parent,
                      QLabel* label = nullptr);

// Rows of labelled controls on a grid: a row label in column 0 and controls in columns 1..3,
// or two label-control pairs side by side.
class FormGrid {
 public:
  struct Field {
    Ctl control;
    ControlKind kind;
  };

  FormGrid(QtPanels& panels, QWidget* owner, QGridLayout* grid);
  void section(const QString& title);
  void headers(const QStringList& titles);
  void row(const QString& label, std::initializer_list<Field> fields);
  void pairs(const QString& label1, Field field1, const QString& label2, Field field2);
  void pair(const QString& label, Field field);
  void note(const QStringList& texts);  // small grey notes under the controls of a row
  QLabel* remark(const QString& text);  // a small line across the whole grid
  QLabel* remark(Ctl control);          // the same, its text written by the core
  int next_row() const { return row_; }

 private:
  QWidget* add(Field field, QLabel* label, int column, int column_span = 1);
  QtPanels& panels_;
  QWidget* owner_;
  QGridLayout* grid_;
  int row_ = 0;
};

QWidget* build_woodhull_panel(QtPanels& panels, QWidget* parent);
QWidget* build_barrier_panel(QtPanels& panels, QWidget* parent);
QWidget* build_pnp_panel(QtPanels& panels, QWidget* parent);
QWidget* build_ghk_panel(QtPanels& panels, QWidget* parent);

PanelWindow* build_pnp_params_window(QtPanels& panels, QWidget* main_window);
PanelWindow* build_fit_limits_window(QtPanels& panels, QWidget* main_window);
// Writes the starting PNP and barrier fit limits; before the window is made, its fields hold
// them until it is.
void set_initial_fit_limits(QtPanels& panels);
class QtGraph;

// The Woodhull fit's seeds, settings and results; `residuals` becomes its residual plot.
PanelWindow* build_fit_result_window(QtPanels& panels, QWidget* main_window, QtGraph& residuals);
// The barrier and PNP fit panel: free variables with their limits and results, the starts, the
// outcome, statistics and residual plot.
PanelWindow* build_model_fit_window(QtPanels& panels, QWidget* main_window, QtGraph& residuals);
PanelWindow* build_fit_progress_window(QtPanels& panels, QWidget* main_window);

// Fills a selector with (text, value) items.
void set_choices(QtPanels& panels, Ctl control,
                 std::initializer_list<std::pair<const char*, int>> choices);

}  // namespace kv::qt
