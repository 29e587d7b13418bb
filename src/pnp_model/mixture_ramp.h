// A voltage ramp through the multi-species PNP pore: the current, each species' flux and the
// chord conductance at every voltage, the reversal voltage, and the potential and every species'
// concentration along the pore at the first voltage.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pnp_model/pnp_ramp.h"
#include "pnp_model/mixture_solver.h"
#include "state/run_control.h"

namespace kv::pnp {

struct SpeciesIvPoint {
  double voltage_mV = 0.0;
  double current_pA = 0.0;
  double conductance_pS = 0.0;     // chord conductance, as for two ions
  std::vector<double> flux_per_s;  // per species, positive for ions leaving the cell
};

struct SpeciesProfilePoint {
  double position_A = 0.0;  // from the extracellular end
  double potential_mV = 0.0;
  std::vector<double> conc_M;  // per species
};

struct SpeciesPnpResult {
  std::vector<std::string> names;  // the species, in the order of every per-species column
  std::vector<int> valences;
  bool is_ramp_truncated = false;
  std::vector<double> failed_voltages_V;
  std::vector<SpeciesIvPoint> iv;
  std::optional<double> reversal_mV;
  bool is_reversal_search_complete = true;
  std::vector<SpeciesProfilePoint> profile;  // empty when the first voltage has no solution
  bool is_stopped = false;
};

// Solves the ramp of `inputs` for these species (2 .. kMaxPoreSpecies, the inputs' own two ions
// are not added); polls and reports to `control` as the two-ion ramp does.
SpeciesPnpResult solve_species_pnp(const PnpInputs& inputs, std::span<const PoreSpecies> species,
                                   const RunControl* control = nullptr, RunProgress where = {});

}  // namespace kv::pnp
