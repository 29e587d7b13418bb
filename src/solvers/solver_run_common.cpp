/*
 * Helpers for solver runs that turn a write failure into a popup, count a ramp's voltages for
 * progress reports and delete what a stopped solver left.
 */
#include "solvers/solver_run_common.h"

#include <cmath>
#include <cstdio>

namespace kv {

void add_file_error(Messages& messages, const FileError& error, std::string_view abandoned) {
  std::string text = "Error writing " + error.file + ": " + error.reason + ".\n";
  text += abandoned;
  messages.popup("! Error", text);
}

int ramp_voltage_count(const ParamList& list) {
  const double span_V = std::abs(list.final_voltage - list.initial_voltage);
  const double step_V = std::abs(list.voltage_step);
  // Written as a negated comparison so that a NaN step is refused along with a zero one.
  if (!(step_V > 0.0) || !std::isfinite(span_V / step_V)) return 0;
  // The small addition absorbs rounding: 0.3 / 0.1 comes out just under 3 and would floor to 2.
  // With it, a ramp from 0 to 0.3 in steps of 0.1 counts 3 steps plus the starting voltage, 4 in
  // all.
  return static_cast<int>(std::floor(span_V / step_V + 1e-9)) + 1;
}

void remove_partial_result(const std::string& name) {
  std::remove(name.c_str());
  std::remove((name + ".tmp").c_str());
}

}  // namespace kv
