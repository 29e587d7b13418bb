// The value check before a run, shown as a popup.
#include "commands/run_checks.h"

namespace kv {

bool values_fit_for_run(const ModelState& state, Ui& ui, ModelKind model, bool pnp_iv_mode) {
  const std::vector<OutOfRange> problems = check_run_values(state, model, pnp_iv_mode);
  if (problems.empty()) return true;
  ui.popups.message(kOutOfRangeTitle, describe_out_of_range(problems));
  return false;
}

}  // namespace kv
