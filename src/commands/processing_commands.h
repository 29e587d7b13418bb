// Commands that sort, smooth and thin the measured curve, and the odd-width rule of the
// smoothing-width field.
#pragma once

#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Sorts the measured points, smooths their currents with the weighted window and redraws them.
void on_smooth_data(ModelState& state, Ui& ui);

// Sorts the measured points, asks for the thinning interval and keeps every n-th point.
void on_thin_data(ModelState& state, Ui& ui);

// Keeps the smoothing width odd: an even entry becomes the next odd number.
void verify_smoothnum(ModelState& state, Ui& ui);

// Reads a whole number the way the thinning prompt does: leading digits (after an optional
// sign), 0 when there are none.
int leading_integer(std::string_view text);

}  // namespace kv
