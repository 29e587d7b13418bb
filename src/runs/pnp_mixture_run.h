// A PNP list's run with its species: the two-ion solver for a list holding its cation and anion
// alone, the multi-species solver for a list with further species, and each result seen both as
// the two ions' (for the result files and views of the two ions) and as every species'.
#pragma once

#include "pnp_model/pnp_ramp.h"
#include "pnp_model/mixture_ramp.h"
#include "state/param_list.h"
#include "state/run_control.h"

namespace kv {

struct PnpSpeciesSolved {
  pnp::PnpResult two_ions;          // the cation and anion (species 1 and 2)
  pnp::SpeciesPnpResult species;    // every species
};

// Solves the list's pore with these inputs (from pnp_inputs) and its species table.
PnpSpeciesSolved solve_list_species(const pnp::PnpInputs& inputs, const PoreSpeciesExtension& table,
                                    const RunControl* control, RunProgress where);

}  // namespace kv
