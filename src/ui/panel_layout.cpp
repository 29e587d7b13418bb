/*
 * Builds the control panels and dialog windows of the Qt interface and gives PanelWindow its
 * scrolling, sizing and placing. The build functions lay out rows through FormGrid, whose row
 * counter moves down as rows are added, so the order of the calls is the order on screen. Controls
 * come from make_control, which registers them with QtPanels under their Ctl code; later steps
 * look them up there to set ranges and choices, so a control must be made before it is adjusted.
 * PanelWindow keeps its content in a scroll area above a button row, and follows the content when
 * a layout request shows that it grew.
 */
#include "ui/panel_layout.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <vector>

#include "commands/model_temperatures.h"
#include "state/capacities.h"
#include "state/codes.h"
#include "ui/fields.h"
#include "ui/qt_graph.h"
#include "ui/window_placement.h"

namespace kv::qt {
namespace {

constexpr int kNameLength = 29;  // characters a name of the model state holds
constexpr int kFieldWidth = 86;  // px, the narrowest a number field may get

using Field = FormGrid::Field;
// Shorthands that pair a control with its kind, so that the row lists in the build functions stay
// short; kinds without one are written out in braces.
constexpr Field num(Ctl c) { return {c, ControlKind::Number}; }
constexpr Field shown(Ctl c) { return {c, ControlKind::Display}; }
constexpr Field whole(Ctl c) { return {c, ControlKind::Integer}; }
constexpr Field text(Ctl c) { return {c, ControlKind::Text}; }

// Labels without markup are laid out as plain text: no rich-text document behind each.
QLabel* plain_label(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

// The font of small notes under the fields: one step below the label font.
QFont small_font(QFont font) {
  // A 10 pt label font gives notes of 8.5 pt.
  font.setPointSizeF(font.pointSizeF() * 0.85);
  return font;
}

QGroupBox* group(const QString& title, QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  return box;
}

QGridLayout* compact_grid(QWidget* owner) {
  auto* grid = new QGridLayout(owner);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(3);
  return grid;
}

// A model panel: one titled group holding a grid, pushed to the top of its page; its first line
// says at which temperature the model computes.
std::pair<QWidget*, FormGrid> model_page(QtPanels& panels, QWidget* parent, const QString& title,
                                         ModelKind model) {
  auto* page = new QWidget(parent);
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* box = group(title, page);
  // The box takes only the height it needs, because the stretch below it soaks up the rest of the
  // page.
  outer->addWidget(box);
  outer->addStretch(1);
  FormGrid form(panels, box, compact_grid(box));
  // The note takes the first grid row, so whatever the caller adds starts below it. The object
  // name lets findChild() or a style sheet pick out this label.
  form.remark(QString::fromStdString(model_temperature_note(model)))
      ->setObjectName(QStringLiteral("temperature_note"));
  // The form is returned by value: the copy works on the same grid and carries the row counter on
  // from the note.
  return {page, form};
}

// Adds three rows to the form: the title, the column headings and the three voltage fields, which
// stand in columns 1 to 3 under their headings.
void ramp_rows(FormGrid& form, Ctl initial, Ctl final_, Ctl step, const QString& title) {
  form.section(title);
  form.headers(
      {QStringLiteral("Initial (V)"), QStringLiteral("Final (V)"), QStringLiteral("Step (V)")});
  form.row(QStringLiteral("Voltage"), {num(initial), num(final_), num(step)});
}

QPushButton* close_button(QtPanels& panels, Ctl control, QWidget* parent) {
  // The cast holds because make_control creates a QPushButton for ControlKind::Button; the kind
  // and the cast have to be changed together.
  auto* button =
      static_cast<QPushButton*>(make_control(panels, control, ControlKind::Button, parent));
  button->setText(QStringLiteral("Close"));
  return button;
}

// Adds the buttons at the bottom right of a window, under its content.
void add_button_row(PanelWindow* window, std::initializer_list<QPushButton*> buttons) {
  // Buttons are appended one by one, so the list reads from left to right on screen and its last
  // button ends up in the corner.
  for (QPushButton* b : buttons) window->add_buttons({b});
}

}  // namespace

// Qt::Dialog makes this a window of its own although it has a parent; the parent still owns it and
// deletes it.
PanelWindow::PanelWindow(QWidget* parent, const QString& title)
    : QWidget(parent, Qt::Dialog),
      scroll_(new QScrollArea(this)),
      body_(new QWidget),
      footer_(new QWidget(this)) {
  setWindowTitle(title);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  scroll_->setFrameShape(QFrame::NoFrame);
  // The scroll area stretches the body to fill the view, and shows scroll bars only when the view
  // is smaller than the body can get.
  scroll_->setWidgetResizable(true);
  // The body was created without a parent; from here on the scroll area owns it.
  scroll_->setWidget(body_);
  // The scroll area gets all the spare height, while the footer below keeps its own height and
  // stays in view when the content scrolls.
  outer->addWidget(scroll_, 1);
  auto* row = new QHBoxLayout(footer_);
  row->setContentsMargins(9, 0, 9, 9);
  // This stretch has to come before the buttons: add_buttons() appends after it, which pushes them
  // to the right edge.
  row->addStretch(1);
  // Hidden until the first button arrives, so that a window without buttons, such as the fit
  // progress window, shows no empty strip.
  footer_->hide();
  outer->addWidget(footer_);
  // Layout requests of the body reach eventFilter() through this, which is how the window learns
  // that its content changed.
  body_->installEventFilter(this);
}

void PanelWindow::add_buttons(std::initializer_list<QWidget*> buttons) {
  // Relies on the constructor having given the footer a QHBoxLayout.
  auto* row = static_cast<QHBoxLayout*>(footer_->layout());
  for (QWidget* b : buttons) {
    b->setParent(footer_);
    row->addWidget(b);
  }
  footer_->show();
}

QSize PanelWindow::sizeHint() const {
  // The body is asked directly because a QScrollArea limits its own size hint, which would make
  // windows with long content open too small.
  const QSize content = body_->sizeHint().expandedTo(body_->minimumSizeHint());
  // isHidden() tells whether the footer was hidden on purpose, so its buttons count even before
  // the window is shown, when isVisible() would still be false. Content of 500 x 400 with a footer
  // of 300 x 40 gives 500 x 440.
  const QSize footer = footer_->isHidden() ? QSize(0, 0) : footer_->sizeHint();
  return {std::max(content.width(), footer.width()), content.height() + footer.height()};
}

// Enlarges the window to its content, cuts it to the available area and then moves it inside. The
// order matters, since the position limits depend on the final frame size.
void PanelWindow::fit_content_within(const QRect& available) {
  // What the window manager adds around the window (nothing known before it is shown).
  const QSize extra = (frameGeometry().size() - geometry().size()).expandedTo(QSize(0, 0));
  // Starting from the larger of the present size and the hint keeps a window that is already
  // bigger than its content from shrinking, unless the area is too small for it.
  QSize wanted = size().expandedTo(sizeHint());
  // Where the content is cut, the scroll bar across the other side takes room of its own.
  const QSize room = available.size() - extra;
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // With room for 1000 x 800 and a bar of 16 px, a wanted 600 x 900 becomes 616 x 900. The next
  // test sees the widened value: 990 x 900 turns into 1006 x 900, which is now too wide as well,
  // so the height also grows by 16.
  if (wanted.height() > room.height()) wanted.rwidth() += bar;
  if (wanted.width() > room.width()) wanted.rheight() += bar;
  // The limit applies to the whole frame, so the decoration is added for the call and taken off
  // again, because resize() takes the size without the frame.
  const QSize bounded = size_within(wanted + extra, available) - extra;
  if (bounded != size()) resize(bounded);
  // Read after the resize, so that the limits below use the new frame size.
  const QRect frame = frameGeometry();
  // QRect::right() is left + width - 1, hence the + 1: in an area from 0 with width 1000, a frame
  // of 600 may start at 400 at most. A frame of 1200 would give -200, below the lower limit, which
  // std::clamp does not allow; the inner max makes it 0 and the window sits at the left edge.
  const int x = std::clamp(frame.x(), available.left(),
                           std::max(available.left(), available.right() + 1 - frame.width()));
  // The same rule for the height: a frame taller than the area is held at the top, which keeps its
  // title bar in reach.
  const int y = std::clamp(frame.y(), available.top(),
                           std::max(available.top(), available.bottom() + 1 - frame.height()));
  if (QPoint(x, y) != frame.topLeft()) move(x, y);
}

// Only content that grew since it was last seen makes the window grow: a window the user or
// the screen made smaller than its content keeps its size and scrolls.
void PanelWindow::grow_to_content() {
  // Cleared before the early returns; otherwise one call on a hidden window would block all later
  // requests.
  grow_pending_ = false;
  // A hidden window leaves seen_hint_ as it is, so growth in the meantime still counts at the
  // first layout request after it is shown again.
  if (!isVisible()) return;
  const QSize hint = sizeHint();
  const bool grew = hint.width() > seen_hint_.width() || hint.height() > seen_hint_.height();
  // Stored whether the content grew or shrank, so the next comparison starts from the latest size.
  // After shrinking from 480 to 400 px, a return to 480 counts as growth again.
  seen_hint_ = hint;
  // Growth alone is not enough: if the hint goes from 500 x 400 to 500 x 480 while the window is
  // 700 x 600, the content still fits and nothing moves.
  if (!grew || (hint.width() <= width() && hint.height() <= height())) return;
  PlacementContext context;
  if (!placement_context(this, context)) return;
  // A window still where it was placed (give or take the title bar the window manager adds)
  // is placed again for its new size, so that it keeps hiding the least of the graph; one the
  // user moved stays where the user put it.
  constexpr int kWindowManagerShift = 40;  // px
  // The distance is the sum of both offsets: a shift of (0, 28) gives 28 and counts as still in
  // place, while (30, 20) gives 50 and does not. It is measured before the resizing below, which
  // may itself move the window.
  const bool at_placed = (pos() - placed_at_).manhattanLength() <= kWindowManagerShift;
  fit_content_within(context.screen);
  if (at_placed) {
    // The position is worked out from the frame after the first fit. The second fit then brings
    // the frame back inside the screen if it reaches over an edge there.
    move(position_for(context, frameGeometry().size(), 0));
    fit_content_within(context.screen);
  }
  placed_at_ = pos();
}

bool PanelWindow::eventFilter(QObject* watched, QEvent* event) {
  // The content grew (a fit's results filled its table): the window follows on the next turn
  // of the event loop, once the layout has settled.
  if (watched == body_ && event->type() == QEvent::LayoutRequest && !grow_pending_) {
    // One layout change can send several requests; the flag folds those of the same turn into a
    // single measurement.
    grow_pending_ = true;
    // Passing `this` as the context object drops the call if the window is destroyed before the
    // timer fires.
    QTimer::singleShot(0, this, [this] { grow_to_content(); });
  }
  // The request is passed on in either case, since the body still needs it to lay itself out.
  return QWidget::eventFilter(watched, event);
}

void PanelWindow::showEvent(QShowEvent* event) {
  // Runs at the first showing only, so a window that is closed and opened again keeps the size and
  // place it had.
  if (!placed_) {
    placed_ = true;
    // Qt sets WA_Resized when a size was given explicitly, so a size set before the first showing
    // wins over the content's own.
    if (!testAttribute(Qt::WA_Resized)) resize(sizeHint());
    // The starting point for grow_to_content(): only content larger than this counts as grown.
    seen_hint_ = sizeHint();
    place_beside_owner(this);
    placed_at_ = pos();
  }
  QWidget::showEvent(event);
}

void PanelWindow::closeEvent(QCloseEvent* event) {
  // Without a handler the window closes in the usual way. With one, the event is refused and the
  // handler alone decides what happens, including whether the window is hidden.
  if (!on_close) {
    event->accept();
    return;
  }
  event->ignore();
  on_close();
}

// Creates the widget for a kind, sets what all controls of that kind share and registers it.
// Callers cast the result to the class made here, so changing the class of a kind means changing
// those casts too.
QWidget* make_control(QtPanels& panels, Ctl control, ControlKind kind, QWidget* parent,
                      QLabel* label) {
  QWidget* widget = nullptr;
  switch (kind) {
    case ControlKind::Number:
    case ControlKind::Display: {
      auto* field = new NumberField(parent);
      // Number and Display share one class and differ only in whether the user can type.
      field->setReadOnly(kind == ControlKind::Display);
      field->setMinimumWidth(kFieldWidth);
      widget = field;
      break;
    }
    case ControlKind::Integer: {
      auto* spin = new QSpinBox(parent);
      // A QSpinBox starts with the range 0 to 99 and would clamp values outside it. The full int
      // range avoids that, and builders narrow it where a setting has limits, as with 1 to 64
      // starts.
      spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
      spin->setAlignment(Qt::AlignRight);
      spin->setMinimumWidth(kFieldWidth);
      spin->setMaximumWidth(140);
      widget = spin;
      break;
    }
    case ControlKind::Choice:
      widget = new QComboBox(parent);
      break;
    case ControlKind::Switch:
      widget = new QCheckBox(parent);
      break;
    case ControlKind::Text:
    case ControlKind::TextShow: {
      auto* field = new TextField(parent);
      if (kind == ControlKind::Text) {
        // Only names that can be typed are limited to what the model state holds; a TextShow field
        // may display longer text.
        field->setMaxLength(kNameLength);
      } else {
        field->setReadOnly(true);
      }
      field->setMinimumWidth(kFieldWidth);
      widget = field;
      break;
    }
    case ControlKind::Label:
      widget = new QLabel(parent);
      break;
    case ControlKind::Button:
      widget = new QPushButton(parent);
      break;
    case ControlKind::TextBox: {
      auto* box = new QPlainTextEdit(parent);
      box->setReadOnly(true);
      widget = box;
      break;
    }
    case ControlKind::Table: {
      auto* table = new QTableWidget(parent);
      // Cells can't be opened for editing or selected, and the Tab key passes the table by.
      table->setEditTriggers(QAbstractItemView::NoEditTriggers);
      table->setSelectionMode(QAbstractItemView::NoSelection);
      table->setFocusPolicy(Qt::NoFocus);
      table->verticalHeader()->hide();
      // Without wrapping, long cell text does not break into several lines.
      table->setWordWrap(false);
      table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      widget = table;
      break;
    }
    case ControlKind::Plot:  // plots come with their graph: QtPanels::add_graph
      widget = new QWidget(parent);
      break;
  }
  // All kinds end up here, so panels.widget(control) finds the widget as soon as this function
  // returns. The label, where there is one, is registered along with its control.
  panels.add(control, widget, kind, label);
  return widget;
}

// The control must already exist as a Choice. Entries are appended, so a second call would add to
// the list, not replace it.
void set_choices(QtPanels& panels, Ctl control,
                 std::initializer_list<std::pair<const char*, int>> choices) {
  auto* combo = static_cast<QComboBox*>(panels.widget(control));
  // The value is stored as item data, apart from the position in the list, so entries can be
  // reordered without changing what they stand for.
  for (const auto& [label, value] : choices) combo->addItem(QString::fromUtf8(label), value);
}

// Owns nothing: the grid has to be the layout of `owner`, and both must outlive the form.
FormGrid::FormGrid(QtPanels& panels, QWidget* owner, QGridLayout* grid)
    : panels_(panels), owner_(owner), grid_(grid) {}

// Places the control in the current row without moving on, so that a row can take several; the
// calling method advances the counter once at the end.
QWidget* FormGrid::add(Field field, QLabel* label, int column, int column_span) {
  QWidget* w = make_control(panels_, field.control, field.kind, owner_, label);
  grid_->addWidget(w, row_, column, 1, column_span);
  return w;
}

void FormGrid::section(const QString& title) {
  auto* label = plain_label(title, owner_);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  grid_->addWidget(label, row_, 0, 1, 4);
  // The extra height sets a section apart from the rows above it; in the very first row there is
  // nothing to keep away from.
  if (row_ > 0) grid_->setRowMinimumHeight(row_, 22);
  ++row_;
}

void FormGrid::headers(const QStringList& titles) {
  for (int i = 0; i < titles.size(); ++i) {
    auto* label = new QLabel(titles[i], owner_);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    // Headings start at column 1 because column 0 holds the row labels.
    grid_->addWidget(label, row_, i + 1);
  }
  ++row_;
}

void FormGrid::row(const QString& label, std::initializer_list<Field> fields) {
  auto* name = new QLabel(label, owner_);
  grid_->addWidget(name, row_, 0);
  int column = 1;
  // A label is tied to its control only when the row has a single field; with several it describes
  // them all and belongs to none. Three fields land in columns 1, 2 and 3.
  for (const Field& f : fields) add(f, fields.size() == 1 ? name : nullptr, column++);
  ++row_;
}

// Fills the four columns as label, field, label, field. The fields therefore stand in columns 1
// and 3, which matters for a note() placed below them.
void FormGrid::pairs(const QString& label1, Field field1, const QString& label2, Field field2) {
  auto* name1 = new QLabel(label1, owner_);
  grid_->addWidget(name1, row_, 0);
  add(field1, name1, 1);
  auto* name2 = new QLabel(label2, owner_);
  // Right alignment puts the second label next to its own field and away from the first one.
  name2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid_->addWidget(name2, row_, 2);
  add(field2, name2, 3);
  ++row_;
}

// For text fixed when the panel is built; it spans all four columns and wraps.
QLabel* FormGrid::remark(const QString& text) {
  auto* label = plain_label(text, owner_);
  label->setFont(small_font(label->font()));
  label->setWordWrap(true);
  grid_->addWidget(label, row_, 0, 1, 4);
  ++row_;
  return label;
}

// Unlike the fixed remark, this label is registered under a control code, so its text can be
// changed later. The plain format keeps such text from being read as markup.
QLabel* FormGrid::remark(Ctl control) {
  auto* label = static_cast<QLabel*>(make_control(panels_, control, ControlKind::Label, owner_));
  label->setTextFormat(Qt::PlainText);
  label->setFont(small_font(label->font()));
  label->setWordWrap(true);
  grid_->addWidget(label, row_, 0, 1, 4);
  ++row_;
  return label;
}

void FormGrid::pair(const QString& label, Field field) {
  auto* name = new QLabel(label, owner_);
  grid_->addWidget(name, row_, 0);
  add(field, name, 1);
  ++row_;
}

// Texts go to columns 1, 2 and so on of their own row; an empty string skips a column.
void FormGrid::note(const QStringList& texts) {
  for (int i = 0; i < texts.size(); ++i) {
    auto* label = plain_label(texts[i], owner_);
    label->setFont(small_font(label->font()));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A disabled label is drawn in the greyed text colour of the palette, which makes the note
    // recede behind the fields.
    label->setEnabled(false);
    grid_->addWidget(label, row_, i + 1);
  }
  ++row_;
}

// Like the other build functions, this one creates the controls in reading order, which is also
// Qt's default order for the Tab key.
QWidget* build_woodhull_panel(QtPanels& panels, QWidget* parent) {
  auto [page, form] =
      model_page(panels, parent, QStringLiteral("Woodhull block model"), ModelKind::Woodhull);
  form.section(QStringLiteral("Permeant ion"));
  form.pairs(QStringLiteral("Name"), text(Ctl::WoodPermeantName), QStringLiteral("Valence"),
             num(Ctl::WoodValence));
  form.pairs(QStringLiteral("Conc. out (M)"), num(Ctl::WoodExternalPermeantConc),
             QStringLiteral("Conc. in (M)"), num(Ctl::WoodInternalPermeantConc));
  form.headers(
      {QStringLiteral("Outer barrier"), QStringLiteral("Well"), QStringLiteral("Inner barrier")});
  form.row(QStringLiteral("Energy (kT)"),
           {num(Ctl::WoodGa1), num(Ctl::WoodGa2), num(Ctl::WoodGa3)});
  form.row(QStringLiteral("Position"), {num(Ctl::WoodDd2), num(Ctl::WoodDd3), num(Ctl::WoodDd4)});
  // The empty middle text leaves the well without a note, so the two remarks stand under the outer
  // and the inner barrier.
  form.note({QStringLiteral("0 = outside"), QString(), QStringLiteral("1 = inside")});
  form.section(QStringLiteral("Blocker"));
  form.pairs(QStringLiteral("Name"), text(Ctl::WoodBlockName), QStringLiteral("Block from"),
             {Ctl::WoodBlockSide, ControlKind::Choice});
  // Has to follow the row above, which creates the combo box that is filled here.
  set_choices(
      panels, Ctl::WoodBlockSide,
      {{"Inside", INTERNAL_BLOCK}, {"Outside", EXTERNAL_BLOCK}, {"Permeant", PERMEANT_BLOCK}});
  form.pairs(QStringLiteral("Valence z"), num(Ctl::WoodZ), QStringLiteral("Site \u03b4"),
             num(Ctl::WoodDelta));
  // The product z·δ is a read-only display, while z and δ themselves are typed in the row above.
  form.pairs(QStringLiteral("z\u00b7\u03b4"), shown(Ctl::WoodZDelta), QStringLiteral("Channels"),
             num(Ctl::WoodNumChannels));
  form.pairs(QStringLiteral("Kd at 0 mV (M)"), num(Ctl::WoodKdZero),
             QStringLiteral("Kd2 (b-2/b+1)"), num(Ctl::WoodKdZero2));
  form.pairs(QStringLiteral("Conc. in (M)"), num(Ctl::WoodInternalConc),
             QStringLiteral("Conc. out (M)"), num(Ctl::WoodExternalConc));
  ramp_rows(form, Ctl::WoodInitialVoltage, Ctl::WoodFinalVoltage, Ctl::WoodVoltageStep,
            QStringLiteral("Voltage ramp (list 1)"));
  return page;
}

QWidget* build_barrier_panel(QtPanels& panels, QWidget* parent) {
  auto [page, form] =
      model_page(panels, parent, QStringLiteral("Two-ion barrier model"), ModelKind::Barrier);
  // Two headings for two ions; column 3 stays empty until the energy profile, which needs three.
  form.headers({QStringLiteral("Ion 1"), QStringLiteral("Ion 2")});
  form.row(QStringLiteral("Name"), {text(Ctl::BarIon1Name), text(Ctl::BarIon2Name)});
  form.row(QStringLiteral("Valence"), {num(Ctl::BarValence1), num(Ctl::BarValence2)});
  form.row(QStringLiteral("Conc. in (M)"),
           {num(Ctl::BarIon1InternalConc), num(Ctl::BarIon2InternalConc)});
  form.row(QStringLiteral("Conc. out (M)"),
           {num(Ctl::BarIon1ExternalConc), num(Ctl::BarIon2ExternalConc)});
  form.section(QStringLiteral("Energy profile"));
  form.headers(
      {QStringLiteral("Outer barrier"), QStringLiteral("Well"), QStringLiteral("Inner barrier")});
  form.row(QStringLiteral("Ion 1 (kT)"), {num(Ctl::BarGa1), num(Ctl::BarGa2), num(Ctl::BarGa3)});
  form.row(QStringLiteral("Ion 2 (kT)"), {num(Ctl::BarGb1), num(Ctl::BarGb2), num(Ctl::BarGb3)});
  // The positions are entered once and hold for both ions, whereas each ion has its own row of
  // energies.
  form.row(QStringLiteral("Position"), {num(Ctl::BarDd2), num(Ctl::BarDd3), num(Ctl::BarDd4)});
  form.note({QStringLiteral("0 = outside"), QString(), QStringLiteral("1 = inside")});
  form.pair(QStringLiteral("Channels"), num(Ctl::BarNumChannels));
  ramp_rows(form, Ctl::BarInitialVoltage, Ctl::BarFinalVoltage, Ctl::BarVoltageStep,
            QStringLiteral("Voltage ramp"));
  return page;
}

QWidget* build_pnp_panel(QtPanels& panels, QWidget* parent) {
  auto [page, form] = model_page(panels, parent, QStringLiteral("PNP pore model"), ModelKind::Pnp);
  form.section(QStringLiteral("Pore wall charge (e-)"));
  form.pair(QStringLiteral("Baseline"), num(Ctl::PnpBaseline));
  form.headers({QStringLiteral("Start"), QStringLiteral("End"), QStringLiteral("Amplitude")});
  form.row(QStringLiteral("Step 1"),
           {num(Ctl::PnpStartX1), num(Ctl::PnpEndX1), num(Ctl::PnpHeight1)});
  form.row(QStringLiteral("Step 2"),
           {num(Ctl::PnpStartX2), num(Ctl::PnpEndX2), num(Ctl::PnpHeight2)});
  form.row(QStringLiteral("Step 3 (unused)"),
           {num(Ctl::PnpStartX3), num(Ctl::PnpEndX3), num(Ctl::PnpHeight3)});
  // The notes belong to the Start and End columns and the amplitude gets none, so positions along
  // the pore run from 0 outside to 1 inside.
  form.note({QStringLiteral("0 = outside"), QStringLiteral("1 = inside"), QString()});
  form.section(QStringLiteral("Pore and solutions"));
  form.pairs(QStringLiteral("Radius (\u00c5)"), num(Ctl::PnpRadius),
             QStringLiteral("Length (\u00c5)"), num(Ctl::PnpLength));
  form.headers({QStringLiteral("Cation"), QStringLiteral("Anion")});
  form.row(QStringLiteral("Conc. in (M)"),
           {num(Ctl::PnpCationInternalConc), num(Ctl::PnpAnionInternalConc)});
  form.row(QStringLiteral("Conc. out (M)"),
           {num(Ctl::PnpCationExternalConc), num(Ctl::PnpAnionExternalConc)});
  ramp_rows(form, Ctl::PnpInitialVoltage, Ctl::PnpFinalVoltage, Ctl::PnpVoltageStep,
            QStringLiteral("Voltage ramp"));
  return page;
}

QWidget* build_ghk_panel(QtPanels& panels, QWidget* parent) {
  auto [page, form] = model_page(panels, parent, QStringLiteral("GHK model"), ModelKind::Ghk);
  form.headers({QStringLiteral("Ion 1"), QStringLiteral("Ion 2"), QStringLiteral("Ion 3")});
  form.row(QStringLiteral("Name"),
           {text(Ctl::GhkIon1Name), text(Ctl::GhkIon2Name), text(Ctl::GhkIon3Name)});
  form.row(QStringLiteral("Valence"),
           {num(Ctl::GhkValence1), num(Ctl::GhkValence2), num(Ctl::GhkValence3)});
  form.row(QStringLiteral("Permeability"),
           {num(Ctl::GhkPermeability1), num(Ctl::GhkPermeability2), num(Ctl::GhkPermeability3)});
  // The first permeability is absolute and the other two are relative to it: with 2e-8 cm/s for
  // ion 1 and 0.5 for ion 2, ion 2 has 1e-8 cm/s.
  form.note(
      {QStringLiteral("cm/s"), QStringLiteral("ratio to ion 1"), QStringLiteral("ratio to ion 1")});
  form.row(QStringLiteral("Conc. in (M)"),
           {num(Ctl::GhkInternalConc1), num(Ctl::GhkInternalConc2), num(Ctl::GhkInternalConc3)});
  form.row(QStringLiteral("Conc. out (M)"),
           {num(Ctl::GhkExternalConc1), num(Ctl::GhkExternalConc2), num(Ctl::GhkExternalConc3)});
  form.pair(QStringLiteral("Channels per \u00b5m\u00b2"), num(Ctl::GhkNumChannels));
  ramp_rows(form, Ctl::GhkInitialVoltage, Ctl::GhkFinalVoltage, Ctl::GhkVoltageStep,
            QStringLiteral("Voltage ramp (list 1)"));
  return page;
}

PanelWindow* build_pnp_params_window(QtPanels& panels, QWidget* main_window) {
  auto* window = new PanelWindow(main_window, QStringLiteral("Additional PNP parameters"));
  auto* layout = new QVBoxLayout(window->body());
  auto* body = new QWidget(window);
  // Adding the widget to the layout moves it from the window to the scrolled body, so the whole
  // form scrolls.
  layout->addWidget(body);
  FormGrid form(panels, body, compact_grid(body));
  form.pairs(QStringLiteral("List"), whole(Ctl::ParamListNumber), QStringLiteral("Mode"),
             {Ctl::ParamIvMode, ControlKind::Switch});
  auto* list = static_cast<QSpinBox*>(panels.widget(Ctl::ParamListNumber));
  // Lists are numbered from 1; the range replaces the full int range that make_control sets.
  list->setRange(1, kNumParamLists);
  auto* mode = static_cast<QCheckBox*>(panels.widget(Ctl::ParamIvMode));
  // The row already has the label "Mode", so the text of the box explains both of its states.
  mode->setText(QStringLiteral("I-V curve (off: profile)"));
  mode->setChecked(true);

  form.headers({QStringLiteral("Cation"), QStringLiteral("Anion")});
  form.row(QStringLiteral("Conc. in (M)"),
           {num(Ctl::ParamCationInternalConc), num(Ctl::ParamAnionInternalConc)});
  form.row(QStringLiteral("Conc. out (M)"),
           {num(Ctl::ParamCationExternalConc), num(Ctl::ParamAnionExternalConc)});
  ramp_rows(form, Ctl::ParamInitialVoltage, Ctl::ParamFinalVoltage, Ctl::ParamVoltageStep,
            QStringLiteral("Voltage ramp"));

  form.section(QStringLiteral("Solver settings (0 = default)"));
  form.pairs(QStringLiteral("Grid intervals"), whole(Ctl::ParamPnpInt1),
             QStringLiteral("Newton iteration cap"), whole(Ctl::ParamPnpInt2));
  // The texts go to columns 1, 2 and 3. The empty one skips the second label, so "default 400"
  // stands under the grid intervals and "default 200" under the iteration cap.
  form.note({QStringLiteral("default 400"), QString(), QStringLiteral("default 200")});
  form.pairs(QStringLiteral("D cation (cm\u00b2/s)"), num(Ctl::ParamPnpReal1),
             QStringLiteral("D anion (cm\u00b2/s)"), num(Ctl::ParamPnpReal2));
  form.note({QStringLiteral("default 1.957e-5"), QString(), QStringLiteral("default 2.032e-5")});
  form.pairs(QStringLiteral("Permittivity \u03b5r"), num(Ctl::ParamPnpReal3),
             QStringLiteral("Temperature (K)"), num(Ctl::ParamPnpReal4));
  form.note({QStringLiteral("default 80"), QString(), QStringLiteral("default 296.15")});
  form.pair(QStringLiteral("Tolerance (relative)"), num(Ctl::ParamPnpReal5));
  form.note({QStringLiteral("default 1e-10")});
  form.pairs(QStringLiteral("Charge points"), whole(Ctl::ParamNumChargePoints),
             QStringLiteral("Max iterations"), whole(Ctl::ParamNumIterations));

  form.section(QStringLiteral("Files"));
  form.pairs(QStringLiteral("Fit I-V file"), text(Ctl::ParamFitIvFile),
             QStringLiteral("Charge file"), text(Ctl::ParamChargeFile));
  form.pairs(QStringLiteral("I-V results"), text(Ctl::ParamIvResultName),
             QStringLiteral("Potential results"), text(Ctl::ParamPxResultName));
  form.pair(QStringLiteral("Conc. results"), text(Ctl::ParamCxResultName));

  form.section(QStringLiteral("Charge-profile smoothing"));
  form.pairs(QStringLiteral("Kind"), {Ctl::ParamSmoothType, ControlKind::Choice},
             QStringLiteral("Points"), whole(Ctl::ParamNumSmoothPts));
  // The numbers are the values stored with the entries, not their positions, although here the two
  // agree.
  set_choices(panels, Ctl::ParamSmoothType, {{"Running mean", 0}, {"Weighted", 1}});
  static_cast<QSpinBox*>(panels.widget(Ctl::ParamNumSmoothPts))->setRange(1, 499);

  form.section(QStringLiteral("Lists in use"));
  auto* uses = new QWidget(body);
  auto* uses_row = new QHBoxLayout(uses);
  uses_row->setContentsMargins(0, 0, 0, 0);
  // One box per list, numbered from 1 like the list selector at the top of the window. All of them
  // share a single row widget, because the form has only four columns.
  for (int k = 1; k <= kNumParamLists; ++k) {
    auto* box = static_cast<QCheckBox*>(
        make_control(panels, param_use_control(k), ControlKind::Switch, uses));
    box->setText(QString::number(k));
    uses_row->addWidget(box);
  }
  // The form has no method for a ready-made widget, so this one goes straight into the grid, in
  // the row that next_row() gives and across all four columns.
  static_cast<QGridLayout*>(body->layout())->addWidget(uses, form.next_row(), 0, 1, 4);

  add_button_row(window, {close_button(panels, Ctl::ParamClose, window)});
  return window;
}

// Starting limits of the PNP and barrier fits: the charges and positions a pore wall and a
// 2-barrier profile usually take.
void set_initial_fit_limits(QtPanels& panels) {
  // The pairs are low and high in the order of the rows of the PNP group in the limits window:
  // baseline, radius, then start, end and amplitude of steps 1 and 2. A reordering there has to be
  // repeated here.
  const std::pair<double, double> pnp[] = {{-5.0, 5.0}, {2.0, 10.0}, {0.0, 1.0}, {0.0, 1.0},
                                           {-5.0, 5.0}, {0.0, 1.0},  {0.0, 1.0}, {-5.0, 5.0}};
  // Again in row order: outer, well and inner energy of ion 1, the same for ion 2, then the three
  // positions. Wells may go down to -20 kT, while barriers start at 0.
  const std::pair<double, double> barrier[] = {{0.0, 20.0}, {-20.0, 5.0}, {0.0, 20.0},
                                               {0.0, 20.0}, {-20.0, 5.0}, {0.0, 20.0},
                                               {0.0, 1.0},  {0.0, 1.0},   {0.0, 1.0}};
  // Control numbers start at 1 and the arrays at 0: k = 5 takes pnp[4], so the amplitude of step 1
  // gets -5 to 5. The loop ends must match the array lengths.
  for (int k = 1; k <= 8; ++k) {
    panels.set_number(pnp_limit_control(k, false), pnp[k - 1].first);
    panels.set_number(pnp_limit_control(k, true), pnp[k - 1].second);
  }
  for (int k = 1; k <= 9; ++k) {
    panels.set_number(barrier_limit_control(k, false), barrier[k - 1].first);
    panels.set_number(barrier_limit_control(k, true), barrier[k - 1].second);
  }
}

PanelWindow* build_fit_limits_window(QtPanels& panels, QWidget* main_window) {
  auto* window = new PanelWindow(main_window, QStringLiteral("Fit limits"));
  auto* layout = new QVBoxLayout(window->body());
  auto* groups = new QHBoxLayout;
  layout->addLayout(groups);

  // Builds one titled group with a low and a high field per name. The number of rows comes from
  // the names, so their count and order must match the numbering that `control_of_pair` uses.
  const auto limit_group = [&](const QString& title, const QStringList& names,
                               const auto& control_of_pair) {
    auto* box = group(title, window);
    FormGrid form(panels, box, compact_grid(box));
    form.headers({QStringLiteral("Low"), QStringLiteral("High")});
    for (int k = 1; k <= names.size(); ++k) {
      const Ctl low = control_of_pair(k, false), high = control_of_pair(k, true);
      form.row(names[k - 1], {num(low), num(high)});
    }
    // Aligned to the top, the groups of six and eight rows keep their own height beside the one of
    // nine.
    groups->addWidget(box, 0, Qt::AlignTop);
  };

  // Indexed by row and then by low or high, in the order of the names below: k = 2 with high set
  // gives woodhull[1][1], the upper limit of Kd2.
  const Ctl woodhull[6][2] = {
      {Ctl::LimKdZeroMin, Ctl::LimKdZeroMax}, {Ctl::LimKdZero2Min, Ctl::LimKdZero2Max},
      {Ctl::LimZDeltaMin, Ctl::LimZDeltaMax}, {Ctl::LimZMin, Ctl::LimZMax},
      {Ctl::LimDeltaMin, Ctl::LimDeltaMax},   {Ctl::LimScaleMin, Ctl::LimScaleMax}};
  limit_group(
      QStringLiteral("Woodhull fit"),
      {QStringLiteral("Kd at 0 mV (M)"), QStringLiteral("Kd2"), QStringLiteral("z\u00b7\u03b4"),
       QStringLiteral("z"), QStringLiteral("\u03b4"), QStringLiteral("Scale")},
      [&](int k, bool high) { return woodhull[k - 1][high ? 1 : 0]; });

  limit_group(QStringLiteral("PNP fit"),
              {QStringLiteral("Baseline (e-)"), QStringLiteral("Radius (\u00c5)"),
               QStringLiteral("Step 1 start"), QStringLiteral("Step 1 end"),
               QStringLiteral("Step 1 amplitude (e-)"), QStringLiteral("Step 2 start"),
               QStringLiteral("Step 2 end"), QStringLiteral("Step 2 amplitude (e-)")},
              pnp_limit_control);
  limit_group(QStringLiteral("Barrier fit"),
              {QStringLiteral("Ion 1 outer (kT)"), QStringLiteral("Ion 1 well (kT)"),
               QStringLiteral("Ion 1 inner (kT)"), QStringLiteral("Ion 2 outer (kT)"),
               QStringLiteral("Ion 2 well (kT)"), QStringLiteral("Ion 2 inner (kT)"),
               QStringLiteral("Outer position"), QStringLiteral("Well position"),
               QStringLiteral("Inner position")},
              barrier_limit_control);

  add_button_row(window, {close_button(panels, Ctl::LimClose, window)});
  return window;
}

namespace {

// The results of a fit under its settings: the table, the statistics lines and the residual
// plot, stacked in a column.
QWidget* results_column(QtPanels& panels, QWidget* parent, Ctl table, Ctl statistics, Ctl residuals,
                        QtGraph& residual_graph) {
  auto* column = new QWidget(parent);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(make_control(panels, table, ControlKind::Table, column));
  auto* stats =
      static_cast<QPlainTextEdit*>(make_control(panels, statistics, ControlKind::TextBox, column));
  // Room for five lines and 12 px more: a line spacing of 16 px gives 92 px. The fixed height
  // leaves the growth of the window to the plot.
  stats->setFixedHeight(stats->fontMetrics().lineSpacing() * 5 + 12);
  // Without wrapping, each line of statistics stays on one row, so columns of figures are not
  // broken up.
  stats->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(stats);
  // The graph belongs to the caller and brings its own widget, so it is registered through
  // add_graph() and not created by make_control.
  panels.add_graph(residuals, residual_graph);
  residual_graph.widget()->setMinimumSize(420, 200);
  residual_graph.set_x_name("Voltage (mV)");
  residual_graph.set_y_name("Measured - model (pA)");
  // The plot has the only stretch in the column, so it takes the spare height.
  layout->addWidget(residual_graph.widget(), 1);
  return column;
}

// The error models of a fit, with the values of FitWeighting's selector.
void set_weight_choices(QtPanels& panels, Ctl control) {
  set_choices(panels, control, {{"none", 0}, {"relative", 1}, {"sd", 2}});
}

QPushButton* push_button(QtPanels& panels, Ctl control, const QString& text, QWidget* parent) {
  auto* b = static_cast<QPushButton*>(make_control(panels, control, ControlKind::Button, parent));
  b->setText(text);
  return b;
}

}  // namespace

PanelWindow* build_fit_result_window(QtPanels& panels, QWidget* main_window, QtGraph& residuals) {
  auto* window = new PanelWindow(main_window, QStringLiteral("Woodhull fit: seeds and results"));
  auto* layout = new QVBoxLayout(window->body());
  auto* columns = new QHBoxLayout;
  layout->addLayout(columns, 1);
  auto* body = new QWidget(window);
  // The settings keep their width and stay at the top, while the results column beside them has
  // the stretch and takes the extra width.
  columns->addWidget(body, 0, Qt::AlignTop);
  FormGrid form(panels, body, compact_grid(body));
  form.section(QStringLiteral("Seeds and results"));
  form.pairs(QStringLiteral("Blocker in (M)"), num(Ctl::FitInternalConc),
             QStringLiteral("Blocker out (M)"), num(Ctl::FitExternalConc));
  form.pairs(QStringLiteral("Kd at 0 mV (M)"), num(Ctl::FitKd), QStringLiteral("Kd2"),
             num(Ctl::FitKd2));
  form.pairs(QStringLiteral("z"), num(Ctl::FitZ), QStringLiteral("\u03b4"), num(Ctl::FitDelta));
  form.pairs(QStringLiteral("z\u00b7\u03b4"), num(Ctl::FitZDelta), QStringLiteral("Scale"),
             num(Ctl::FitScale));
  form.section(QStringLiteral("Fit"));
  form.pairs(QStringLiteral("Tolerance"), num(Ctl::FitTolerance), QStringLiteral("Max iterations"),
             whole(Ctl::FitIterations));
  // Only the lower limit changes; the upper one stays at the largest int.
  static_cast<QSpinBox*>(panels.widget(Ctl::FitIterations))->setMinimum(0);
  form.pairs(QStringLiteral("Starts"), whole(Ctl::FitStarts), QStringLiteral("Data Vrev (mV)"),
             {Ctl::FitDataVrev, ControlKind::TextShow});
  static_cast<QSpinBox*>(panels.widget(Ctl::FitStarts))->setRange(1, 1000);
  form.pairs(QStringLiteral("Evaluations"), shown(Ctl::FitEvaluations),
             QStringLiteral("Sum of squares"), shown(Ctl::FitSumOfSquares));
  form.pair(QStringLiteral("Weights"), {Ctl::FitWeight, ControlKind::Choice});
  // Fills the combo box that the row above has just created.
  set_weight_choices(panels, Ctl::FitWeight);

  auto* result_label = new QLabel(QStringLiteral("Outcome"), body);
  auto* grid = static_cast<QGridLayout*>(body->layout());
  // The outcome row is placed by hand because its box covers columns 1 to 3, which the form's own
  // rows can't do. The label is passed on so that it is registered with the box.
  const int row = form.next_row();
  grid->addWidget(result_label, row, 0, Qt::AlignTop);
  auto* box = make_control(panels, Ctl::FitResultBox, ControlKind::TextBox, body, result_label);
  box->setMinimumHeight(90);
  grid->addWidget(box, row, 1, 1, 3);

  // The stretch of 1 against 0 for the settings gives this column the width gained when the window
  // is enlarged.
  columns->addWidget(results_column(panels, window, Ctl::FitTable, Ctl::FitStatistics,
                                    Ctl::FitResiduals, residuals),
                     1);

  // The buttons are children of the window at first and move to the footer when they are added, so
  // they stay in view while the content scrolls.
  add_button_row(
      window,
      {push_button(panels, Ctl::FitRun, QStringLiteral("Run fit"), window),
       push_button(panels, Ctl::FitStop, QStringLiteral("Stop"), window),
       push_button(panels, Ctl::FitCopy, QStringLiteral("Copy to model"), window),
       push_button(panels, Ctl::FitCopyResults, QStringLiteral("Copy results"), window),
       push_button(panels, Ctl::FitSaveResults, QStringLiteral("Save results\u2026"), window),
       close_button(panels, Ctl::FitClose, window)});
  return window;
}

PanelWindow* build_model_fit_window(QtPanels& panels, QWidget* main_window, QtGraph& residuals) {
  auto* window = new PanelWindow(main_window, QStringLiteral("Barrier and PNP fits"));
  auto* layout = new QVBoxLayout(window->body());
  auto* pairing =
      static_cast<QLabel*>(make_control(panels, Ctl::ModelFitPairing, ControlKind::Label, window));
  // The pairing text can be long; wrapping lets it take more lines and not widen the window.
  pairing->setWordWrap(true);
  QFont bold = pairing->font();
  bold.setBold(true);
  pairing->setFont(bold);
  layout->addWidget(pairing);
  // The lists whose measured curves the fit takes together: one row per list with a curve.
  QWidget* lists = make_control(panels, Ctl::ModelFitLists, ControlKind::Table, window);
  // A ceiling of seven font heights, 105 px for a height of 15, so that many lists don't push the
  // results out of view.
  lists->setMaximumHeight(lists->fontMetrics().height() * 7);
  layout->addWidget(lists);
  layout->addWidget(make_control(panels, Ctl::ModelFitTable, ControlKind::Table, window));

  auto* settings = new QHBoxLayout;
  auto* starts_label = new QLabel(QStringLiteral("Starts"), window);
  settings->addWidget(starts_label);
  // These settings share one line outside any FormGrid, so their labels are made by hand and
  // passed along to be registered.
  auto* starts = static_cast<QSpinBox*>(
      make_control(panels, Ctl::ModelFitStarts, ControlKind::Integer, window, starts_label));
  starts->setRange(1, 64);
  settings->addWidget(starts);
  settings->addSpacing(12);
  auto* weight_label = new QLabel(QStringLiteral("Weights"), window);
  settings->addWidget(weight_label);
  settings->addWidget(
      make_control(panels, Ctl::ModelFitWeight, ControlKind::Choice, window, weight_label));
  set_weight_choices(panels, Ctl::ModelFitWeight);
  settings->addSpacing(12);
  auto* band = static_cast<QCheckBox*>(
      make_control(panels, Ctl::ModelFitBand, ControlKind::Switch, window));
  band->setText(QStringLiteral("95 % band"));
  settings->addWidget(band);
  settings->addSpacing(12);
  auto* outcome =
      static_cast<QLabel*>(make_control(panels, Ctl::ModelFitOutcome, ControlKind::Label, window));
  outcome->setWordWrap(true);
  // The outcome takes the width left over by the settings and wraps within it.
  settings->addWidget(outcome, 1);
  layout->addLayout(settings);

  auto* lower = new QHBoxLayout;
  auto* stats = static_cast<QPlainTextEdit*>(
      make_control(panels, Ctl::ModelFitStatistics, ControlKind::TextBox, window));
  stats->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Wide enough for 52 characters the width of an x: at 7 px each that is 364 px. Since lines
  // don't wrap, a narrower box would cut them.
  stats->setMinimumWidth(stats->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 52);
  lower->addWidget(stats, 2);
  panels.add_graph(Ctl::ModelFitResiduals, residuals);
  residuals.widget()->setMinimumSize(420, 220);
  residuals.set_x_name("Voltage (mV)");
  residuals.set_y_name("Measured - model (pA)");
  // Stretches of 2 and 3 share the extra width between statistics and plot, two fifths to three
  // fifths.
  lower->addWidget(residuals.widget(), 3);
  // The lower part has the only vertical stretch, so a taller window enlarges the statistics and
  // the plot, not the tables above.
  layout->addLayout(lower, 1);

  add_button_row(
      window,
      {push_button(panels, Ctl::ModelFitRun, QStringLiteral("Run fit"), window),
       push_button(panels, Ctl::ModelFitStop, QStringLiteral("Stop"), window),
       push_button(panels, Ctl::ModelFitCopy, QStringLiteral("Copy to model"), window),
       push_button(panels, Ctl::ModelFitCopyResults, QStringLiteral("Copy results"), window),
       push_button(panels, Ctl::ModelFitSaveResults, QStringLiteral("Save results\u2026"), window),
       close_button(panels, Ctl::ModelFitClose, window)});
  return window;
}

// Holds two switches and adds no button row, so the footer stays hidden and the window is closed
// from its title bar.
PanelWindow* build_fit_progress_window(QtPanels& panels, QWidget* main_window) {
  auto* window = new PanelWindow(main_window, QStringLiteral("Fit progress"));
  auto* layout = new QVBoxLayout(window->body());
  auto* print = static_cast<QCheckBox*>(
      make_control(panels, Ctl::ProgressPrintSwitch, ControlKind::Switch, window));
  print->setText(QStringLiteral("Print the main window when a fit ends"));
  auto* stop = static_cast<QCheckBox*>(
      make_control(panels, Ctl::ProgressStopAtConvergence, ControlKind::Switch, window));
  stop->setText(QStringLiteral("End a fit at its first convergence"));
  layout->addWidget(print);
  layout->addWidget(stop);
  return window;
}

}  // namespace kv::qt
