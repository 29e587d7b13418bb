// Fit limits, the minimiser's tables and the Woodhull fit arrays.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "state/capacities.h"

namespace kv {

using LimitTable = std::array<std::array<double, 2>, kFitTableSize>;  // row k: low, high

struct FitLimits {
  double woodhull_kdzero_min = 0.0, woodhull_kdzero_max = 0.0;
  double woodhull_kdzero2_min = 0.0, woodhull_kdzero2_max = 0.0;
  double woodhull_zdelta_min = 0.0, woodhull_zdelta_max = 0.0;
  double woodhull_z_min = 0.0, woodhull_z_max = 0.0;
  double woodhull_delta_min = 0.0, woodhull_delta_max = 0.0;
  double woodhull_scale_min = 0.0, woodhull_scale_max = 0.0;
  LimitTable fitlimits_pnp{};      // rows 1..8
  LimitTable fitlimits_barrier{};  // rows 1..9
};

// What the fit panels hold besides the limits: which variables of the barrier and PNP fits are
// free (the rest are held at their current values) and how many starts each fit makes. They
// are settings of the session, not of the parameter file.
struct FitChoices {
  std::array<bool, 9> barrier_fit_free{true, true, true, true, true, true, true, true, true};
  std::array<bool, 8> pnp_fit_free{true, true, true, true, true, true, true, true};
  // The user chose the PNP fit's free variables; until then a charge step that adds no charge
  // (height 0, or a start beyond its end) is held whole.
  bool is_pnp_fit_free_chosen = false;
  std::int32_t barrier_fit_starts = 8;
  std::int32_t pnp_fit_starts = 8;
  std::int32_t woodhull_fit_starts = 8;
};

struct MinimiserState {
  // vertex[row][column]: row 0 sums of squares, rows 1..nvar parameters.
  std::array<std::array<double, kFitTableSize>, kFitTableSize> vertex{};
  std::int32_t nvar = 0;
  std::int32_t ndim = 0;
  LimitTable hiloparameter{};
  std::array<float, kFitTableSize> step{};
  std::int32_t numeval = 0;
  std::int32_t numiterations = 2300;
  double fractolerance = 1e-06;
  double fracresidual = 0.0;
  std::uint8_t CONVERGE = 0;
  float seed1 = 0.0f, seed2 = 0.0f, seed3 = 0.0f;
  bool is_fit_running = false;  // a fit is running: Run and the fit command are ignored
};

struct WoodhullFitArrays {
  // fitarray[column][point]: 0 voltage (mV), 1 measured blocked current (pA),
  // 2 model blocked current (pA), 3 squared residual.
  std::array<std::array<double, kMaxFitPoints>, 4> fitarray{};
  std::int32_t numfitpts = 0;
  // Reversal potential (mV) of the measured unblocked current of the fit points, where the
  // model blocked current is 0; none when that current does not change sign.
  std::optional<double> fit_vrev_mV;
};

}  // namespace kv
