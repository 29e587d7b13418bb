/*
 * Ties control ids to Qt widgets, so that values, texts, dimming and visibility are read and
 * written by id whatever the widget's kind. A user's action travels from a widget's signal or the
 * event filter through report() to on_event, while the setters write without raising a commit and
 * record the new value as the settled one, against which take_change() finds edits. Windows
 * registered with add_lazy_panel() are made on first need. Until then, values, dimming and
 * visibility written to their controls wait in deferred_ and are applied right after the build.
 * Most accessors go through entry(), which may therefore build a window even on a const call.
 */
#include "ui/qt_panels.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "ui/fields.h"
#include "ui/qt_graph.h"
#include "ui/qt_text.h"

namespace kv::qt {
namespace {

// Dynamic property that holds a control's id on its widget, so that control_of() can get from an
// event's receiver back to the control.
constexpr const char* kControlProperty = "kv_control";
// Marks a panel's own widget. It ends the upward search in control_of() and tells eventFilter()
// that a click landed on the panel rather than on a control.
constexpr const char* kPanelProperty = "kv_panel";

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. NaN and the infinities give 0.
int round_to_int(double value) {
  if (!std::isfinite(value)) return 0;
  // Clamping comes first because converting a double outside the range of int is undefined: 1e12
  // becomes the largest int.
  const double clamped = std::clamp(value, double(std::numeric_limits<int>::min()),
                                    double(std::numeric_limits<int>::max()));
  return static_cast<int>(std::lround(clamped));
}

// The registered control that holds this widget (itself or an ancestor), if any.
std::optional<Ctl> control_of(const QObject* object) {
  for (; object != nullptr; object = object->parent()) {
    const QVariant value = object->property(kControlProperty);
    if (value.isValid()) return static_cast<Ctl>(value.toInt());
    // The control property is tested before this one, so the search includes the panel's own
    // widget but never climbs past it to a control that encloses the panel.
    if (object->property(kPanelProperty).isValid()) break;
  }
  return std::nullopt;
}

}  // namespace

QtPanels::QtPanels(QObject* parent) : QObject(parent) {}

// Registers a control and hooks up its signals and right clicks. The kind must match the widget's
// real class, since the accessors pick their static_cast by it. Inner widgets have to exist by
// now, because watch_right_clicks() installs the filter only on the children it finds.
void QtPanels::add(Ctl control, QWidget* widget, ControlKind kind, QLabel* label) {
  Entry& e = slot(control);
  e.widget = widget;
  e.kind = kind;
  e.label = label;
  widget->setProperty(kControlProperty, static_cast<int>(control));
  watch_right_clicks(widget);
  connect_commit(control, widget, kind);
}

void QtPanels::add_panel(PanelId panel, QWidget* widget) {
  panels_[static_cast<std::size_t>(panel)] = widget;
  widget->setProperty(kPanelProperty, static_cast<int>(panel));
  // The panel is watched as well because a disabled child does not handle mouse presses itself;
  // eventFilter() then looks up which child lies under the pointer.
  widget->installEventFilter(this);
}

void QtPanels::add_graph(Ctl control, QtGraph& graph) {
  add(control, graph.widget(), ControlKind::Plot);
  slot(control).graph = &graph;
}

// Registers a window to be made later by build. The range first to last is inclusive and follows
// the order of the Ctl values; build_lazy() and is_deferred() use it to tell whose window a
// control belongs to.
void QtPanels::add_lazy_panel(PanelId panel, Ctl first, Ctl last, std::function<void()> build) {
  lazy_panels_.push_back({panel, first, last, std::move(build)});
}

void QtPanels::build_lazy(PanelId panel) const {
  for (auto it = lazy_panels_.begin(); it != lazy_panels_.end(); ++it) {
    if (it->panel != panel) continue;
    // The entry is taken out of the list before build runs. Otherwise a lookup of one of its own
    // controls during the build would start the same build again, and a held write to a control
    // left without a widget would simply be deferred once more. The range is copied because
    // erase() invalidates the iterator.
    const std::function<void()> build = std::move(it->build);
    const Ctl first = it->first, last = it->last;
    lazy_panels_.erase(it);
    // Setting up the new widgets (ranges, first values) is not a user's commit.
    const bool was_building = building_;
    // The old flag is restored afterwards instead of being set to false, since one build may
    // trigger another and the outer one must stay silent until it ends.
    building_ = true;
    build();
    apply_deferred(first, last);
    building_ = was_building;
    // Runs after the held values are applied, so that these, and not the widgets' first values,
    // become what take_change() compares with.
    settle_new_fields();
    return;
  }
}

// A control of a panel still to be made makes that panel; a control of the panel windows that
// none claims (added later to one of them) makes them all.
void QtPanels::build_lazy(Ctl control) const {
  // A control that already has its widget needs no build, which also keeps this check cheap for
  // the accessors that pass through it each time.
  if (lazy_panels_.empty() || controls_[static_cast<std::size_t>(control)].widget) return;
  for (const LazyPanel& lazy : lazy_panels_) {
    if (control >= lazy.first && control <= lazy.last) {
      build_lazy(lazy.panel);
      return;
    }
  }
  // Controls that come before this one in Ctl never force a build. For the rest, each pass of the
  // loop below removes the front entry, so it ends once the list is empty.
  if (control < Ctl::ParamListNumber) return;
  while (!lazy_panels_.empty()) build_lazy(lazy_panels_.front().panel);
}

// True while the control has no widget and a window still to be made claims it. The setters then
// store the write instead of building the window.
bool QtPanels::is_deferred(Ctl control) const {
  if (controls_[static_cast<std::size_t>(control)].widget) return false;
  return std::any_of(lazy_panels_.begin(), lazy_panels_.end(), [control](const LazyPanel& lazy) {
    return control >= lazy.first && control <= lazy.last;
  });
}

// What was written to the controls of a window while it was still to be made, written again
// now that it is made.
void QtPanels::apply_deferred(Ctl first, Ctl last) const {
  auto* self = const_cast<QtPanels*>(this);  // the window is made on a reader's behalf
  for (auto i = static_cast<std::size_t>(first); i <= static_cast<std::size_t>(last); ++i) {
    // The slot is emptied before the values are written again, so nothing stays behind to be
    // applied twice. It holds just the last write of each sort: setting 5 and then 7 applies 7
    // alone.
    Deferred held = std::exchange(deferred_[i], Deferred{});
    const auto control = static_cast<Ctl>(i);
    if (held.value) set_field(*self, control, *held.value);
    if (held.dimmed) self->set_dimmed(control, *held.dimmed);
    if (held.visible) self->set_visible(control, *held.visible);
  }
}

// Makes the control's window first if need be, so the widget is null only when nothing has
// registered one for this control.
const QtPanels::Entry& QtPanels::entry(Ctl control) const {
  build_lazy(control);
  return controls_[static_cast<std::size_t>(control)];
}

QtPanels::Entry& QtPanels::entry(Ctl control) {
  build_lazy(control);
  return controls_[static_cast<std::size_t>(control)];
}

// Looks without building, unlike widget(), which may create the whole window.
QWidget* QtPanels::widget_if_built(Ctl control) const {
  return controls_[static_cast<std::size_t>(control)].widget;
}

void QtPanels::add_menu_item(MenuItem item, QAction* action) {
  menu_items_[static_cast<std::size_t>(item)] = action;
}

QWidget* QtPanels::widget(Ctl control) const { return entry(control).widget; }

// The label's text without the ampersands that mark keyboard shortcuts: "&Rate" gives "Rate".
// Empty when the control was added without a label.
QString QtPanels::caption(Ctl control) const {
  const Entry& e = entry(control);
  if (!e.label) return {};
  QString text = e.label->text();
  text.remove(QLatin1Char('&'));
  return text.trimmed();
}

std::optional<FieldValue> QtPanels::field_value(Ctl control) const {
  // Reads controls_ directly instead of through entry(), so that settling every field does not
  // build the windows still waiting. Kinds that hold no user input give nothing, and so never
  // count as changed.
  const Entry& e = controls_[static_cast<std::size_t>(control)];
  if (!e.widget) return std::nullopt;
  switch (e.kind) {
    case ControlKind::Number:
      return static_cast<NumberField*>(e.widget)->value();
    case ControlKind::Text:
      return static_cast<TextField*>(e.widget)->storedText().toStdString();
    case ControlKind::Integer:
    case ControlKind::Choice:
    case ControlKind::Switch:
      return get_int(control);
    default:
      return std::nullopt;
  }
}

void QtPanels::settle(Ctl control) {
  settled_[static_cast<std::size_t>(control)] = field_value(control);
}

// Fills only the slots that hold no value yet. Overwriting the others would lose a user's edit
// that take_change() has not picked up.
void QtPanels::settle_new_fields() const {
  for (std::size_t i = 0; i < kControls; ++i) {
    if (!settled_[i]) settled_[i] = field_value(static_cast<Ctl>(i));
  }
}

// Returns the value from before the user's edit and makes the present one the new reference. With
// 5 settled and 7 in the field it returns 5; a second call returns nothing, as 7 is now settled.
std::optional<FieldValue> QtPanels::take_change(Ctl control) {
  auto& settled = settled_[static_cast<std::size_t>(control)];
  std::optional<FieldValue> now = field_value(control);
  // With no earlier value to compare against, the present one just becomes the reference and no
  // change is reported.
  if (!now || !settled || *now == *settled) {
    settled = std::move(now);
    return std::nullopt;
  }
  return std::exchange(settled, std::move(now));
}
ControlKind QtPanels::kind(Ctl control) const { return entry(control).kind; }
QWidget* QtPanels::panel(PanelId panel) const {
  build_lazy(panel);
  return panels_[static_cast<std::size_t>(panel)];
}
QAction* QtPanels::menu_item(MenuItem item) const {
  return menu_items_[static_cast<std::size_t>(item)];
}
// Null when there is no model area or it holds no page.
QWidget* QtPanels::front_model_panel() const {
  return model_area_ ? model_area_->currentWidget() : nullptr;
}

// The single way out for events. Those raised while a window is being built are dropped, as no
// user caused them.
void QtPanels::report(Ctl control, int event) {
  if (on_event && !building_) on_event(control, event);
}

// One hookup per kind of widget: only user actions commit, because every programmatic
// change below is made with the widget's signals blocked (or through a user-only signal).
void QtPanels::connect_commit(Ctl control, QWidget* widget, ControlKind kind) {
  const auto commit = [this, control] { report(control, EVENT_COMMIT); };
  switch (kind) {
    case ControlKind::Number:
    case ControlKind::Text: {
      auto* edit = static_cast<QLineEdit*>(widget);
      // Enter always commits; leaving the field commits only an edited value.
      connect(edit, &QLineEdit::returnPressed, this, [edit, commit] {
        // Enter makes Qt emit editingFinished right after returnPressed, so clearing the flag here
        // prevents a second commit. It is cleared before commit() because a handler that takes the
        // focus away, for instance with a message box, also ends the editing.
        edit->setModified(false);
        commit();
      });
      connect(edit, &QLineEdit::editingFinished, this, [edit, commit] {
        if (!edit->isModified()) return;
        edit->setModified(false);
        commit();
      });
      break;
    }
    case ControlKind::Integer: {
      auto* spin = static_cast<QSpinBox*>(widget);
      // Without this, typing 123 would commit 1, 12 and 123; now the value is committed on Enter,
      // on leaving the field or on a step.
      spin->setKeyboardTracking(false);
      connect(spin, &QSpinBox::valueChanged, this, commit);
      break;
    }
    case ControlKind::Choice:
      // activated comes only from the user's pick, also when the same item is picked again,
      // whereas currentIndexChanged would follow changes made by the program too.
      connect(static_cast<QComboBox*>(widget), &QComboBox::activated, this, commit);
      break;
    case ControlKind::Switch:
      connect(static_cast<QCheckBox*>(widget), &QCheckBox::clicked, this, commit);
      break;
    case ControlKind::Button:
      connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this, commit);
      break;
    case ControlKind::Table:
      // Only a check box's toggle: the cells' texts are never edited.
      connect(static_cast<QTableWidget*>(widget), &QTableWidget::itemChanged, this,
              [commit](QTableWidgetItem* item) {
                // itemChanged reports changes to any cell, so it is narrowed to the first column's
                // check boxes. The program's own filling is kept quiet by the signal blocker in
                // set_table().
                if (item->column() == 0 && (item->flags() & Qt::ItemIsUserCheckable)) commit();
              });
      break;
    case ControlKind::Display:
    case ControlKind::TextShow:
    case ControlKind::Label:
    case ControlKind::TextBox:
    case ControlKind::Plot:
      break;
  }
}

