// The multi-species pore model: the two-ion pore's settings and wall charge with a species table.
#include "pnp_model/mixture_pore_model.h"

#include <algorithm>

namespace kv::pnp {
namespace species_detail {

// The same vanishing bath and defaults as the two-ion pore, so that a list of the two file ions
// computes the same pore either way.
constexpr double kVanishingBath_mol_m3 = 1e-27;
constexpr double kDefaultDiffusion_cm2_s[2] = {1.957e-5, 2.032e-5};

}  // namespace species_detail

std::vector<PoreSpecies> list_species(const PnpInputs& in, const PoreSpeciesExtension& extension) {
  std::vector<PoreSpecies> all;
  all.push_back({extension.cation_name, 1, in.cation_diffusion_cm2_s, in.cation_internal_M,
                 in.cation_external_M});
  all.push_back({extension.anion_name, -1, in.anion_diffusion_cm2_s, in.anion_internal_M,
                 in.anion_external_M});
  all.insert(all.end(), extension.further.begin(), extension.further.end());
  return all;
}

SpeciesPoreModel make_species_pore_model(const PnpInputs& inputs,
                                         std::span<const PoreSpecies> species) {
  using namespace species_detail;
  SpeciesPoreModel model;
  model.pore = make_pore_model(inputs);
  const auto bath = [](double molar) { return std::max(molar * 1000.0, kVanishingBath_mol_m3); };
  for (std::size_t k = 0; k < species.size(); ++k) {
    const PoreSpecies& s = species[k];
    double d_cm2_s = s.diffusion_cm2_s;
    if (!(d_cm2_s > 0.0) && k < 2) d_cm2_s = kDefaultDiffusion_cm2_s[k];
    model.species.push_back({s.valence, d_cm2_s * 1e-4, bath(s.external_M), bath(s.internal_M)});
    model.names.emplace_back(s.name.view());
  }
  return model;
}

}  // namespace kv::pnp
