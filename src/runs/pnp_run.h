// The run of the PNP pore model: its request taken from the state, the one mapping of a parameter
// list to the PNP model's inputs (shared by the run, the PNP fit and the solver program dopnp),
// and every parameter list in use solved in process with its own pore, baths and ramp and the
// shared wall charge, returning each list's curves and profiles.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "pnp_model/pnp_ramp.h"
#include "pnp_model/mixture_ramp.h"
#include "pnp_model/pore_model.h"
#include "state/messages.h"
#include "state/model_state.h"
#include "state/run_control.h"
#include "state/run_results.h"

namespace kv {

// The pore, baths, solver settings and ramp of one list with this wall charge. iv_mode: the
// list's voltage ramp; otherwise its initial voltage alone (for the profiles).
pnp::PnpInputs pnp_inputs(const ParamList& list, std::span<const ChargePoint> wall_charge,
                          bool iv_mode = true);

struct PnpRequest {
  std::vector<ListInUse> lists;
  std::vector<ChargePoint> wall_charge;  // e along the pore, from the charge profile
  bool iv_mode = true;                   // ramp (current-voltage) or profiles at one voltage
};

// The lists in use and the charge profile of the state.
PnpRequest pnp_request(const ModelState& state, bool iv_mode);

struct PnpListResult {
  int list = 0;
  pnp::PnpResult result;                // the cation and anion
  pnp::SpeciesPnpResult species;        // every species of the list, the cation and anion first
};

struct PnpRunResult {
  Messages messages;        // what a list could not do (voltages without a solution), by list
  bool is_stopped = false;  // stopped on request: no list is given
  bool is_complete = true;  // every voltage of every list converged
  std::vector<PnpListResult> lists;  // every list in use, in order
};

// Polls `control` between voltages; progress: list i of the lists in use, voltages done.
PnpRunResult run_pnp(const PnpRequest& request, const RunControl& control);

// Each list's curves and profiles as the views draw them (fluxes in million ions/s).
std::vector<ListRunCurves> pnp_run_curves(const PnpRunResult& run);

// The result files of a list, one line per point, each number as %e writes it: current-voltage
// (voltage mV, current pA, chord conductance pS, cation and anion flux ions/s; a voltage without
// a finite conductance is left out), potential profile (position Å, potential mV) and
// concentration profile (position Å, cation M, anion M).
std::string iv_file_text(const pnp::PnpResult& result);
std::string potential_file_text(const pnp::PnpResult& result);
std::string concentration_file_text(const pnp::PnpResult& result);

}  // namespace kv