// Right clicks reach the control itself, or one of its inner widgets (the line edit of a
// spin box, the viewport of a text box); a dimmed control's click reaches its panel.
void QtPanels::watch_right_clicks(QWidget* widget) {
  widget->installEventFilter(this);
  for (QWidget* inner : widget->findChildren<QWidget*>()) inner->installEventFilter(this);
}

// A right press asks for help; the context menu that follows it is swallowed, so that a
// control never shows the toolkit's own menu. The keyboard's menu key asks for help too.
bool QtPanels::eventFilter(QObject* watched, QEvent* event) {
  QPoint position;
  bool asks_help = false;
  if (event->type() == QEvent::MouseButtonPress) {
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::RightButton) return false;
    position = press->position().toPoint();
    asks_help = true;
  } else if (event->type() == QEvent::ContextMenu) {
    const auto* menu = static_cast<QContextMenuEvent*>(event);
    position = menu->pos();
    // A menu event caused by the mouse follows a press that has already asked for help, so it is
    // only swallowed; counting it too would report one click twice.
    asks_help = menu->reason() != QContextMenuEvent::Mouse;
  } else {
    return false;
  }
  std::optional<Ctl> control = control_of(watched);
  if (!control && watched->property(kPanelProperty).isValid()) {
    // The position is relative to the watched widget, here the panel, as childAt() needs. Over an
    // empty spot childAt() gives null, control_of() finds nothing and the event goes on its way.
    control = control_of(static_cast<QWidget*>(watched)->childAt(position));
  }
  if (!control) return false;
  if (asks_help) report(*control, EVENT_RIGHT_CLICK);
  return true;
}

