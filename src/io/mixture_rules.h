// The rules a PNP species table keeps: each species' valence, diffusion coefficient and
// concentrations within their value rules, at most six species, names unique and one word; and
// the warning for a bath that is not electroneutral.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "state/param_list.h"
#include "state/pore_mixture.h"

namespace kv {

// What is wrong with a list's further species (the cation and anion named by `extension`), as a
// sentence naming the species and the field; nothing when every rule holds.
std::optional<std::string> species_refusal(const PoreSpeciesExtension& extension);

// "The internal bath of list 2 is not electroneutral: ..." for each side of the list whose
// charge Σ z·c differs from 0 by more than 1 % of the charge of its cations (or anions, if more).
std::vector<std::string> electroneutrality_warnings(const ParamList& list, int list_number);

// Whether a name can stand in the parameter file as one word (not empty, no blank, no control
// character, at most 29 characters).
bool is_species_name(std::string_view name);

}  // namespace kv
