// The pore the PNP solver works on: geometry, ions, dielectric, and the wall's fixed charge
// spread over the grid, in SI units, with the solver's defaults applied to the run file.
#pragma once

#include <vector>

#include "run_file.h"

namespace kv::pnp {

// CODATA 2018 (exact values of the SI).
inline constexpr double kElementaryCharge = 1.602176634e-19;       // C
inline constexpr double kBoltzmann = 1.380649e-23;                 // J/K
inline constexpr double kAvogadro = 6.02214076e23;                 // 1/mol
inline constexpr double kFaraday = kElementaryCharge * kAvogadro;  // C/mol
inline constexpr double kVacuumPermittivity = 8.8541878128e-12;    // F/m
inline constexpr double kPi = 3.14159265358979323846;

// The wall-charge profile q(s), linearly interpolated between its points and held constant
// beyond the first and the last.
class ChargeProfile {
 public:
  explicit ChargeProfile(std::vector<ChargePoint> points);
  double at(double s) const;                    // e
  double integral(double s0, double s1) const;  // ∫ q ds from s0 to s1, e

 private:
  double antiderivative(double s) const;  // ∫ q ds from the first point to s
  std::vector<ChargePoint> points_;
  std::vector<double> cumulative_;  // antiderivative at each point
};

struct PoreModel {
  int intervals = 400;         // grid intervals; nodes 0..intervals
  double length_m = 0.0;       // pore length
  double area_m2 = 0.0;        // cross-section pi·R²
  double cation_D_m2_s = 0.0;  // diffusion coefficients in the pore
  double anion_D_m2_s = 0.0;
  double relative_permittivity = 80.0;
  double temperature_K = 296.15;
  // Bath concentrations, mol/m³ (= mM); never exactly 0 (see make_pore_model).
  double cation_out = 0.0, anion_out = 0.0, cation_in = 0.0, anion_in = 0.0;
  // Fixed charge density / F at each node, averaged over the node's cell, mol/m³; size intervals+1.
  std::vector<double> fixed_charge;
  double tolerance = 1e-10;  // Newton stops when no unknown moves by more than this
  long max_iterations = 200;

  double thermal_voltage_V() const { return kBoltzmann * temperature_K / kElementaryCharge; }
  double spacing_m() const { return length_m / intervals; }
};

// Applies the solver's defaults to the run file's values (0 or below the range: default) and
// spreads the wall charge over the grid.
PoreModel make_pore_model(const RunFile& run, const std::vector<ChargePoint>& profile);

}  // namespace kv::pnp