// Answers from a held write where it can, without making the window. If nothing is held, or a text
// is, entry() builds the window and the widget is read. A control without a widget gives 0.
double QtPanels::get_number(Ctl control) const {
  if (const auto& held = deferred_[static_cast<std::size_t>(control)].value;
      held && is_deferred(control)) {
    if (const auto* number = std::get_if<double>(&*held)) return *number;
    if (const auto* whole = std::get_if<int>(&*held)) return *whole;
  }
  const Entry& e = entry(control);
  if (!e.widget) return 0.0;
  switch (e.kind) {
    case ControlKind::Number:
    case ControlKind::Display:
      return static_cast<NumberField*>(e.widget)->value();
    case ControlKind::Text:
    case ControlKind::TextShow: {
      bool ok = false;
      // The C locale keeps the decimal point the same under every system language. Text that is
      // not a number, the empty one included, counts as 0.
      const double value =
          QLocale::c().toDouble(static_cast<TextField*>(e.widget)->storedText().trimmed(), &ok);
      return ok ? value : 0.0;
    }
    default:
      return get_int(control);
  }
}

void QtPanels::set_number(Ctl control, double value) {
  if (is_deferred(control)) {
    deferred_[static_cast<std::size_t>(control)].value = FieldValue(value);
    return;
  }
  // Settles on each way out from here, so a value written by the program is not taken for a user's
  // edit. A deferred write returns earlier and is settled once its window is made.
  const auto resettle = qScopeGuard([this, control] { settle(control); });
  Entry& e = entry(control);
  if (!e.widget) return;
  switch (e.kind) {
    case ControlKind::Number:
    case ControlKind::Display:
      static_cast<NumberField*>(e.widget)->setValue(value);
      return;
    case ControlKind::Text:
    case ControlKind::TextShow:
    case ControlKind::Label:
      set_text(control, format_number(value).toStdString());
      return;
    case ControlKind::Table:
    case ControlKind::Plot:
      return;
    default:
      // Whole-number controls get the rounded value: 2.6 selects the choice with the number 3, and
      // a switch is set from 0.5 but not from 0.4.
      set_int(control, round_to_int(value));
  }
}

