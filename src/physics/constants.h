// Physical constants: the exact SI values (CODATA 2018) the solvers compute with, and the
// rounded values some models were built with, kept as they are and named for the model that
// uses them so that their curves do not move.
#pragma once

namespace kv::physics {

// CODATA 2018; the first four are exact by the definition of the SI units.
inline constexpr double kElementaryCharge_C = 1.602176634e-19;
inline constexpr double kBoltzmann_J_per_K = 1.380649e-23;
inline constexpr double kPlanck_J_s = 6.62607015e-34;
inline constexpr double kAvogadro_per_mol = 6.02214076e23;
inline constexpr double kFaraday_C_per_mol = kElementaryCharge_C * kAvogadro_per_mol;
inline constexpr double kGasConstant_J_per_mol_K = kBoltzmann_J_per_K * kAvogadro_per_mol;
inline constexpr double kVacuumPermittivity_F_per_m = 8.8541878128e-12;

// The GHK model's constants: F/RT about 1.2e-4 below CODATA.
inline constexpr double kGhkFaraday_C_per_mol = 96480.0;
inline constexpr double kGhkGasConstant_J_per_mol_K = 8.315;

// The Woodhull block's constants, also used by the Woodhull fit.
inline constexpr double kWoodhullFaraday_C_per_mol = 96485.0;
inline constexpr double kWoodhullGasConstant_J_per_mol_K = 8.315;
inline constexpr double kWoodhullTwoGasConstant_J_per_mol_K = 16.63;  // 2R
inline constexpr double kWoodhullGasConstant_kcal_per_mol_K = 1.987e-3;

// The energy-profile view: the electrical work z F V in kcal/mol and 1 kT in kcal/mol.
inline constexpr double kEnergyViewFaraday_C_per_mol = 96485.0;
inline constexpr double kEnergyViewKcalPerJoule = 0.0002389;
inline constexpr double kEnergyViewGasConstant_kcal_per_mol_K = 0.001998;

// The block-barrier bar of the main panel: 1 kT = R T in kcal/mol.
inline constexpr double kBlockBarGasConstant_kcal_per_mol_K = 0.00198828;

}  // namespace kv::physics
