// The two views of a PNP list's result.
#include "runs/pnp_mixture_run.h"

namespace kv {
namespace {

// Cation at index 0 and anion at index 1, in the names, the valences and every point alike; code
// that reads one species takes the same index from all of them. The valences are fixed at 1 and -1
// here, and only the names come from the table.
pnp::SpeciesPnpResult species_view(const pnp::PnpResult& r, const PoreSpeciesExtension& table) {
  pnp::SpeciesPnpResult s;
  s.names = {table.cation_name.str(), table.anion_name.str()};
  s.valences = {1, -1};
  s.is_ramp_truncated = r.is_ramp_truncated;
  s.failed_voltages_V = r.failed_voltages_V;
  s.reversal_mV = r.reversal_mV;
  s.is_reversal_search_complete = r.is_reversal_search_complete;
  s.is_stopped = r.is_stopped;
  for (const pnp::PnpIvPoint& p : r.iv) {
    s.iv.push_back({p.voltage_mV, p.current_pA, p.conductance_pS,
                    {p.cation_flux_per_s, p.anion_flux_per_s}});
  }
  for (const pnp::PnpProfilePoint& p : r.profile) {
    s.profile.push_back({p.position_A, p.potential_mV, {p.cation_M, p.anion_M}});
  }
  return s;
}

// The way back keeps species 0 and 1 and drops the rest. Both indices are read unchecked, so each
// point must hold at least two values, the cation first. Current and conductance are copied as
// solved, not recomputed from the two fluxes kept.
pnp::PnpResult two_ion_view(const pnp::SpeciesPnpResult& s) {
  pnp::PnpResult r;
  r.is_ramp_truncated = s.is_ramp_truncated;
  r.failed_voltages_V = s.failed_voltages_V;
  r.reversal_mV = s.reversal_mV;
  r.is_reversal_search_complete = s.is_reversal_search_complete;
  r.is_stopped = s.is_stopped;
  for (const pnp::SpeciesIvPoint& p : s.iv) {
    r.iv.push_back({p.voltage_mV, p.current_pA, p.conductance_pS, p.flux_per_s[0],
                    p.flux_per_s[1]});
  }
  for (const pnp::SpeciesProfilePoint& p : s.profile) {
    r.profile.push_back({p.position_A, p.potential_mV, p.conc_M[0], p.conc_M[1]});
  }
  return r;
}

}  // namespace

PnpSpeciesSolved solve_list_species(const pnp::PnpInputs& inputs, const PoreSpeciesExtension& table,
                                    const RunControl* control, RunProgress where) {
  PnpSpeciesSolved solved;
  // Either branch fills both views, so callers need not know which solver ran, and a stop reported
  // by the solver shows in both.
  if (table.further.empty()) {
    solved.two_ions = pnp::solve_pnp(inputs, nullptr, control, where);
    solved.species = species_view(solved.two_ions, table);
  } else {
    const auto species = pnp::list_species(inputs, table);
    solved.species = pnp::solve_species_pnp(inputs, species, control, where);
    solved.two_ions = two_ion_view(solved.species);
  }
  return solved;
}

}  // namespace kv