int QtPanels::get_int(Ctl control) const {
  if (const auto& held = deferred_[static_cast<std::size_t>(control)].value;
      held && is_deferred(control)) {
    if (const auto* whole = std::get_if<int>(&*held)) return *whole;
    if (const auto* number = std::get_if<double>(&*held)) return round_to_int(*number);
  }
  const Entry& e = entry(control);
  if (!e.widget) return 0;
  switch (e.kind) {
    case ControlKind::Integer:
      return static_cast<QSpinBox*>(e.widget)->value();
    case ControlKind::Choice: {
      const auto* combo = static_cast<QComboBox*>(e.widget);
      // With no item selected, the last number written by set_int() is returned. Once the user
      // picks an item, that item's own number counts.
      return combo->currentIndex() < 0 ? e.raw_choice : combo->currentData().toInt();
    }
    case ControlKind::Switch:
      return static_cast<QCheckBox*>(e.widget)->isChecked() ? 1 : 0;
    case ControlKind::Number:
    case ControlKind::Display:
    case ControlKind::Text:
    case ControlKind::TextShow:
      return round_to_int(get_number(control));
    default:
      return 0;
  }
}

void QtPanels::set_int(Ctl control, int value) {
  if (is_deferred(control)) {
    deferred_[static_cast<std::size_t>(control)].value = FieldValue(value);
    return;
  }
  const auto resettle = qScopeGuard([this, control] { settle(control); });
  Entry& e = entry(control);
  if (!e.widget) return;
  switch (e.kind) {
    case ControlKind::Integer: {
      auto* spin = static_cast<QSpinBox*>(e.widget);
      const QSignalBlocker quiet(spin);
      // A spin box confines the value to its range. The settled value is read back from the
      // widget, so it is the confined one.
      spin->setValue(value);
      return;
    }
    case ControlKind::Choice: {
      auto* combo = static_cast<QComboBox*>(e.widget);
      const QSignalBlocker quiet(combo);
      // findData() gives -1 for a number no item carries, which leaves the box without a
      // selection. The number survives in raw_choice: with items 1 to 3, writing 7 shows nothing,
      // yet get_int() still returns 7.
      combo->setCurrentIndex(combo->findData(value));
      e.raw_choice = value;
      return;
    }
    case ControlKind::Switch: {
      auto* box = static_cast<QCheckBox*>(e.widget);
      const QSignalBlocker quiet(box);
      box->setChecked(value != 0);
      return;
    }
    default:
      set_number(control, value);
  }
}

