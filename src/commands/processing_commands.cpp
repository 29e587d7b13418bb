/*
 * Smooths or thins the current list's measured curve and redraws it. Both commands first bring
 * that list's curve and sort its points, so the window and the skip interval run over ordered
 * points.
 */
#include "commands/processing_commands.h"

#include <cctype>
#include <climits>

#include "commands/show_views.h"
#include "processing/data_processing.h"

namespace kv {

void on_smooth_data(ModelState& state, Ui& ui) {
  bring_list_curve(state, state.current_parameter);
  sort_measured_points(state);
  gaussian_smooth_data(state, state.numsmoothpts);
  show_measured_curve(state, ui);
}

// Stops at the first character that is not a digit: " -12ab" gives -12, "3.7" gives 3 and "abc"
// gives 0.
int leading_integer(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  int sign = 1;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') sign = -1;
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Tested after each digit, so value cannot overflow long long; a larger number is clamped to
    // INT_MAX, or to -INT_MAX after a minus.
    if (value > INT_MAX) return sign * INT_MAX;
  }
  return static_cast<int>(sign * value);
}

void on_thin_data(ModelState& state, Ui& ui) {
  bring_list_curve(state, state.current_parameter);
  sort_measured_points(state);
  const auto answer =
      ui.popups.prompt("Parse Data Set", "Enter number of values to skip as an integer.", 20);
  const int interval = answer ? leading_integer(*answer) : 0;
  // An interval below 1 (cancelled, empty, not a number, negative) thins nothing.
  if (interval < 1) return;
  thin_measured_points(state, interval);
  show_measured_curve(state, ui);
}

void verify_smoothnum(ModelState& /*state*/, Ui& ui) {
  const int width = ui.panels.get_int(Ctl::ParamNumSmoothPts);
  const int odd = odd_smoothing_width(width);
  // Written only when the width changes, so an odd entry is left untouched.
  if (odd != width) ui.panels.set_int(Ctl::ParamNumSmoothPts, odd);
}

}  // namespace kv
