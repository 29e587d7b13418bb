// The block of the parameter file that holds each list's PNP species beyond its cation and
// anion. It stands after the ninth list block, where readers of files without it stop reading:
//   [ PNP Species ]
//   LIST CATION_NAME ANION_NAME                               names of the list's two ions
//   LIST NAME VALENCE DIFFUSION_cm2/s INTERNAL_M EXTERNAL_M   one further species
// The name line of a list comes before its species lines. A file whose lists hold their two
// ions alone, named "cation" and "anion", has no block.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "state/capacities.h"
#include "state/param_list.h"

namespace kv {

inline constexpr std::string_view kSpeciesBlockHeader = "[ PNP Species ]";

// Appends the block for the lists 1..9 that have further species or named ions; nothing when
// none has.
void append_species_block(std::string& out,
                          const std::array<ParamList, kNumParamLists + 1>& lists);

// Reads the block, if one starts at `from` (after white space), into the lists it names; the
// other lists keep their species. Returns "line N: ..." for a line that does not hold a name
// line or a species within the species rules; then the lists may hold part of the block.
std::optional<std::string> read_species_block(std::string_view content, std::size_t from,
                                              std::array<ParamList, kNumParamLists + 1>& lists);

}  // namespace kv
