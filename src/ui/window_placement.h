// Where the program's own windows (panels, console, user guide, recording import) open and how
// large they may get: inside the screen's available area, beside the main window when the
// screen has room, otherwise where they hide the least of the main graph, never over the main
// window's menu bar.
#pragma once

#include <QRect>

class QWidget;

namespace kv::qt {

// What a window is placed against, in screen coordinates: the main window's frame, the bottom
// of its menu bar, its current-voltage graph and the screen's available area (without panels
// and docks).
struct PlacementContext {
  QRect main_frame;
  int menu_bottom = 0;
  QRect graph;
  QRect screen;
  // The top of the main window's status bar, where run messages show: a window placed over
  // the main window ends above it. 0: no status bar.
  int status_top = 0;
};

// The largest frame size a window may take: its wanted size bounded by the available area.
QSize size_within(const QSize& wanted, const QRect& screen);

// The frame position for a window of frame size `size`: beside the main window where the
// screen has room, otherwise the place inside the screen (below the menu bar where it lies
// over the main window) that covers the least of the graph. `slot` spreads windows that open
// beside the main window: the n-th starts lower.
QPoint position_for(const PlacementContext& context, const QSize& size, int slot);

// The context of `window`'s owner (the main window) on its screen; false without an owner.
bool placement_context(const QWidget* window, PlacementContext& context);

// Bounds `window` to the available area of its owner's screen (frame included) and moves it to
// position_for() before it is shown for the first time.
void place_beside_owner(QWidget* window);

// Moves an already placed `window` back inside the available area, keeping its size within it.
void keep_on_screen(QWidget* window);

}  // namespace kv::qt