// A held text or double is answered without making the window; a held int is not handled here, so
// the window is built and its widget read. For a choice the result is the shown caption, not the
// item's number.
std::string QtPanels::get_text(Ctl control) const {
  if (const auto& held = deferred_[static_cast<std::size_t>(control)].value;
      held && is_deferred(control)) {
    if (const auto* text = std::get_if<std::string>(&*held)) return *text;
    if (const auto* number = std::get_if<double>(&*held))
      return format_number(*number).toStdString();
  }
  const Entry& e = entry(control);
  if (!e.widget) return {};
  switch (e.kind) {
    case ControlKind::Text:
    case ControlKind::TextShow:
      return static_cast<TextField*>(e.widget)->storedText().toStdString();
    case ControlKind::Label:
      return static_cast<QLabel*>(e.widget)->text().toStdString();
    case ControlKind::TextBox:
      return static_cast<QPlainTextEdit*>(e.widget)->toPlainText().toStdString();
    case ControlKind::Button:
      return static_cast<QPushButton*>(e.widget)->text().toStdString();
    case ControlKind::Choice:
      return static_cast<QComboBox*>(e.widget)->currentText().toStdString();
    default:
      return format_number(get_number(control)).toStdString();
  }
}

void QtPanels::set_text(Ctl control, std::string_view text) {
  if (is_deferred(control)) {
    deferred_[static_cast<std::size_t>(control)].value = FieldValue(std::string(text));
    return;
  }
  const auto resettle = qScopeGuard([this, control] { settle(control); });
  Entry& e = entry(control);
  if (!e.widget) return;
  const QString value = to_qstring(text);
  switch (e.kind) {
    case ControlKind::Text:
    case ControlKind::TextShow: {
      auto* field = static_cast<TextField*>(e.widget);
      const QSignalBlocker quiet(field);
      field->setStoredText(value);
      // A shown path keeps its end, the file name, in view; pointing at the field shows all
      // of it in the status bar (the tooltip is the field's help).
      if (e.kind == ControlKind::TextShow) {
        field->setCursorPosition(static_cast<int>(field->text().size()));
        field->setStatusTip(field->text());
      }
      return;
    }
    case ControlKind::Label:
      static_cast<QLabel*>(e.widget)->setText(value);
      return;
    case ControlKind::TextBox:
      static_cast<QPlainTextEdit*>(e.widget)->setPlainText(value);
      return;
    case ControlKind::Button:
      static_cast<QPushButton*>(e.widget)->setText(value);
      return;
    default: {
      // An empty text blanks a number field: it holds no value for the shown results.
      if (value.isEmpty() && (e.kind == ControlKind::Number || e.kind == ControlKind::Display)) {
        static_cast<NumberField*>(e.widget)->clearValue();
        return;
      }
      bool ok = false;
      // Number-like controls take a text only if the whole of it, apart from outer spaces, is a
      // number; with anything else they keep their value.
      const double number = QLocale::c().toDouble(value.trimmed(), &ok);
      if (ok) set_number(control, number);
    }
  }
}

