// What a model run needs, as a small value taken from the state once: the parameter lists in
// use, the model's settings, the charge profile and the temperature; and the one mapping from a
// parameter list to the inputs of the barrier and PNP model libraries, shared by the runs, the
// fits and the solver programs.
#pragma once

#include <span>
#include <vector>

#include "barrier_model/barrier_model.h"
#include "pnp_model/pore_model.h"
#include "state/model_state.h"

namespace kv {

// One parameter list that takes part in a run, with its own values.
struct ListInUse {
  int number = 0;  // 1..9
  ParamList values;
};

// The lists marked for use, in increasing order.
std::vector<ListInUse> lists_in_use(const ModelState& state);

// Voltages (V) of a barrier or Woodhull ramp: from the lower to the higher of the list's
// initial and final voltage by |step|, the higher one included when the ramp reaches it within
// 1e-9 V and never passed; at most 500 voltages. A step of 0 gives the lower voltage alone.
std::vector<double> ascending_ramp_V(const ParamList& list);

// ---- Barrier model ----

// The valence the barrier model computes with: the input files of the solver program always
// carried whole valences, truncated toward zero.
double whole_valence(double valence);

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

// ---- PNP pore model ----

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

// ---- GHK model ----

struct GhkRequest {
  GhkParams ions;
  ParamList ramp;  // list 1
  double temperature_K = 296.0;
};

GhkRequest ghk_request(const ModelState& state);

}  // namespace kv
