// The species table of a parameter list as Python sees it: a list of dicts with the keys name,
// valence, diffusion_cm2_s, internal_M and external_M, the list's cation and anion first.
#pragma once

#include <pybind11/pybind11.h>

#include "state/param_list.h"

namespace kv::py {

pybind11::list species_of(const ParamList& list);

// Replaces the list's species: the first two entries are its cation (+1) and anion (-1), the
// rest its further species. ValueError, and nothing changed, when a rule is broken.
void set_species(ParamList& list, const pybind11::list& species);

}  // namespace kv::py