// Is not deferred: the window is made at once if needed. A text box starts a new line for the
// text, while other kinds get it joined straight onto their present text.
void QtPanels::append_line(Ctl control, std::string_view line) {
  Entry& e = entry(control);
  if (!e.widget) return;
  if (e.kind == ControlKind::TextBox) {
    auto* box = static_cast<QPlainTextEdit*>(e.widget);
    box->appendPlainText(to_qstring(line));
  } else {
    set_text(control, get_text(control) + std::string(line));
  }
}

namespace {

// Marked rows of a results table: a pale amber that black text stays legible on.
const QColor kFlaggedRowColor(255, 226, 160);

// A column of long remarks would widen its window over the graph: no column is wider than
// this, and a cell cut short shows its whole text as a tooltip.
constexpr int kMaxColumnWidth_px = 300;

// Sizes the table to show every row and column without scrolling.
void fit_table_to_contents(QTableWidget* table) {
  table->resizeColumnsToContents();
  // Wrapping is turned off before the rows are sized further down, so that a shortened cell does
  // not make its row several lines high.
  table->setWordWrap(false);
  table->setTextElideMode(Qt::ElideRight);
  for (int c = 0; c < table->columnCount(); ++c) {
    if (table->columnWidth(c) <= kMaxColumnWidth_px) continue;
    table->setColumnWidth(c, kMaxColumnWidth_px);
    for (int r = 0; r < table->rowCount(); ++r) {
      QTableWidgetItem* item = table->item(r, c);
      // A tooltip that is already there, such as the note of a flagged row, takes precedence over
      // the cell's full text.
      if (item != nullptr && item->toolTip().isEmpty()) item->setToolTip(item->text());
    }
  }
  table->resizeRowsToContents();
  // The height is fixed but the width is only a minimum, so the window may still grow sideways.
  // Twice the frame width covers both edges. Columns wanting 80 and 450 px end up as 80 and 300,
  // adding 380 px to the header and frame.
  int height = table->horizontalHeader()->height() + 2 * table->frameWidth();
  for (int r = 0; r < table->rowCount(); ++r) height += table->rowHeight(r);
  int width = table->verticalHeader()->width() + 2 * table->frameWidth();
  for (int c = 0; c < table->columnCount(); ++c) width += table->columnWidth(c);
  table->setFixedHeight(height);
  table->setMinimumWidth(width);
}

}  // namespace

