// One parameter list: the conditions under which one current-voltage curve is computed.
#pragma once

#include <cstdint>

#include "state/fixed_text.h"
#include "state/pore_mixture.h"

namespace kv {

struct ParamList {
  // The PNP solver's settings of the list (file keys pnp_int1, pnp_real1..5, pnp_int2).
  std::int32_t grid_intervals = 0;  // along the pore
  double pore_radius = 0.0;   // Å
  double pore_length = 0.0;   // Å
  double cation_diffusion_cm2_s = 0.0;
  double anion_diffusion_cm2_s = 0.0;
  double relative_permittivity = 0.0;
  double temperature_K = 0.0;
  double ion1_internal_conc = 0.0;  // M
  double ion2_internal_conc = 0.0;  // M
  double ion1_external_conc = 0.0;  // M
  double ion2_external_conc = 0.0;  // M
  double initial_voltage = 0.0;     // V
  double final_voltage = 0.0;       // V
  double voltage_step = 0.0;        // V; the runs use its magnitude
  double newton_tolerance = 0.0;    // relative
  std::int32_t max_newton_iterations = 0;  // per voltage
  std::int32_t num_charge_points = 0;
  NameText fit_iv_file;
  NameText charge_file;
  NameText iv_result_name;
  NameText px_result_name;
  NameText cx_result_name;
  PoreSpeciesExtension pnp_species;  // PNP: names of the two ions and further species
};

// One parameter list that takes part in a run or fit, with its own values.
struct ListInUse {
  int number = 0;  // 1..9
  ParamList values;
};

}  // namespace kv
