// Woodhull block written out apart from the code under test, for the fit tests: the fraction
// of unblocked channels of one-sided and permeant block, and an ohmic unblocked current.
#pragma once

#include <cmath>

namespace kv::testing {

constexpr double kF = 96485.0;  // C/mol
constexpr double kR = 8.315;    // J/(mol K)
constexpr double kT = 296.0;    // K

// Woodhull's relation written out here, apart from the code under test: Kd(V) =
// Kd(0) exp(s zd F V / RT) with s = +1 from outside, -1 from inside; f = 1 / (1 + [B] / Kd(V)).
inline double one_side_fraction(double kd, double zd, double side, double blocker_M, double v_mV) {
  return 1.0 / (1.0 + blocker_M / (kd * std::exp(side * zd * kF * v_mV / (1000.0 * kR * kT))));
}

// Permeant blocker: f = (Pb + Pc) / ([B]o + Pa + Pb + Pc).
inline double permeant_fraction(double k1, double k2, double z, double delta, double bi, double bo,
                                double v_mV) {
  const double u = kF * z * v_mV / (1000.0 * kR * kT);  // zFV/RT
  const double pa = k2 * bi * std::exp(u / 2.0);
  const double pb = k1 * std::exp(delta * u);
  const double pc = k1 * k2 * std::exp((2.0 * delta - 1.0) * u / 2.0);
  return (pb + pc) / (bo + pa + pb + pc);
}

// Ohmic unblocked current reversing at -30 mV, pA.
inline double unblocked_pA(double v_mV) { return 2.0 * (v_mV + 30.0); }

}  // namespace kv::testing
