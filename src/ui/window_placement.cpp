#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace kv::qt {
namespace {

constexpr int kGap = 4;          // px between the main window and a window beside it
constexpr int kSlotOffset = 28;  // px each further window starts lower
constexpr int kSlotCount = 5;    // offsets repeat after this many windows

int open_slot = 0;

}  // namespace

QPoint position_beside(const QRect& main_frame, int menu_bottom, const QSize& size,
                       const QRect& screen, int slot) {
  const int offset = (slot % kSlotCount) * kSlotOffset;
  int y = std::max(main_frame.top(), screen.top()) + offset;
  int x = 0;
  if (main_frame.right() + kGap + size.width() <= screen.right()) {
    x = main_frame.right() + kGap;
  } else if (main_frame.left() - kGap - size.width() >= screen.left()) {
    x = main_frame.left() - kGap - size.width();
  } else {
    // No room beside it: over the right part of the main window, below its menu bar.
    x = std::max(screen.left(), std::min(main_frame.right(), screen.right()) - size.width());
    y = std::max(y, menu_bottom + kGap + offset);
  }
  // Kept on the screen, but never moved up over the menu bar when it lies over the window.
  const bool overlaps = x < main_frame.right() && x + size.width() > main_frame.left();
  const int lowest = std::max(screen.top(), screen.bottom() - size.height());
  y = std::min(y, lowest);
  if (overlaps) y = std::max(y, menu_bottom + kGap);
  return {x, y};
}

void place_beside_owner(QWidget* window) {
  QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  if (owner == nullptr) return;
  const QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  int menu_bottom = owner->geometry().top();
  if (auto* main = qobject_cast<QMainWindow*>(owner); main && main->menuBar()) {
    const QWidget* bar = main->menuBar();
    menu_bottom = bar->mapToGlobal(QPoint(0, bar->height())).y();
  }
  const QSize frame_extra = owner->frameGeometry().size() - owner->geometry().size();
  const QSize size = window->size().expandedTo(window->sizeHint()) + frame_extra;
  window->move(position_beside(owner->frameGeometry(), menu_bottom, size,
                               screen->availableGeometry(), open_slot++));
}

}  // namespace kv::qt
