// One run of the PNP solver program: the run file and charge profile read, the pore solved by
// the PNP model library, and the current-voltage, potential-profile and concentration-profile
// files written.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "formats/pnp_input_files.h"
#include "pnp_model/pnp_ramp.h"

namespace kv::pnp {

// The model inputs a run file and its charge profile describe, mapped as a run maps a list.
PnpInputs pnp_inputs(const RunFile& run, const std::vector<ChargePoint>& profile);

// The pore of a run file and its charge profile, the solver's defaults applied.
PoreModel make_pore_model(const RunFile& run, const std::vector<ChargePoint>& profile);

// The whole program: arguments without the program name; messages go to `err`. Returns the
// exit status: 0 when every voltage converged, 1 when some did not or a result could not be
// written, 2 for bad input.
int run_dopnp(const std::vector<std::string>& arguments, std::ostream& err);

}  // namespace kv::pnp
