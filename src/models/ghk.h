// The Goldman-Hodgkin-Katz model: current and fluxes of up to three ions through a
// hypothetical membrane over the voltage ramp of parameter list 1.
#pragma once

#include <string>

#include "state/model_state.h"

namespace kv::ghk {

inline constexpr double kFaraday = 96480.0;   // C/mol
inline constexpr double kFOverRT = 39.17858;  // 1/V, R = 8.315, T = 296.16 K
inline constexpr double kCurrentScale = 1000.0;
inline constexpr double kElementaryCharge = 0.1602;  // 1e-19 C: pA / (z 0.1602) = 1e6 ions/s
inline constexpr double kStartThreshold_V = 0.001;
inline constexpr double kZeroGuard_V = 0.0001;

// Why a set of inputs cannot give a curve; empty when it can.
std::string input_problem(const ModelState& state);

// Fills x (mV), current (pA), flux1..3 (1e6 ions/s), num_simulated_pts, GHK_num_iv_pts and
// DATATYPE over the ramp of list 1. The inputs must have passed input_problem.
void compute_curve(ModelState& state);

}  // namespace kv::ghk
