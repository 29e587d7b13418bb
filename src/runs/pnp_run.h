// The run of the PNP pore model: every parameter list in use solved in process with its own
// pore, baths and ramp and the shared wall charge, returning each list's curves and profiles.
#pragma once

#include <string>
#include <vector>

#include "pnp_model/pnp_ramp.h"
#include "runs/run_request.h"
#include "state/messages.h"
#include "state/run_control.h"
#include "state/run_results.h"

namespace kv {

struct PnpListResult {
  int list = 0;
  pnp::PnpResult result;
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
