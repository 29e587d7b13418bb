// One parameter list: the conditions under which one current-voltage curve is computed.
#pragma once

#include <cstdint>

#include "state/fixed_text.h"

namespace kv {

struct ParamList {
  std::int32_t pnp_int1 = 0;  // PNP solver setting, first value of the run file
  double pore_radius = 0.0;   // Å
  double pore_length = 0.0;   // Å
  double pnp_real1 = 0.0;
  double pnp_real2 = 0.0;
  double pnp_real3 = 0.0;
  double pnp_real4 = 0.0;
  double ion1_internal_conc = 0.0;  // M
  double ion2_internal_conc = 0.0;  // M
  double ion1_external_conc = 0.0;  // M
  double ion2_external_conc = 0.0;  // M
  double initial_voltage = 0.0;     // V
  double final_voltage = 0.0;       // V
  double voltage_step = 0.0;        // V; the runs use its magnitude
  double pnp_real5 = 0.0;
  std::int32_t pnp_int2 = 0;
  std::int32_t num_charge_points = 0;
  NameText fit_iv_file;
  NameText charge_file;
  NameText iv_result_name;
  NameText px_result_name;
  NameText cx_result_name;
};

// One parameter list that takes part in a run or fit, with its own values.
struct ListInUse {
  int number = 0;  // 1..9
  ParamList values;
};

}  // namespace kv
