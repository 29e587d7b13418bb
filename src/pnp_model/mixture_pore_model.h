// The PNP pore with any number of mobile ion species (two to six): the pore, dielectric, wall
// charge and solver settings of the two-ion model, and per species its valence, diffusion
// coefficient and bath concentrations in SI units.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "pnp_model/pore_model.h"
#include "state/pore_mixture.h"

namespace kv::pnp {

struct SpeciesModel {
  int valence = 1;
  double D_m2_s = 0.0;
  double outside = 0.0, inside = 0.0;  // bath concentrations, mol/m³; never exactly 0
};

struct SpeciesPoreModel {
  PoreModel pore;  // geometry, wall charge and settings; its cation and anion fields unused
  std::vector<SpeciesModel> species;
  std::vector<std::string> names;

  int count() const { return static_cast<int>(species.size()); }
};

// The species of a list: its cation (+1) and anion (-1) from the inputs, named by the
// extension, then the extension's further species.
std::vector<PoreSpecies> list_species(const PnpInputs& inputs,
                                      const PoreSpeciesExtension& extension);

// The pore of `inputs` holding `species` (2 .. kMaxPoreSpecies of them) instead of the inputs'
// two ions. A diffusion coefficient of 0 takes the solver's default for the first two species
// (those of the cation and the anion); a bath concentration of 0 a vanishing one.
SpeciesPoreModel make_species_pore_model(const PnpInputs& inputs,
                                         std::span<const PoreSpecies> species);

}  // namespace kv::pnp
