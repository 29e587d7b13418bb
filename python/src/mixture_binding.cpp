// The species table of a parameter list, to and from Python.
#include "mixture_binding.h"

#include "io/mixture_rules.h"

namespace kv::py {
namespace {

namespace pyb = pybind11;

// Writes the same five keys that species_from requires, so a table read from a list can be edited
// and assigned back.
pyb::dict species_dict(std::string_view name, int valence, double d_cm2_s, double internal_M,
                       double external_M) {
  pyb::dict d;
  d["name"] = std::string(name);
  d["valence"] = valence;
  d["diffusion_cm2_s"] = d_cm2_s;
  d["internal_M"] = internal_M;
  d["external_M"] = external_M;
  return d;
}

// Reads one entry of an assigned table. Keys beyond the five are ignored; a missing key or a bad
// name is a ValueError.
PoreSpecies species_from(const pyb::handle& item) {
  if (!pyb::isinstance<pyb::dict>(item)) {
    throw pyb::value_error("each species is a dict of name, valence, diffusion_cm2_s, internal_M "
                           "and external_M");
  }
  const auto d = item.cast<pyb::dict>();
  for (const char* key : {"name", "valence", "diffusion_cm2_s", "internal_M", "external_M"}) {
    if (!d.contains(key)) throw pyb::value_error(std::string("a species needs its ") + key);
  }
  const std::string name = d["name"].cast<std::string>();
  // The name is checked while it is still a full std::string, before it becomes a NameText.
  if (!is_species_name(name)) {
    throw pyb::value_error("the species name '" + name +
                           "' must be one word of 1 to 29 characters, without blanks");
  }
  return {NameText(name), d["valence"].cast<std::int32_t>(), d["diffusion_cm2_s"].cast<double>(),
          d["internal_M"].cast<double>(), d["external_M"].cast<double>()};
}

}  // namespace

// Joins two kinds of storage into one table: the cation and anion keep their numbers in the list's
// own fields and only their names in the extension, while further species are stored whole there.
pyb::list species_of(const ParamList& l) {
  pyb::list all;
  const PoreSpeciesExtension& e = l.pnp_species;
  all.append(species_dict(e.cation_name.view(), 1, l.cation_diffusion_cm2_s, l.ion1_internal_conc,
                          l.ion1_external_conc));
  all.append(species_dict(e.anion_name.view(), -1, l.anion_diffusion_cm2_s, l.ion2_internal_conc,
                          l.ion2_external_conc));
  for (const PoreSpecies& s : e.further) {
    all.append(species_dict(s.name.view(), s.valence, s.diffusion_cm2_s, s.internal_M,
                            s.external_M));
  }
  return all;
}

void set_species(ParamList& l, const pyb::list& species) {
  // This minimum also makes all[0], all[1] and begin() + 2 below valid.
  if (species.size() < 2) {
    throw pyb::value_error("a pore holds at least its cation and anion (two species)");
  }
  std::vector<PoreSpecies> all;
  for (const pyb::handle item : species) all.push_back(species_from(item));
  if (all[0].valence != 1 || all[1].valence != -1) {
    throw pyb::value_error("the first two species are the list's cation (valence 1) and anion "
                           "(valence -1)");
  }
  // The entries after the first two become the further species: a table of five leaves three, and
  // a table of two leaves none.
  PoreSpeciesExtension e{all[0].name, all[1].name, {all.begin() + 2, all.end()}};
  if (const auto refusal = species_refusal(e)) throw pyb::value_error(*refusal);
  // The changes are made on a copy that replaces the list only at the end, after the checks, so an
  // exception on the way leaves the list as it was.
  ParamList changed = l;
  changed.pnp_species = std::move(e);
  changed.cation_diffusion_cm2_s = all[0].diffusion_cm2_s;
  changed.ion1_internal_conc = all[0].internal_M;
  changed.ion1_external_conc = all[0].external_M;
  changed.anion_diffusion_cm2_s = all[1].diffusion_cm2_s;
  changed.ion2_internal_conc = all[1].internal_M;
  changed.ion2_external_conc = all[1].external_M;
  l = std::move(changed);
}

}  // namespace kv::py
