// A pore for the PNP solver tests, described by the values the run file carries.
#pragma once

#include <vector>

#include "pnp_run.h"

namespace kv::pnp::testing {

struct PoreSetup {
  double cation_in_M = 0.1, anion_in_M = 0.1, cation_out_M = 0.1, anion_out_M = 0.1;
  std::vector<ChargePoint> wall{{0.0, 0.0}, {1.0, 0.0}};  // e
  int intervals = 400;
  double cation_D_cm2_s = 0.0, anion_D_cm2_s = 0.0;  // 0: the solver's defaults
  double radius_A = 4.0, length_A = 25.0;
};

inline std::vector<ChargePoint> uniform_wall(double charge_e) {
  return {{0.0, charge_e}, {1.0, charge_e}};
}

inline PoreModel make_pore(const PoreSetup& setup) {
  RunFile run;
  run.grid_intervals = setup.intervals;
  run.pore_radius = setup.radius_A;
  run.pore_length = setup.length_A;
  run.cation_diffusion_cm2_s = setup.cation_D_cm2_s;
  run.anion_diffusion_cm2_s = setup.anion_D_cm2_s;
  run.ion1_internal_conc = setup.cation_in_M;
  run.ion2_internal_conc = setup.anion_in_M;
  run.ion1_external_conc = setup.cation_out_M;
  run.ion2_external_conc = setup.anion_out_M;
  return make_pore_model(run, setup.wall);
}

}  // namespace kv::pnp::testing
