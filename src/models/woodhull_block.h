// Woodhull block: the voltage-dependent dissociation constant of a blocker bound at one site
// in the membrane's electric field, the fraction of channels left unblocked, and the free
// energy of binding.
#pragma once

#include "physics/constants.h"
#include "state/model_state.h"

namespace kv::woodhull {

inline constexpr double kFaraday = physics::kWoodhullFaraday_C_per_mol;
inline constexpr double kGasConstant = physics::kWoodhullGasConstant_J_per_mol_K;
inline constexpr double kTwoGasConstant = physics::kWoodhullTwoGasConstant_J_per_mol_K;
inline constexpr double kGasConstantKcal = physics::kWoodhullGasConstant_kcal_per_mol_K;

// Block from one side. side_sign is +1 for external block, -1 for internal block; zd is z*delta
// (external) or z*(1 - delta) (internal).
// Woodhull: Kd(V) = Kd(0) exp(s zd F V / RT), V in volts.
double one_side_kd(double kd_zero_M, double side_sign, double zd, double v_mV,
                   double temperature_K);

// f = 1 / (1 + [B]/Kd(V)). A Kd of 0 binds without bound: f is 0 while blocker is present
// and 1 without blocker.
double one_side_unblocked_fraction(double kd_zero_M, double side_sign, double zd, double blocker_M,
                                   double v_mV, double temperature_K);

// Permeant blocker entering from both sides, K1 = k-1/k+1, K2 = b-2/b+1:
// f = (Pb + Pc) / ([B]o + Pa + Pb + Pc). When the denominator vanishes no blocker can reach
// the site and the channel counts as unblocked (f = 1).
double permeant_unblocked_fraction(double k1, double k2, double z, double delta,
                                   double blocker_internal_M, double blocker_external_M,
                                   double v_mV, double temperature_K);

// The unblocked fraction and the free energy for the block side and parameters in the state.
double unblocked_fraction(const WoodhullParams& block, double temperature_K, double v_mV);
double unblocked_fraction(const ModelState& state, double v_mV);
// G(V) = RT ln Kd(V) kcal/mol at the main panel's temperature (0.588152 ln Kd at 296 K), block
// from one side only (minus infinity for Kd = 0).
double binding_free_energy(const WoodhullParams& block, double temperature_K, double v_mV);
double binding_free_energy(const ModelState& state, double v_mV);

}  // namespace kv::woodhull