// Replaces the whole table. The number of headers sets the number of columns: a shorter row is
// filled up with empty cells and surplus cells are left out. Controls of another kind are left
// alone.
void QtPanels::set_table(Ctl control, const TableContent& content) {
  Entry& e = entry(control);
  if (!e.widget || e.kind != ControlKind::Table) return;
  auto* table = static_cast<QTableWidget*>(e.widget);
  // Filling the cells must not look like the user ticking a box, as itemChanged is also emitted
  // for changes made by code.
  const QSignalBlocker quiet(table);
  table->clear();
  table->setColumnCount(static_cast<int>(content.headers.size()));
  table->setRowCount(static_cast<int>(content.rows.size()));
  QStringList headers;
  for (const std::string& h : content.headers) headers << to_qstring(h);
  table->setHorizontalHeaderLabels(headers);
  for (int r = 0; r < table->rowCount(); ++r) {
    const TableRow& row = content.rows[static_cast<std::size_t>(r)];
    for (int c = 0; c < table->columnCount(); ++c) {
      const auto column = static_cast<std::size_t>(c);
      auto* item = new QTableWidgetItem(column < row.cells.size() ? to_qstring(row.cells[column])
                                                                  : QString());
      // Enabled alone means the cells can be neither edited nor selected. Only a first cell whose
      // row carries a checked value gets a box; a row without one shows none, which differs from
      // an unticked box.
      Qt::ItemFlags flags = Qt::ItemIsEnabled;
      if (c == 0 && row.checked) {
        flags |= Qt::ItemIsUserCheckable;
        item->setCheckState(*row.checked ? Qt::Checked : Qt::Unchecked);
      }
      item->setFlags(flags);
      if (row.is_flagged) {
        item->setBackground(kFlaggedRowColor);
        // The text colour is set along with the background because a dark theme's light text would
        // be hard to read on the pale rows.
        item->setForeground(QColor(Qt::black));
        if (!row.note.empty()) item->setToolTip(to_qstring(row.note));
      }
      // The table takes ownership of the item here and deletes it at the next clear().
      table->setItem(r, c, item);
    }
  }
  // Comes last, since the sizes depend on the texts and the tooltip rule on the notes set above.
  fit_table_to_contents(table);
}

// Gives one value per row, in row order, so that the index matches the row passed to set_table().
// Rows without a check box count as false; a control that is not a table gives an empty list.
std::vector<bool> QtPanels::get_checks(Ctl control) const {
  const Entry& e = entry(control);
  std::vector<bool> checks;
  if (!e.widget || e.kind != ControlKind::Table) return checks;
  const auto* table = static_cast<const QTableWidget*>(e.widget);
  for (int r = 0; r < table->rowCount(); ++r) {
    const QTableWidgetItem* item = table->item(r, 0);
    checks.push_back(item != nullptr && (item->flags() & Qt::ItemIsUserCheckable) &&
                     item->checkState() == Qt::Checked);
  }
  return checks;
}

