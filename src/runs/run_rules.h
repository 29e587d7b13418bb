// The checks before a model run: for each model the fields its run reads, each held to the range
// its value rule gives a run (io/value_rules.h), and the words that say so. The desktop checks
// them before a run (after reading its panels into the state) and the command line before its
// run, with the same message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/model_state.h"

namespace kv {

// One value outside the range its quantity allows.
struct OutOfRange {
  std::string field;     // the field as the panel labels it, with its unit (and list)
  double value = 0.0;    // as typed
  std::string accepted;  // the accepted range in words
};

// The values `model`'s run reads that lie outside their ranges, in panel order: the model's
// own fields, the list shown on the panel, then the other lists in use ("... of list k").
// pnp_iv_mode: the PNP ramp (final voltage and step are read) or the profiles at the initial
// voltage alone.
std::vector<OutOfRange> check_run_values(const ModelState& state, ModelKind model,
                                         bool pnp_iv_mode = true);

// The message that lists the values out of range.
std::string describe_out_of_range(const std::vector<OutOfRange>& problems);

inline constexpr std::string_view kOutOfRangeTitle = "! Value out of range";

}  // namespace kv
