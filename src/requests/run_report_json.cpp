/*
 * Builds JSON from curves already computed and changes neither the state nor the lists it is
 * given. curve_json reads the state's arrays, while the two list functions read per-list results
 * and so cover each list in turn. pnp_lists_json may start from the entries of lists_current_json
 * and add to them by index, so both must keep one entry per list in the same order.
 */
#include "requests/run_report_json.h"

#include <cmath>
#include <string>

namespace kv {
namespace {

using nlohmann::json;

// Returns a copy, so the run's own curve stays per channel: 2 pA with a factor of 100 gives 200
// pA.
json scaled(const std::vector<double>& values, double factor) {
  std::vector<double> out;
  out.reserve(values.size());
  for (double v : values) out.push_back(factor * v);
  return out;
}

}  // namespace

// JSON has no notation for NaN or infinity, so such a value is treated like a missing one.
json optional_number(std::optional<double> value) {
  if (value && std::isfinite(*value)) return *value;
  return nullptr;
}

json curve_json(const ModelState& s) {
  json curve;
  const int n = s.num_simulated_pts;
  // Only the first n entries belong to the curve; n must not exceed the array's size.
  const auto column = [n](const SimArray& a) {
    return std::vector<double>(a.begin(), a.begin() + n);
  };
  curve["x_mV"] = column(s.x);
  switch (s.DATATYPE) {
    case CURVE_WOODHULL:
      curve["current_pA"] = column(s.current);
      curve["blocked_current_pA"] = column(s.blocked_current);
      break;
    case CURVE_CURRENT:
      curve["current_pA"] = column(s.current);
      break;
    case CURVE_FLUX3:
      curve["flux3_1e6_per_s"] = column(s.flux3);
      // A curve of three fluxes carries the first two as well.
      [[fallthrough]];
    case CURVE_FLUX2:
      curve["flux1_1e6_per_s"] = column(s.flux1);
      curve["flux2_1e6_per_s"] = column(s.flux2);
      break;
    default:
      break;
  }
  return curve;
}

json lists_current_json(const std::vector<ListRunCurves>& lists, double channels) {
  json all = json::array();
  for (const ListRunCurves& l : lists) {
    all.push_back({{"list", l.list},
                   {"points", l.voltage_mV.size()},
                   {"x_mV", l.voltage_mV},
                   {"current_pA", scaled(l.current_pA, channels)},
                   {"vrev_mV", optional_number(l.vrev_mV)}});
  }
  return all;
}

json pnp_lists_json(const std::vector<ListRunCurves>& lists, bool iv_mode) {
  // The ramp's entries start as current curves with a factor of 1.0, one channel; the profiles
  // start from an empty array that the loop fills.
  json all = iv_mode ? lists_current_json(lists, 1.0) : json::array();
  for (std::size_t k = 0; k < lists.size(); ++k) {
    const ListRunCurves& l = lists[k];
    json species = json::array();
    json fluxes = json::object();
    json concentrations = json::object();
    for (const SpeciesRunCurve& s : l.species) {
      species.push_back({{"name", s.name}, {"valence", s.valence}});
      // Keyed by name: for species of the same name the later values replace the earlier ones,
      // while the species array lists both.
      fluxes[s.name] = s.flux_per_s;
      concentrations[s.name] = s.conc_M;
    }
    if (iv_mode) {
      // Each species' outward flux and the chord conductance at every voltage; the
      // concentrations along the pore at the ramp's first voltage.
      json& list = all[k];
      list["conductance_pS"] = l.conductance_pS;
      list["species"] = species;
      list["fluxes"] = fluxes;  // ions/s, positive outward
      list["profile_position_A"] = l.position_A;
      list["concentrations_M"] = concentrations;
      continue;
    }
    all.push_back({{"list", l.list},
                   {"points", l.position_A.size()},
                   {"position_A", l.position_A},
                   {"potential_mV", l.potential_mV},
                   {"concentration_position_A", l.position_A},
                   {"cation_M", l.cation_M},
                   {"anion_M", l.anion_M},
                   {"species", species},
                   {"concentrations_M", concentrations}});
  }
  return all;
}

}  // namespace kv
