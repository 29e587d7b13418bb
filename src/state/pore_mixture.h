// The ion species of a PNP pore beyond the list's own cation and anion, and the names of those
// two: a list with no further species computes with its two monovalent ions alone.
#pragma once

#include <cstdint>
#include <vector>

#include "state/fixed_text.h"

namespace kv {

// One mobile ion species in the pore and its baths.
struct PoreSpecies {
  NameText name;
  std::int32_t valence = 1;       // whole elementary charges, -3 .. 3, not 0
  double diffusion_cm2_s = 0.0;   // in the pore
  double internal_M = 0.0;        // intracellular bath
  double external_M = 0.0;        // extracellular bath
};

// A pore holds at most this many species (the list's two ions included).
inline constexpr std::size_t kMaxPoreSpecies = 6;

// What a list adds to its two ions (species 1 and 2, whose valences are +1 and -1 and whose
// diffusion coefficients and concentrations are the list's own fields).
struct PoreSpeciesExtension {
  NameText cation_name{"cation"};
  NameText anion_name{"anion"};
  std::vector<PoreSpecies> further;  // species 3 and on

  bool is_default() const {
    return further.empty() && cation_name == "cation" && anion_name == "anion";
  }
};

}  // namespace kv
