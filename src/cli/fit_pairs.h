// The measured curves of a barrier or PNP fit given as "-d CURVE[@LIST]": each file read into a
// curve of voltage (mV) and current (pA), paired with the parameter list of its conditions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model_fit/model_fit.h"

namespace kv::cli {

// "CURVE@LIST" split at its last '@'; without one the list is `default_list`. Nothing, with
// the reason in `error`, when LIST is not a whole number from 1 to 9.
struct PairArgument {
  std::string path;
  int list = 1;
};
std::optional<PairArgument> parse_pair_argument(const std::string& text, int default_list,
                                                std::string& error);

// Reads the measured current of a curve file (MVPA, WOOD or MULTWOOD; of the last two the
// unblocked current). Console lines of the reading are printed as print_messages does. Nothing,
// with the reason in `error`, for a file that gives no curve, a curve of fluxes, or a point that
// is not a finite number.
std::optional<MeasuredCurve> read_measured_current(const std::string& path, bool console_to_stderr,
                                                   std::string& error);

}  // namespace kv::cli
