// Where the program's own windows (panels, console, user guide) open: beside the main window
// when the screen has room, otherwise over its graphs but never over its menu bar.
#pragma once

#include <QRect>

class QWidget;

namespace kv::qt {

// The frame position for a window of frame size `size` next to `main` (its frame geometry
// `main_frame`, its menu bar ending at `menu_bottom` in screen coordinates) on a screen whose
// free area is `screen`. `slot` spreads several windows: the n-th window opened starts lower.
QPoint position_beside(const QRect& main_frame, int menu_bottom, const QSize& size,
                       const QRect& screen, int slot);

// Moves `window` beside its owner, the main window, before it is shown for the first time.
void place_beside_owner(QWidget* window);

}  // namespace kv::qt
