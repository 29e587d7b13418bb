// The panels of the desktop program as the core sees them: every control name maps to one
// widget, every panel name to a window or a page of the model area. Right clicks and
// commits of every registered control are reported through one callback.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "commands/parameter_edits.h"
#include "ui_port/ui_port.h"

class QAction;
class QLabel;
class QTableWidget;
class QPrinter;
class QStackedWidget;
class QWidget;

namespace kv::qt {

class QtGraph;

// How a control shows its value and which user action commits it.
enum class ControlKind {
  Number,    // NumberField: Enter, or leaving the field after an edit
  Display,   // read-only NumberField: never commits
  Integer,   // QSpinBox: a new value (arrows, or typed and Enter / leaving)
  Choice,    // QComboBox whose items carry integer values: an item chosen
  Switch,    // QCheckBox, 1 on and 0 off: a toggle
  Text,      // TextField: Enter, or leaving the field after an edit
  TextShow,  // read-only TextField: never commits
  Label,     // QLabel: never commits
  Button,    // QPushButton: a press
  TextBox,   // QPlainTextEdit to which lines are appended: never commits
  Table,     // QTableWidget of text cells; toggling a row's check box commits
  Plot,      // a QtGraph's plotting widget: never commits
};

class QtPanels final : public QObject, public Panels {
 public:
  explicit QtPanels(QObject* parent = nullptr);

  // Registration, done once while the window is built.
  void add(Ctl control, QWidget* widget, ControlKind kind, QLabel* label = nullptr);
  void add_panel(PanelId panel, QWidget* widget);
  // A panel window made when first needed: when it is shown, or when one of its controls
  // (first..last) is read or written. `build` makes it and registers it and its controls.
  void add_lazy_panel(PanelId panel, Ctl first, Ctl last, std::function<void()> build);
  // A plot control: the graph's widget is registered as the control, the graph answers graph().
  void add_graph(Ctl control, QtGraph& graph);
  void set_model_area(QStackedWidget* area) { model_area_ = area; }
  void add_menu_item(MenuItem item, QAction* action);

  // Receives (control, EVENT_RIGHT_CLICK or EVENT_COMMIT).
  std::function<void(Ctl, int)> on_event;

  QWidget* widget(Ctl control) const;
  // The control's widget if its panel has been made, without making it.
  QWidget* widget_if_built(Ctl control) const;
  ControlKind kind(Ctl control) const;
  QWidget* panel(PanelId panel) const;
  QAction* menu_item(MenuItem item) const;
  // The model panel in front of the model area.
  QWidget* front_model_panel() const;
  // The caption beside a control, without its mnemonic; empty when it has none.
  QString caption(Ctl control) const;

  // What a field held before the user's commit now being reported: the value the program
  // wrote into it last, or the user's previous commit. Nothing when the commit left the value
  // as it was or the control holds no value (buttons, displays).
  std::optional<FieldValue> take_change(Ctl control);
  // Fields made since the last call take the values they now hold as their settled values
  // (once the window is filled; panel windows made later do it themselves).
  void settle_new_fields() const;

  double get_number(Ctl control) const override;
  void set_number(Ctl control, double value) override;
  int get_int(Ctl control) const override;
  void set_int(Ctl control, int value) override;
  std::string get_text(Ctl control) const override;
  void set_text(Ctl control, std::string_view text) override;
  void append_line(Ctl control, std::string_view line) override;
  void set_dimmed(Ctl control, bool dimmed) override;
  void set_visible(Ctl control, bool visible) override;
  void set_menu_dimmed(MenuItem item, bool dimmed) override;
  void show_panel(PanelId panel) override;
  void hide_panel(PanelId panel) override;
  void print_panel(PanelId panel) override;
  void set_table(Ctl control, const TableContent& table) override;
  std::vector<bool> get_checks(Ctl control) const override;
  Graph* graph(Ctl control) override;
  void set_choice_dimmed(Ctl control, int value, bool dimmed) override;
  // Draws the window of the panel onto a page of the printer, scaled to fit with its
  // proportions kept; false when the printer cannot be started.
  bool render_panel(PanelId panel, QPrinter& printer) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QWidget* widget = nullptr;
    ControlKind kind = ControlKind::Label;
    QLabel* label = nullptr;
    int raw_choice = 0;      // value of a selector set to a number none of its items carries
    Graph* graph = nullptr;  // plot controls
  };
  static constexpr std::size_t kControls = static_cast<std::size_t>(Ctl::Count);
  static constexpr std::size_t kPanels = static_cast<std::size_t>(PanelId::ModelFit) + 1;
  static constexpr std::size_t kMenuItems = static_cast<std::size_t>(MenuItem::OpenSession) + 1;

  struct LazyPanel {
    PanelId panel;
    Ctl first, last;
    std::function<void()> build;
  };
  // The entry of a control, its panel made first if it is still to be made.
  const Entry& entry(Ctl control) const;
  Entry& entry(Ctl control);
  Entry& slot(Ctl control) { return controls_[static_cast<std::size_t>(control)]; }
  // Making a panel changes no value the panels hold, so readers may make it.
  void build_lazy(Ctl control) const;
  // Whether the control belongs to a panel window still to be made. Values, dimming and
  // visibility written to such a control are held until the window is made, and reading a
  // value held gives it back without making the window.
  bool is_deferred(Ctl control) const;
  void apply_deferred(Ctl first, Ctl last) const;
  void build_lazy(PanelId panel) const;
  void connect_commit(Ctl control, QWidget* widget, ControlKind kind);
  void watch_right_clicks(QWidget* widget);
  void report(Ctl control, int event);
  bool is_model_panel(PanelId panel) const;
  // The value of a field the user edits, read without making its panel.
  std::optional<FieldValue> field_value(Ctl control) const;
  void settle(Ctl control);

  std::array<Entry, kControls> controls_{};
  std::array<QWidget*, kPanels> panels_{};
  std::array<QAction*, kMenuItems> menu_items_{};
  QStackedWidget* model_area_ = nullptr;
  mutable std::vector<LazyPanel> lazy_panels_;
  mutable bool building_ = false;
  // Per control of a panel window still to be made: what was written to it.
  struct Deferred {
    std::optional<FieldValue> value;
    std::optional<bool> dimmed, visible;
  };
  mutable std::array<Deferred, kControls> deferred_{};
  // Per field, the value before the user's next edit (see take_change).
  mutable std::array<std::optional<FieldValue>, kControls> settled_{};
};

}  // namespace kv::qt
