#include "models/ghk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/reversal.h"
#include "test_support.h"

namespace kv {
namespace {

void set_ramp(ModelState& s, double from_V, double to_V, double step_V) {
  s.list(1).initial_voltage = from_V;
  s.list(1).final_voltage = to_V;
  s.list(1).voltage_step = step_V;
}

void physiological_ions(ModelState& s) {
  s.GHK_ion1_valence = 1;  // Na+
  s.GHK_ion1_permeability = 1e-6;
  s.GHK_ion1_internal_conc = 0.01;
  s.GHK_ion1_external_conc = 0.14;
  s.GHK_ion2_valence = 1;  // K+
  s.GHK_ion2_permeability = 20;
  s.GHK_ion2_internal_conc = 0.14;
  s.GHK_ion2_external_conc = 0.005;
  s.GHK_ion3_valence = -1;  // Cl-
  s.GHK_ion3_permeability = 0.5;
  s.GHK_ion3_internal_conc = 0.01;
  s.GHK_ion3_external_conc = 0.12;
  s.GHK_num_channels = 2.0;
}

TEST(GhkRamp, VoltagesFollowTheRampRules) {
  struct Case {
    const char* name;
    double from_V, to_V, step_V;
    std::vector<double> expected_mV;  // empty: only the count is checked
    int count;
  };
  const Case cases[] = {
      {"zero guard shifts the later points",
       -0.1,
       0.1,
       0.01,
       {-100, -90,  -80,  -70,  -60,  -50,  -40,  -30,  -20,  -10, -0.1,
        9.9,  19.9, 29.9, 39.9, 49.9, 59.9, 69.9, 79.9, 89.9, 99.9},
       21},
      {"start near 0 moves to +1 mV", 0.0, 0.1, 0.01, {1, 11, 21, 31, 41, 51, 61, 71, 81, 91}, 10},
      {"start within 1 mV moves to +1 mV",
       -0.0009,
       0.1,
       0.01,
       {1, 11, 21, 31, 41, 51, 61, 71, 81, 91},
       10},
      {"reversed ends give the same curve", 0.1, -0.1, -0.01, {}, 21},
      {"step 0 gives 500 points at the start", -0.05, 0.05, 0.0, {}, 500},
      {"equal ends give one point", 0.02, 0.02, 0.01, {20}, 1},
  };
  for (const auto& c : cases) {
    auto s = testing::fresh_state();
    physiological_ions(*s);
    set_ramp(*s, c.from_V, c.to_V, c.step_V);
    ghk::compute_curve(*s);
    EXPECT_EQ(s->num_simulated_pts, c.count) << c.name;
    EXPECT_EQ(s->GHK_num_iv_pts, c.count) << c.name;
    EXPECT_EQ(s->DATATYPE, CURVE_CURRENT);
    for (std::size_t i = 0; i < c.expected_mV.size(); ++i) {
      EXPECT_NEAR(s->x[i], c.expected_mV[i], 1e-9) << c.name << " point " << i;
    }
  }
}

// Independent GHK current equation: I = P z^2 F^2 V/(RT) (ci - co e^(-zFV/RT)) / (1 - e^(-zFV/RT)),
// with CODATA constants, P in cm/s and concentrations in M (1e-3 mol/cm^3): a current density
// in A/cm^2, shared among density * 1e8 channels per cm^2 and given in pA.
constexpr double kCodataFaraday = 96485.33212;     // C/mol
constexpr double kCodataGas = 8.314462618;         // J/(mol K)
constexpr double kCodataCharge = 1.602176634e-19;  // C

double ghk_current_pA(double p, double z, double ci, double co, double v_V, double density,
                      double temperature_K = 296.0) {
  const double f_over_rt = kCodataFaraday / (kCodataGas * temperature_K);
  const double u = z * v_V * f_over_rt;
  const double density_A_per_cm2 =
      p * z * kCodataFaraday * u * (ci - co * std::exp(-u)) / (1 - std::exp(-u)) * 1e-3;
  return density_A_per_cm2 / (density * 1e8) * 1e12;
}

// The model's constants (F = 96480, R = 8.315) put F/RT 1.2e-4 below CODATA; the current,
// which carries F/RT in its factor and z V F/RT (up to 5 here) in its exponentials, moves by up
// to 1e-3 over +-120 mV.
constexpr double kConstantsTolerance = 1e-3;

TEST(GhkCurve, TextbookCurrentPerChannel) {
  // P = 1e-6 cm/s, K+ 140 mM in, 5 mM out, 1 channel per square micron, +49.9 mV, 296.16 K:
  // 0.3061 pA per channel and 0.3061e-12 / e = 1.911 million ions per second.
  auto s = testing::fresh_state();
  s->temperature = 296.16;
  s->GHK_ion1_valence = 1;
  s->GHK_ion1_permeability = 1e-6;
  s->GHK_ion1_internal_conc = 0.14;
  s->GHK_ion1_external_conc = 0.005;
  s->GHK_ion2_valence = s->GHK_ion3_valence = 1;  // ratios 0
  s->GHK_num_channels = 1;
  set_ramp(*s, 0.0499, 0.0499, 0.01);
  ghk::compute_curve(*s);
  ASSERT_EQ(s->num_simulated_pts, 1);
  const double expected_pA = ghk_current_pA(1e-6, 1, 0.14, 0.005, 0.0499, 1, 296.16);
  EXPECT_NEAR(expected_pA, 0.3061, 0.0001);
  EXPECT_TRUE(testing::near_rel(s->current[0], expected_pA, kConstantsTolerance));
  EXPECT_TRUE(testing::near_rel(s->flux1[0], expected_pA * 1e-12 / kCodataCharge / 1e6,
                                kConstantsTolerance));
}

TEST(GhkCurve, MatchesTheCurrentEquationAtEveryPoint) {
  auto s = testing::fresh_state();
  physiological_ions(*s);
  set_ramp(*s, -0.12, 0.08, 0.005);
  ghk::compute_curve(*s);
  ASSERT_GE(s->num_simulated_pts, 40);
  for (int i = 0; i < s->num_simulated_pts; ++i) {
    const double v = s->x[i] / 1000.0;
    const double na = ghk_current_pA(1e-6, 1, 0.01, 0.14, v, 2);
    const double k = ghk_current_pA(20e-6, 1, 0.14, 0.005, v, 2);
    const double cl = ghk_current_pA(0.5e-6, -1, 0.01, 0.12, v, 2);
    // Near a reversal potential a current is a small difference: there the tolerance is taken
    // relative to 0.1 pA, the size of the ion currents.
    EXPECT_TRUE(testing::near_rel(s->current[i], na + k + cl, kConstantsTolerance, 0.1))
        << "point " << i;
    EXPECT_TRUE(testing::near_rel(s->flux1[i], na / 0.1602, kConstantsTolerance, 0.1 / 0.1602));
    EXPECT_TRUE(testing::near_rel(s->flux3[i], cl / -0.1602, kConstantsTolerance, 0.1 / 0.1602));
  }
}

TEST(GhkCurve, ReversesAtTheGoldmanVoltageOfTheMainPanelTemperature) {
  // Goldman-Hodgkin-Katz voltage equation for the three ions, RT/F from CODATA constants. At
  // 310 K the reversal potential lies 4.7 % further from 0 than at 296 K.
  for (const double temperature_K : {296.0, 310.0}) {
    auto s = testing::fresh_state();
    physiological_ions(*s);
    s->temperature = temperature_K;
    set_ramp(*s, -0.1, 0.05, 0.0005);
    ghk::compute_curve(*s);
    const auto vrev = zero_crossing(s->x.data(), s->current.data(), s->num_simulated_pts);
    ASSERT_TRUE(vrev);
    const double num = 1 * 0.14 + 20 * 0.005 + 0.5 * 0.01;
    const double den = 1 * 0.01 + 20 * 0.14 + 0.5 * 0.12;
    const double rt_over_f_mV = 1000.0 * kCodataGas * temperature_K / kCodataFaraday;
    EXPECT_NEAR(*vrev, rt_over_f_mV * std::log(num / den), 0.02) << temperature_K << " K";
  }
}

TEST(GhkCurve, SymmetricSingleIonIsOhmicThroughZero) {
  auto s = testing::fresh_state();
  s->GHK_ion1_valence = 1;
  s->GHK_ion1_permeability = 1e-6;
  s->GHK_ion1_internal_conc = s->GHK_ion1_external_conc = 0.1;
  s->GHK_ion2_valence = s->GHK_ion3_valence = 2;  // ratios 0: no current from ions 2 and 3
  s->GHK_num_channels = 1;
  set_ramp(*s, -0.1, 0.1, 0.01);
  ghk::compute_curve(*s);
  for (int i = 0; i < s->num_simulated_pts; ++i) {
    EXPECT_TRUE(testing::near_rel(s->current[i] / s->x[i], s->current[0] / s->x[0], 1e-9));
    EXPECT_EQ(s->flux2[i], 0.0);
    EXPECT_EQ(s->flux3[i], 0.0);
  }
  const auto vrev = zero_crossing(s->x.data(), s->current.data(), s->num_simulated_pts);
  ASSERT_TRUE(vrev);
  EXPECT_NEAR(*vrev, 0.0, 1e-9);
}

TEST(GhkCurve, UnchargedIonCarriesNothing) {
  auto s = testing::fresh_state();
  physiological_ions(*s);
  s->GHK_ion3_valence = 0;
  set_ramp(*s, -0.05, 0.05, 0.01);
  ghk::compute_curve(*s);
  for (int i = 0; i < s->num_simulated_pts; ++i) {
    EXPECT_EQ(s->flux3[i], 0.0);
    EXPECT_TRUE(std::isfinite(s->current[i]));
  }
}

TEST(GhkCurve, ZeroDensityIsRefused) {
  auto s = testing::fresh_state();
  physiological_ions(*s);
  EXPECT_TRUE(ghk::input_problem(*s).empty());
  s->GHK_num_channels = 0;
  EXPECT_FALSE(ghk::input_problem(*s).empty());
  s->GHK_num_channels = 1;
  s->temperature = 0;
  EXPECT_FALSE(ghk::input_problem(*s).empty());
}

}  // namespace
}  // namespace kv
