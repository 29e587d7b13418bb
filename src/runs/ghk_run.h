// The run of the GHK model as a plain function of its request.
#pragma once

#include "models/ghk.h"
#include "runs/run_request.h"
#include "state/run_control.h"

namespace kv {

// The GHK curves over list 1's ramp at the request's temperature; a stop asked before the
// computation gives no curve.
ghk::Run run_ghk(const GhkRequest& request, const RunControl& control);

}  // namespace kv
