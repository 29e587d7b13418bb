#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QWidget>
#include <algorithm>

namespace kv::qt {
namespace {

constexpr int kGap = 4;          // px between the main window and a window beside it
constexpr int kSlotOffset = 28;  // px each further window beside it starts lower
constexpr int kSlotCount = 5;    // offsets repeat after this many windows

int open_slot = 0;

long long area(const QRect& r) {
  return r.isEmpty() ? 0 : static_cast<long long>(r.width()) * r.height();
}

const QWidget* owner_of(const QWidget* window) {
  return window->parentWidget() ? window->parentWidget()->window() : nullptr;
}

// What the window manager adds around a window, judged from the owner's frame (a window not
// yet shown has no frame of its own).
QSize frame_extra(const QWidget* window, const QWidget* owner) {
  const QSize none(0, 0);
  const QSize own = (window->frameGeometry().size() - window->geometry().size()).expandedTo(none);
  if (!own.isEmpty()) return own;
  return owner ? (owner->frameGeometry().size() - owner->geometry().size()).expandedTo(none) : none;
}

}  // namespace

QSize size_within(const QSize& wanted, const QRect& screen) {
  return wanted.boundedTo(screen.size());
}

QPoint position_for(const PlacementContext& context, const QSize& size, int slot) {
  const QRect& screen = context.screen;
  const QRect& main = context.main_frame;
  int lowest = std::max(screen.top(), screen.bottom() + 1 - size.height());
  const int beside_y =
      std::min(std::max(main.top(), screen.top()) + (slot % kSlotCount) * kSlotOffset, lowest);
  if (main.right() + kGap + size.width() <= screen.right()) {
    return {main.right() + kGap, beside_y};
  }
  if (main.left() - kGap - size.width() >= screen.left()) {
    return {main.left() - kGap - size.width(), beside_y};
  }
  // Over the main window: the corner below its menu bar that covers the least of the graph;
  // on a tie the upper left, where the fields are. It ends above the status bar, whose messages
  // stay in sight, as far as the window's height allows.
  if (context.status_top > 0) {
    lowest = std::max(screen.top(), std::min(lowest, context.status_top - size.height()));
  }
  const int top = std::min(std::max(screen.top(), context.menu_bottom + kGap), lowest);
  const int left = screen.left();
  const int right = std::max(screen.left(), screen.right() + 1 - size.width());
  const QPoint corners[] = {{left, top}, {left, lowest}, {right, top}, {right, lowest}};
  QPoint best = corners[0];
  long long least = -1;
  for (const QPoint& corner : corners) {
    const long long hidden = area(QRect(corner, size) & context.graph);
    if (least < 0 || hidden < least) {
      least = hidden;
      best = corner;
    }
  }
  return best;
}

bool placement_context(const QWidget* window, PlacementContext& context) {
  const QWidget* owner = owner_of(window);
  if (owner == nullptr) return false;
  const QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return false;
  context.screen = screen->availableGeometry();
  context.main_frame = owner->frameGeometry();
  context.menu_bottom = owner->geometry().top();
  if (const auto* main = qobject_cast<const QMainWindow*>(owner); main && main->menuBar()) {
    const QWidget* bar = main->menuBar();
    context.menu_bottom = bar->mapToGlobal(QPoint(0, bar->height())).y();
  }
  context.status_top = 0;
  if (const auto* main = qobject_cast<const QMainWindow*>(owner)) {
    if (const QStatusBar* status = main->findChild<const QStatusBar*>(); status && status->isVisible()) {
      context.status_top = status->mapToGlobal(QPoint(0, 0)).y() - kGap;
    }
  }
  context.graph = QRect();
  if (const auto* graph = owner->findChild<const QWidget*>(QStringLiteral("main_graph"))) {
    context.graph = QRect(graph->mapToGlobal(QPoint(0, 0)), graph->size());
  }
  return true;
}

void place_beside_owner(QWidget* window) {
  PlacementContext context;
  if (!placement_context(window, context)) return;
  const QSize extra = frame_extra(window, owner_of(window));
  const QSize wanted = window->size().expandedTo(window->sizeHint()) + extra;
  const QSize frame = size_within(wanted, context.screen);
  window->resize(frame - extra);
  window->move(position_for(context, frame, open_slot++));
}

void keep_on_screen(QWidget* window) {
  PlacementContext context;
  if (!placement_context(window, context)) return;
  const QSize extra = frame_extra(window, owner_of(window));
  const QSize frame = size_within(window->size() + extra, context.screen);
  if (frame - extra != window->size()) window->resize(frame - extra);
  const QRect& s = context.screen;
  const QPoint at = window->frameGeometry().topLeft();
  const int x = std::clamp(at.x(), s.left(), std::max(s.left(), s.right() + 1 - frame.width()));
  const int y = std::clamp(at.y(), s.top(), std::max(s.top(), s.bottom() + 1 - frame.height()));
  if (QPoint(x, y) != at) window->move(x, y);
}

}  // namespace kv::qt
