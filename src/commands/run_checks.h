// Checks of the values a model run reads, made before the run starts, so that a value no
// channel can have (a negative radius, a site outside the membrane, millivolts typed into a
// volt field) is reported by its field instead of reaching a model or a solver program.
#pragma once

#include <string>
#include <vector>

#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// One value outside the range its quantity allows.
struct OutOfRange {
  std::string field;     // the field as the panel labels it, with its unit
  double value = 0.0;    // as typed
  std::string accepted;  // the accepted range in words
};

// The values of `model`'s panel (and, for the PNP model, of the other parameter lists in use)
// that lie outside their ranges, in panel order.
std::vector<OutOfRange> check_run_values(const ModelState& state, const Panels& panels, int model);

// The message that lists the values out of range.
std::string describe_out_of_range(const std::vector<OutOfRange>& problems);

// Shows the message and returns false when a value `model`'s run reads is out of range.
bool values_fit_for_run(const ModelState& state, Ui& ui, int model);

inline constexpr std::string_view kOutOfRangeTitle = "! Value out of range";

}  // namespace kv
