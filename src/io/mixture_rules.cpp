// The species table's rules, with the ranges of the value-rule table.
#include "io/mixture_rules.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "io/value_rules.h"

namespace kv {
namespace {

// %g keeps six significant digits, and its longest output for a double is far shorter than the 32
// characters given here.
std::string species_number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// `field` is the key handed to run_refusal and `label` the words the user reads. The text
// run_refusal returns is placed after "it must be", so it has to read on from there.
std::optional<std::string> species_field_refusal(const PoreSpecies& s, std::string_view field,
                                         std::string_view label, double value) {
  if (auto accepted = run_refusal(field, value)) {
    return "Species " + s.name.str() + ": " + std::string(label) + " is " + species_number_text(value) +
           "; it must be " + *accepted + ".";
  }
  return std::nullopt;
}

}  // namespace

bool is_species_name(std::string_view name) {
  if (name.empty() || name.size() > NameText::max_length) return false;
  for (const char c : name) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // refused as blanks. With it the letters of UTF-8 names pass, each byte counting towards the
    // length limit.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  }
  return true;
}

std::optional<std::string> species_refusal(const PoreSpeciesExtension& e) {
  // The 2 stands for the cation and anion, which are not in `further`.
  if (e.further.size() + 2 > kMaxPoreSpecies) {
    return "A pore holds at most " + std::to_string(kMaxPoreSpecies) + " species; this list has " +
           std::to_string(e.further.size() + 2) + ".";
  }
  // The set and the vector hold views of the names inside `e`. The loop that fills them must take
  // each species by reference, or the views would outlive a copy.
  std::set<std::string_view> names;
  std::vector<std::string_view> all = {e.cation_name.view(), e.anion_name.view()};
  for (const PoreSpecies& s : e.further) all.push_back(s.name.view());
  for (std::string_view name : all) {
    if (!is_species_name(name)) {
      return "The species name \"" + std::string(name) +
             "\" must be one word of 1 to 29 characters, without blanks.";
    }
    // The comparison is exact, so "K" and "k" are two names. The cation and anion go in first, so
    // a further species may not repeat their names either.
    if (!names.insert(name).second) {
      return "Two species of the list are named " + std::string(name) + ": names must differ.";
    }
  }
  for (const PoreSpecies& s : e.further) {
    if (s.valence == 0) return "Species " + s.name.str() + ": the valence must not be 0.";
    // All four checks run before the first result is looked at; their order decides which refusal
    // is returned when several fields break their rules.
    for (const auto& refusal :
         {species_field_refusal(s, "species_valence", "the valence", s.valence),
          species_field_refusal(s, "species_diffusion_cm2_s", "the diffusion coefficient (cm²/s)",
                        s.diffusion_cm2_s),
          species_field_refusal(s, "species_internal_conc", "the internal concentration (M)", s.internal_M),
          species_field_refusal(s, "species_external_conc", "the external concentration (M)",
                        s.external_M)}) {
      if (refusal) return refusal;
    }
  }
  return std::nullopt;
}

std::vector<std::string> electroneutrality_warnings(const ParamList& l, int list_number) {
  struct Side {
    const char* name;
    double cation, anion;
    double PoreSpecies::*further;
  };
  std::vector<std::string> warnings;
  for (const Side side : {Side{"internal", l.ion1_internal_conc, l.ion2_internal_conc,
                               &PoreSpecies::internal_M},
                          Side{"external", l.ion1_external_conc, l.ion2_external_conc,
                               &PoreSpecies::external_M}}) {
    // Cation and anion count with one charge each, a further species with the size of its valence:
    // 0.1 M of valence 2 adds 0.2 to the positive sum.
    double positive = side.cation, negative = side.anion;
    for (const PoreSpecies& s : l.pnp_species.further) {
      (s.valence > 0 ? positive : negative) += std::abs(s.valence) * (s.*side.further);
    }
    const double net = positive - negative;  // M of elementary charges
    // With 0.15 M positive and 0.14 M negative, the net 0.01 exceeds the limit 0.0015 and the bath
    // is reported. An empty bath compares 0 with 0 and passes because of the <=.
    if (std::abs(net) <= 0.01 * std::max(positive, negative)) continue;
    warnings.push_back("The " + std::string(side.name) + " bath of list " +
                       std::to_string(list_number) + " is not electroneutral: its ions carry " +
                       species_number_text(net) + " M of net charge (" + species_number_text(positive) +
                       " M positive, " + species_number_text(negative) + " M negative).");
  }
  return warnings;
}

}  // namespace kv
