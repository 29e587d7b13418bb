// The Goldman-Hodgkin-Katz model: current and fluxes of up to three ions through a
// hypothetical membrane over the voltage ramp of parameter list 1.
#pragma once

#include <optional>
#include <string>

#include "physics/constants.h"
#include "state/messages.h"
#include "state/model_state.h"

namespace kv::ghk {

inline constexpr double kFaraday = physics::kGhkFaraday_C_per_mol;
inline constexpr double kGasConstant = physics::kGhkGasConstant_J_per_mol_K;

// P (cm/s) z F (C/mol) c (mol/L) is a current density in units of 1e-3 A/cm^2; shared among
// N channels per square micron it is a current per channel in pA after these conversions.
inline constexpr double kMolPerCubicCmPerMolar = 1e-3;  // 1 mol/L = 1e-3 mol/cm^3
inline constexpr double kSquareMicronsPerSquareCm = 1e8;
inline constexpr double kPicoampsPerAmp = 1e12;
inline constexpr double kCurrentScale =
    kMolPerCubicCmPerMolar * kPicoampsPerAmp / kSquareMicronsPerSquareCm;  // = 10
inline constexpr double kElementaryCharge = 0.1602;  // 1e-19 C: pA / (z 0.1602) = 1e6 ions/s
inline constexpr double kStartThreshold_V = 0.001;
inline constexpr double kZeroGuard_V = 0.0001;

// Why a set of inputs cannot give a curve; empty when it can.
std::string input_problem(const ModelState& state);

// F/RT in 1/V at the given temperature.
double f_over_rt(double temperature_K);

// Fills x (mV), current (pA per channel), flux1..3 (1e6 ions/s), num_simulated_pts,
// GHK_num_iv_pts and DATATYPE over the ramp of list 1, at the main panel's temperature. The
// inputs must have passed input_problem.
void compute_curve(ModelState& state);

// The GHK curves over the ramp of list 1.
struct Curve {
  SimArray x_mV{};
  SimArray current_pA{};               // per channel
  SimArray flux1{}, flux2{}, flux3{};  // million ions/s
  int n = 0;
};

struct Run {
  std::optional<Curve> curve;  // nothing when the inputs give no curve (see messages)
  Messages messages;
};

// The run of the GHK model: inputs that cannot give a curve, or a curve that is not finite
// everywhere, give an "! Error" popup and no curve.
Run run(const ModelState& state);

// Puts a curve into the state as compute_curve does (the previous curve is not kept here).
void store_curve(ModelState& state, const Curve& curve);

}  // namespace kv::ghk
