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

// The model inputs a run file and its charge profile describe.
PnpInputs pnp_inputs(const RunFile& run, const std::vector<ChargePoint>& profile);

// The pore of a run file and its charge profile, the solver's defaults applied.
PoreModel make_pore_model(const RunFile& run, const std::vector<ChargePoint>& profile);

// The three result texts of a run, each line as %e writes its numbers; a voltage without a
// finite conductance is left out of the current-voltage text.
std::string iv_file_text(const PnpResult& result);
std::string potential_file_text(const PnpResult& result);
std::string concentration_file_text(const PnpResult& result);

// The whole program: arguments without the program name; messages go to `err`. Returns the
// exit status: 0 when every voltage converged, 1 when some did not or a result could not be
// written, 2 for bad input.
int run_dopnp(const std::vector<std::string>& arguments, std::ostream& err);

}  // namespace kv::pnp
