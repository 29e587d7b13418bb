// The pore the PNP solver works on: geometry, ions, dielectric, and the wall's fixed charge
// spread over the grid, in SI units, with the solver's defaults applied to the inputs.
#pragma once

#include <vector>

#include "physics/constants.h"
#include "state/charge_point.h"

namespace kv::pnp {

inline constexpr double kElementaryCharge = physics::kElementaryCharge_C;
inline constexpr double kBoltzmann = physics::kBoltzmann_J_per_K;
inline constexpr double kAvogadro = physics::kAvogadro_per_mol;
inline constexpr double kFaraday = physics::kFaraday_C_per_mol;
inline constexpr double kVacuumPermittivity = physics::kVacuumPermittivity_F_per_m;
inline constexpr double kPi = 3.14159265358979323846;

// The pore, the baths and the voltage ramp of one run, in the units of the run file. A setting
// of 0 (or, for the grid, below 10) takes the solver's default.
struct PnpInputs {
  long grid_intervals = 0;  // default 400
  double pore_radius_A = 0.0;
  double pore_length_A = 0.0;
  double cation_diffusion_cm2_s = 0.0;  // default 1.957e-5
  double anion_diffusion_cm2_s = 0.0;   // default 2.032e-5
  double relative_permittivity = 0.0;   // default 80
  double temperature_K = 0.0;           // default 296.15
  double cation_internal_M = 0.0, anion_internal_M = 0.0;
  double cation_external_M = 0.0, anion_external_M = 0.0;
  // The ramp from initial towards final by |step|; equal ends give the initial voltage alone.
  double initial_voltage_V = 0.0, final_voltage_V = 0.0, voltage_step_V = 0.0;
  double tolerance = 0.0;   // Newton step below which a solve has converged; default 1e-10
  long max_iterations = 0;  // Newton iterations per solve; default 200
  std::vector<ChargePoint> wall_charge;  // e along the pore, positions ascending; not empty
};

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

// Applies the solver's defaults to the inputs and spreads the wall charge over the grid.
PoreModel make_pore_model(const PnpInputs& inputs);

}  // namespace kv::pnp