Graph* QtPanels::graph(Ctl control) { return entry(control).graph; }

void QtPanels::set_dimmed(Ctl control, bool dimmed) {
  if (is_deferred(control)) {
    deferred_[static_cast<std::size_t>(control)].dimmed = dimmed;
    return;
  }
  Entry& e = entry(control);
  if (!e.widget) return;
  e.widget->setEnabled(!dimmed);
  if (e.label) e.label->setEnabled(!dimmed);
}

// Disables one item of a choice, found by its number and not by its position. This is not
// deferred, so the window is made if needed. A number that no item carries, or a model of another
// class, changes nothing.
void QtPanels::set_choice_dimmed(Ctl control, int value, bool dimmed) {
  Entry& e = entry(control);
  if (!e.widget || e.kind != ControlKind::Choice) return;
  auto* combo = static_cast<QComboBox*>(e.widget);
  auto* items = qobject_cast<QStandardItemModel*>(combo->model());
  const int index = combo->findData(value);
  if (items != nullptr && index >= 0) items->item(index)->setEnabled(!dimmed);
}

void QtPanels::set_visible(Ctl control, bool visible) {
  if (is_deferred(control)) {
    deferred_[static_cast<std::size_t>(control)].visible = visible;
    return;
  }
  Entry& e = entry(control);
  if (!e.widget) return;
  e.widget->setVisible(visible);
  if (e.label) e.label->setVisible(visible);
}

void QtPanels::set_menu_dimmed(MenuItem item, bool dimmed) {
  if (QAction* action = menu_item(item)) action->setEnabled(!dimmed);
}

bool QtPanels::is_model_panel(PanelId panel) const {
  return panel == PanelId::Woodhull || panel == PanelId::Barrier || panel == PanelId::Pnp ||
         panel == PanelId::Ghk;
}

// Makes the panel first if it is still waiting. A model panel is a page of the model area and is
// brought to the front there; any other panel is a window of its own.
void QtPanels::show_panel(PanelId id) {
  QWidget* w = panel(id);
  if (!w) return;
  if (is_model_panel(id) && model_area_) {
    model_area_->setCurrentWidget(w);
    return;
  }
  w->show();
  // show() does nothing for a window that is already open, so raising and activating bring it out
  // from behind the others.
  w->raise();
  w->activateWindow();
}

// Model panels stay loaded behind the one in front; hiding one has nothing to hide.
void QtPanels::hide_panel(PanelId id) {
  QWidget* w = panels_[static_cast<std::size_t>(id)];  // a panel not yet made is hidden
  if (!w || is_model_panel(id)) return;
  w->hide();
}

// Prints the whole panel window on the printer the user picks.
void QtPanels::print_panel(PanelId id) {
  QWidget* w = panel(id);
  if (!w) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  QPrintDialog dialog(&printer, w->window());
  // Cancelling the dialog ends here without a message; only a failure to print is reported.
  if (dialog.exec() != QDialog::Accepted) return;
  if (!render_panel(id, printer)) {
    QMessageBox::warning(w->window(), QStringLiteral("Print"),
                         QStringLiteral("The printer could not be started."));
  }
}

// Draws a picture of the top-level window that contains the panel, not just the panel's widget. It
// returns false if the panel is missing or the painter cannot start or finish on the printer.
bool QtPanels::render_panel(PanelId id, QPrinter& printer) const {
  QWidget* w = panel(id);
  if (!w) return false;
  const QPixmap picture = w->window()->grab();
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRect page = painter.viewport();
  // Scales to the largest size that fits the page with its proportions kept: an 800 x 400 picture
  // on a 3000 x 2000 page becomes 3000 x 1500, placed at the top left.
  const QSize size = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
  painter.drawPixmap(QRect(page.topLeft(), size), picture);
  return painter.end();
}

}  // namespace kv::qt
