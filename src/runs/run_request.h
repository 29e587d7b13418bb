// What the barrier, Woodhull and GHK runs need, as a small value taken from the state once: the
// parameter lists in use, the model's settings and the temperature; and the one mapping from a
// parameter list to the input of the barrier model library, shared by the runs, the fits and
// the solver program s3noftv2. The PNP run's request and mapping are in runs/pnp_run.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "barrier_model/barrier_model.h"
#include "state/model_state.h"

namespace kv {

// Voltages (V) of a barrier or Woodhull ramp: from the lower to the higher of the list's
// initial and final voltage by |step|, the higher one included when the ramp reaches it within
// 1e-9 V and never passed; at most 500 voltages. A step of 0 gives the lower voltage alone.
std::vector<double> ascending_ramp_V(const ParamList& list);

// ---- Barrier model ----

// The valence the barrier model computes with: the input files of the solver program always
// carried whole valences, truncated toward zero.
double whole_valence(double valence);
// Why the barrier model cannot run with these valences: one that is not a whole number, named by
// its field. Nothing when both are whole.
std::optional<std::string> fractional_barrier_valence(double valence1, double valence2);

// The energy profile, positions and valences of the barrier state, at this temperature (K).
barrier::BarrierModel barrier_model_of(const BarrierParams& params, double temperature_K);

// A list's bath concentrations in mM, as the barrier model takes them.
barrier::Solutions barrier_solutions(const ParamList& list);

// The model and every voltage of the list's ramp with the list's baths.
barrier::BarrierInput barrier_input(const barrier::BarrierModel& model, const ParamList& list);

struct BarrierRequest {
  barrier::BarrierModel model;
  double num_channels = 1.0;  // the current of one channel times this is drawn
  std::vector<ListInUse> lists;
};

// The barrier state at the main panel's temperature and the lists in use.
BarrierRequest barrier_request(const ModelState& state);

// ---- Woodhull block model ----

struct WoodhullRequest {
  barrier::BarrierModel single_ion;  // the Woodhull panel's profile; ion 2 shut out
  ParamList ramp;                    // list 1: voltages and the permeant ion's baths
  WoodhullParams block;
  double temperature_K = 296.0;
};

// The Woodhull panel's single-ion problem on list 1's ramp at the main panel's temperature.
WoodhullRequest woodhull_request(const ModelState& state);

// ---- GHK model ----

struct GhkRequest {
  GhkParams ions;
  ParamList ramp;  // list 1
  double temperature_K = 296.0;
};

GhkRequest ghk_request(const ModelState& state);

}  // namespace kv
