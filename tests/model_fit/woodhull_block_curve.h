// Synthetic measured curves of Woodhull block for the fit tests: 21 voltages from -100 to
// +100 mV, an ohmic unblocked current, the blocked current of known parameters with Gaussian
// noise of a fixed draw, and fit limits that hold the true values well inside.
#pragma once

#include <cstddef>
#include <random>

#include "model_fit/woodhull_fit.h"
#include "state/model_state.h"
#include "woodhull_reference.h"

namespace kv::testing {

struct BlockTruth {
  int side = EXTERNAL_BLOCK;
  double kd_M = 1e-4;   // permeant block: K1
  double zdelta = 0.8;  // one-sided block
  double kd2_M = 0.5;   // permeant block only
  double z = 2.0;       // permeant block only
  double delta = 0.6;   // permeant block only
};

constexpr int kCurvePoints = 21;
constexpr double kBlocker_M = 1e-4;  // on both sides

// Loads the curve as a "WOOD" file and its fit points; the seeds of the model state are left to
// the test.
inline void load_block_curve(ModelState& s, const BlockTruth& truth, double noise_pA,
                             unsigned noise_seed) {
  s.woodhull_vrev = -30.0;
  s.use_paramlist[1] = 1;
  s.woodhull_internal_external = truth.side;
  s.woodhull_external_conc = kBlocker_M;
  s.woodhull_internal_conc = kBlocker_M;
  s.woodhull_kdzero_min = 1e-7;
  s.woodhull_kdzero_max = 1e-2;
  s.woodhull_kdzero2_min = 1e-3;
  s.woodhull_kdzero2_max = 1e3;
  s.woodhull_zdelta_min = 0.0;
  s.woodhull_zdelta_max = 3.0;
  s.woodhull_z_min = 0.5;
  s.woodhull_z_max = 3.0;
  s.woodhull_delta_min = 0.0;
  s.woodhull_delta_max = 1.0;
  s.woodhull_scale_min = 0.1;
  s.woodhull_scale_max = 10.0;
  s.FITLIMITS = 1;
  s.RAWDATATYPE = RAW_WOOD;
  s.RAWDATAIV = 1;
  s.num_data_points = kCurvePoints;
  std::mt19937 generator(noise_seed);
  std::normal_distribution<double> noise(0.0, noise_pA);
  for (int i = 0; i < kCurvePoints; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const double v_mV = -100.0 + 10.0 * i;
    const double fraction =
        truth.side == PERMEANT_BLOCK
            ? permeant_fraction(truth.kd_M, truth.kd2_M, truth.z, truth.delta, kBlocker_M,
                                kBlocker_M, v_mV)
            : one_side_fraction(truth.kd_M, truth.zdelta, truth.side == INTERNAL_BLOCK ? -1 : 1,
                                kBlocker_M, v_mV);
    s.data_voltage[at] = static_cast<float>(v_mV);
    s.data_current[at] = static_cast<float>(unblocked_pA(v_mV));
    s.data_blocked_current[at] =
        static_cast<float>(unblocked_pA(v_mV) * fraction + noise(generator));
  }
  load_woodhull_fit_points(s);
}

// Seeds of the model state: Kd times kd_factor, the other parameters near the truth.
inline void seed_state(ModelState& s, const BlockTruth& truth, double kd_factor) {
  s.kdzero = kd_factor * truth.kd_M;
  s.kdzero2 = 3.0 * truth.kd2_M;
  s.woodhull_z = 1.5 * truth.z;
  s.woodhull_delta = truth.side == PERMEANT_BLOCK ? 0.5 : truth.zdelta / s.woodhull_z;
}

}  // namespace kv::testing
