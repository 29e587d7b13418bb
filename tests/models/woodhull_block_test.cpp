/*
 * Checks the fraction of channels a blocker leaves open as voltage, block side and concentration
 * change, and the binding free energy that belongs to the zero-voltage Kd. Some tests go through a
 * model state and others pass plain numbers to the functions that do the arithmetic. Expected
 * values come from cases with a known answer, such as a blocker at a concentration equal to Kd, or
 * from the formula written out again in the test.
 */
#include "models/woodhull_block.h"

#include <gtest/gtest.h>

#include <cmath>

#include "test_support.h"

namespace kv {
namespace {

using namespace woodhull;

TEST(WoodhullBlock, ExternalBlockHalfBlockedAtZeroAndRelievedByDepolarisation) {
  auto s = testing::fresh_state();
  s->woodhull_internal_external = EXTERNAL_BLOCK;
  s->woodhull_z = 1;
  s->woodhull_delta = 0.5;
  s->kdzero = 1e-5;
  s->woodhull_external_conc = 1e-5;
  // At 0 mV Kd equals kdzero, so a blocker at the same concentration leaves Kd/(Kd + c) =
  // 1e-5/2e-5 = 0.5.
  EXPECT_NEAR(unblocked_fraction(*s, 0.0), 0.5, 1e-15);
  EXPECT_NEAR(binding_free_energy(*s, 0.0), -6.771, 5e-4);
  // Kd rises with voltage here: at 296 K and 50 mV it is about 2.7 times larger, which leaves
  // about 2.7/3.7 = 0.73 unblocked.
  EXPECT_GT(unblocked_fraction(*s, 50.0), 0.5);
  EXPECT_GT(unblocked_fraction(*s, 100.0), unblocked_fraction(*s, 50.0));
  // With z*delta = 0.5, Kd grows e-fold per 2RT/F = 51 mV at 296 K.
  const double efold_mV = 1000.0 * kGasConstant * 296.0 / (0.5 * kFaraday);
  EXPECT_NEAR(one_side_kd(1e-5, 1, 0.5, efold_mV, 296.0), 1e-5 * std::exp(1.0), 1e-18);
  EXPECT_NEAR(efold_mV, 51.0, 0.1);
}

TEST(WoodhullBlock, FreeEnergyIsRTlnKdAtTheMainPanelTemperature) {
  // RT ln Kd with R = 1.98720 cal/(mol K) (CODATA): -6.7720 kcal/mol at 296 K, -7.0923 at 310 K.
  auto s = testing::fresh_state();
  s->woodhull_internal_external = EXTERNAL_BLOCK;
  s->kdzero = 1e-5;
  for (const double temperature_K : {296.0, 310.0}) {
    s->temperature = temperature_K;
    EXPECT_TRUE(testing::near_rel(binding_free_energy(*s, 0.0),
                                  1.98720e-3 * temperature_K * std::log(1e-5), 2e-4))
        << temperature_K << " K";
  }
}

TEST(WoodhullBlock, InternalBlockAtDeltaOneIsVoltageIndependent) {
  auto s = testing::fresh_state();
  s->woodhull_internal_external = INTERNAL_BLOCK;
  s->woodhull_delta = 1.0;
  s->woodhull_internal_conc = 1e-4;
  // An internal blocker crosses the remaining 1 - delta of the field, here nothing, so the sign of
  // the voltage cannot matter.
  EXPECT_DOUBLE_EQ(unblocked_fraction(*s, -100.0), unblocked_fraction(*s, 100.0));
}

TEST(WoodhullBlock, NoBlockerOnTheBlockingSideLeavesEveryChannelOpen) {
  auto s = testing::fresh_state();
  s->woodhull_external_conc = 0.0;
  EXPECT_DOUBLE_EQ(unblocked_fraction(*s, 37.0), 1.0);
}

TEST(WoodhullBlock, GuardedDivisions) {
  // Kd of zero: complete block with blocker, none without.
  EXPECT_EQ(one_side_unblocked_fraction(0.0, 1, 0.8, 1e-4, 10.0, 296.0), 0.0);
  // With neither Kd nor blocker the plain quotient would be 0/0, so this case needs a defined
  // result of its own.
  EXPECT_EQ(one_side_unblocked_fraction(0.0, 1, 0.8, 0.0, 10.0, 296.0), 1.0);
  // Permeant blocker with nothing in the denominator: unblocked.
  EXPECT_EQ(permeant_unblocked_fraction(0.0, 0.0, 2.0, 0.5, 0.0, 0.0, 20.0, 296.0), 1.0);
}

TEST(WoodhullBlock, PermeantBlockerMatchesItsRateExpression) {
  const double k1 = 1e-3, k2 = 0.5, z = 2, delta = 0.3, bi = 1e-4, bo = 2e-4, v = 40, t = 296;
  // Dividing by 1000 turns mV into V, which makes u an energy in J/mol to set against RT.
  const double u = kFaraday * z * v / 1000.0;
  const double pa = k2 * bi * std::exp(u / (2 * kGasConstant * t));
  const double pb = k1 * std::exp(u * delta / (kGasConstant * t));
  const double pc = k1 * k2 * std::exp(u * (2 * delta - 1) / (kTwoGasConstant * t));
  // The blocker concentrations enter only through bo and pa, so without blocker the ratio becomes
  // 1.
  EXPECT_TRUE(testing::near_rel(permeant_unblocked_fraction(k1, k2, z, delta, bi, bo, v, t),
                                (pb + pc) / (bo + pa + pb + pc), 1e-12));
}

}  // namespace
}  // namespace kv
