/*
 * Computes how much current a blocker leaves at a given voltage, and its binding energy. The block
 * side in the parameters selects either the permeant formula or the one-sided one, for which
 * one_side supplies sign, effective valence and concentration. The overloads taking a ModelState
 * only add its temperature.
 */
#include "models/woodhull_block.h"

#include <cmath>

namespace kv::woodhull {

double one_side_kd(double kd_zero_M, double side_sign, double zd, double v_mV,
                   double temperature_K) {
  // The 1000 converts mV to V. With positive zd, Kd rises with voltage for external block and
  // falls for internal block.
  return kd_zero_M *
         std::exp(kFaraday * side_sign * zd * v_mV / (1000.0 * kGasConstant * temperature_K));
}

double one_side_unblocked_fraction(double kd_zero_M, double side_sign, double zd, double blocker_M,
                                   double v_mV, double temperature_K) {
  const double kd = one_side_kd(kd_zero_M, side_sign, zd, v_mV, temperature_K);
  // Dividing by a zero Kd would give 0/0 when there is no blocker, so both cases are settled here.
  if (kd == 0.0) return blocker_M == 0.0 ? 1.0 : 0.0;
  return 1.0 / (1.0 + blocker_M / kd);
}

double permeant_unblocked_fraction(double k1, double k2, double z, double delta,
                                   double blocker_internal_M, double blocker_external_M,
                                   double v_mV, double temperature_K) {
  const double scale = kFaraday * z * v_mV / 1000.0;
  // At 0 mV the exponentials are 1; with both constants and both concentrations at 1, pa, pb and
  // pc are 1 and the fraction is 2/4 = 0.5.
  const double pa = k2 * blocker_internal_M * std::exp(scale / (kTwoGasConstant * temperature_K));
  const double pb = k1 * std::exp(scale * delta / (kGasConstant * temperature_K));
  const double pc =
      k1 * k2 * std::exp(scale * (2.0 * delta - 1.0) / (kTwoGasConstant * temperature_K));
  const double denominator = blocker_external_M + pa + pb + pc;
  if (denominator == 0.0) return 1.0;
  return (pb + pc) / denominator;
}

namespace {

struct OneSide {
  double sign, zd, blocker_M;
};

// Every side other than INTERNAL_BLOCK is taken as external, so callers must deal with permeant
// block beforehand. For z = 2 and delta = 0.3, zd is 1.4 from inside and 0.6 from outside.
OneSide one_side(const WoodhullParams& s) {
  if (s.woodhull_internal_external == INTERNAL_BLOCK) {
    return {-1.0, s.woodhull_z * (1.0 - s.woodhull_delta), s.woodhull_internal_conc};
  }
  return {+1.0, s.woodhull_z * s.woodhull_delta, s.woodhull_external_conc};
}

}  // namespace

double unblocked_fraction(const WoodhullParams& s, double temperature_K, double v_mV) {
  if (s.woodhull_internal_external == PERMEANT_BLOCK) {
    return permeant_unblocked_fraction(s.kdzero, s.kdzero2, s.woodhull_z, s.woodhull_delta,
                                       s.woodhull_internal_conc, s.woodhull_external_conc, v_mV,
                                       temperature_K);
  }
  const OneSide side = one_side(s);
  return one_side_unblocked_fraction(s.kdzero, side.sign, side.zd, side.blocker_M, v_mV,
                                     temperature_K);
}

double binding_free_energy(const WoodhullParams& s, double temperature_K, double v_mV) {
  const OneSide side = one_side(s);
  const double rt_kcal_per_mol = kGasConstantKcal * temperature_K;
  // The logarithm takes Kd in mol/L: 1 M gives 0, and tighter binding gives a negative energy.
  return rt_kcal_per_mol * std::log(one_side_kd(s.kdzero, side.sign, side.zd, v_mV, temperature_K));
}

double unblocked_fraction(const ModelState& s, double v_mV) {
  return unblocked_fraction(s, s.temperature, v_mV);
}

double binding_free_energy(const ModelState& s, double v_mV) {
  return binding_free_energy(s, s.temperature, v_mV);
}

}  // namespace kv::woodhull
