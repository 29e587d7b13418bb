// The GHK model's run.
#include "runs/ghk_run.h"

#include <memory>

namespace kv {

// Computes on a ModelState of its own, filled with only the request's values, so the caller's
// state stays untouched.
ghk::Run run_ghk(const GhkRequest& request, const RunControl& control) {
  if (control.stop_requested()) return {};
  auto state = std::make_unique<ModelState>();
  static_cast<GhkParams&>(*state) = request.ions;
  state->list(1) = request.ramp;
  state->temperature = request.temperature_K;
  return ghk::run(*state);
}

}  // namespace kv
