// The barrier rate model against the laws of electrodiffusion through a single site (Nernst,
// detailed balance, symmetry, the single-occupancy limits) and against an independent
// solution of the three-state scheme.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "barrier_model/barrier_model.h"
#include "commands/model_temperatures.h"
#include "test_support.h"

namespace kv::barrier {
namespace {

using kv::testing::near_rel;

// kT/e in mV at the solver's temperature.
const double kThermalVoltage_mV = 1000.0 * kBoltzmann * kTemperature / kElementaryCharge;

// Ion 1 alone: ion 2 has no concentration on either side.
BarrierModel single_ion(IonProfile ion, FieldPositions positions) {
  return BarrierModel{ion, IonProfile{5.0, -1.0, 5.0, 1.0}, positions};
}

Solutions ion1_only(double external_mM, double internal_mM) {
  return Solutions{external_mM, 0.0, internal_mM, 0.0};
}

TEST(BarrierModel, ComputesAtTheTemperatureItsPanelsState) {
  EXPECT_EQ(kTemperature, kv::kBarrierSolverTemperature_K);
}

TEST(BarrierModel, SingleIonCurrentVanishesAtTheNernstPotential) {
  struct Case {
    IonProfile ion;
    FieldPositions positions;
    double external_mM, internal_mM;
  };
  const std::vector<Case> cases = {
      {{8.0, -2.0, 10.0, 1.0}, {0.2, 0.5, 0.8}, 100.0, 10.0},
      {{4.0, -6.0, 12.0, 1.0}, {0.1, 0.3, 0.9}, 5.0, 140.0},
      {{9.0, -1.0, 6.0, 2.0}, {0.3, 0.6, 0.7}, 2.0, 0.0001},
      {{12.0, 3.0, 7.0, 2.0}, {0.05, 0.5, 0.95}, 0.5, 50.0},
      {{7.0, -4.0, 9.0, -1.0}, {0.25, 0.4, 0.85}, 150.0, 8.0},
  };
  for (const Case& c : cases) {
    const BarrierModel model = single_ion(c.ion, c.positions);
    const Solutions solutions = ion1_only(c.external_mM, c.internal_mM);
    // Nernst: E = (kT / z e) ln(c_out / c_in).
    const double nernst_mV =
        kThermalVoltage_mV / c.ion.valence * std::log(c.external_mM / c.internal_mM);
    const double below = solve_steady_state(model, nernst_mV - 0.01, solutions).net_current_pA;
    const double above = solve_steady_state(model, nernst_mV + 0.01, solutions).net_current_pA;
    EXPECT_LT(below * above, 0.0) << "no zero crossing within 0.01 mV of " << nernst_mV
                                  << " mV for valence " << c.ion.valence;
    // The chord through the reversal potential has a positive slope for either sign of ion.
    EXPECT_GT(above - below, 0.0);
  }
}

TEST(BarrierModel, SymmetricProfileInSymmetricSolutionsIsAnOddFunctionOfVoltage) {
  const BarrierModel model{{8.0, -3.0, 8.0, 1.0}, {9.0, -5.0, 9.0, 2.0}, {0.2, 0.5, 0.8}};
  const Solutions solutions{100.0, 20.0, 100.0, 20.0};
  for (double v_mV : {1.0, 25.0, 80.0, 150.0, 400.0}) {
    const SteadyState plus = solve_steady_state(model, v_mV, solutions);
    const SteadyState minus = solve_steady_state(model, -v_mV, solutions);
    EXPECT_TRUE(near_rel(minus.ion1_current_pA, -plus.ion1_current_pA, 1e-12)) << v_mV;
    EXPECT_TRUE(near_rel(minus.ion2_current_pA, -plus.ion2_current_pA, 1e-12)) << v_mV;
    EXPECT_TRUE(near_rel(minus.occupancy, plus.occupancy, 1e-12)) << v_mV;
    EXPECT_GT(plus.net_current_pA, 0.0);
  }
}

TEST(BarrierModel, NoCurrentWithoutDrivingForceForAnyProfile) {
  // Detailed balance: equal solutions at 0 mV leave every ion at equilibrium, however
  // asymmetric the profile.
  const std::vector<BarrierModel> models = {
      {{3.0, -8.0, 15.0, 1.0}, {11.0, 2.0, 4.0, 2.0}, {0.1, 0.7, 0.75}},
      {{20.0, -0.5, 1.0, -1.0}, {6.0, -9.0, 13.0, 1.0}, {0.4, 0.45, 0.99}},
      {{8.0, -2.0, 10.0, 1.0}, {500.0, -0.01, 500.0, 2.0}, {0.2, 0.5, 0.8}},
  };
  const Solutions solutions{120.0, 3.0, 120.0, 3.0};
  for (const BarrierModel& model : models) {
    const SteadyState state = solve_steady_state(model, 0.0, solutions);
    EXPECT_EQ(state.ion1_current_pA, 0.0);
    EXPECT_EQ(state.ion2_current_pA, 0.0);
    EXPECT_GT(state.occupancy, 0.0);
  }
}

TEST(BarrierModel, SingleOccupancyLimitsInConcentration) {
  const BarrierModel model = single_ion({6.0, -4.0, 9.0, 1.0}, {0.15, 0.55, 0.85});
  const double v_mV = -60.0;
  // At low concentration the site is nearly always empty and the current is proportional to
  // the concentration: I(10 c) / I(c) = 10 (1 + a) / (1 + 10 a), a the occupancy ratio,
  // here below 2e-8.
  const double low = solve_steady_state(model, v_mV, ion1_only(1e-8, 2e-8)).net_current_pA;
  const double ten_times = solve_steady_state(model, v_mV, ion1_only(1e-7, 2e-7)).net_current_pA;
  EXPECT_TRUE(near_rel(ten_times, 10.0 * low, 2e-7));
  EXPECT_FALSE(near_rel(ten_times, 10.0 * low, 1e-9)) << "the site saturates, however little";

  // With one side empty the current saturates as Michaelis-Menten, I = Imax c / (K + c), so
  // c / I is a straight line in c (Hanes plot).
  std::vector<double> hanes;
  const std::vector<double> concentrations_mM = {1.0, 30.0, 300.0, 3000.0};
  for (double c_mM : concentrations_mM) {
    hanes.push_back(c_mM / solve_steady_state(model, v_mV, ion1_only(c_mM, 0.0)).net_current_pA);
  }
  const double slope = (hanes[1] - hanes[0]) / (concentrations_mM[1] - concentrations_mM[0]);
  for (std::size_t i = 2; i < hanes.size(); ++i) {
    const double expected = hanes[0] + slope * (concentrations_mM[i] - concentrations_mM[0]);
    EXPECT_TRUE(near_rel(hanes[i], expected, 1e-9)) << concentrations_mM[i];
  }
}

// The scheme solved with the rates formed directly and the steady-state equations
// eliminated by Cramer's rule, for profiles small enough that exp cannot overflow.
struct Reference {
  double occupancy, ion1_current_pA, ion2_current_pA;
};

Reference reference_solution(const BarrierModel& model, double v_mV, const Solutions& s) {
  const double nu = kBoltzmann * kTemperature / kPlanck;
  const double u = kElementaryCharge * v_mV / 1000.0 / (kBoltzmann * kTemperature);
  const FieldPositions& d = model.positions;
  struct Rates {
    double os, so, si, is;
  };
  auto rates = [&](const IonProfile& ion, double out_M, double in_M) {
    const double z = ion.valence;
    return Rates{
        nu * out_M * std::exp(-(ion.outer_barrier_kT + z * d.outer_barrier * u)),
        nu * std::exp(-(ion.outer_barrier_kT - ion.well_kT) - z * (d.outer_barrier - d.well) * u),
        nu * std::exp(-(ion.inner_barrier_kT - ion.well_kT) - z * (d.inner_barrier - d.well) * u),
        nu * in_M * std::exp(-(ion.inner_barrier_kT + z * (d.inner_barrier - 1.0) * u))};
  };
  const Rates a = rates(model.ion1, s.ion1_external_mM / 1000.0, s.ion1_internal_mM / 1000.0);
  const Rates b = rates(model.ion2, s.ion2_external_mM / 1000.0, s.ion2_internal_mM / 1000.0);
  // Unknowns (P_E, P_A, P_B):
  //   (a.os + a.is) P_E - (a.so + a.si) P_A = 0
  //   (b.os + b.is) P_E - (b.so + b.si) P_B = 0
  //   P_E + P_A + P_B = 1
  const double m[3][3] = {
      {a.os + a.is, -(a.so + a.si), 0.0}, {b.os + b.is, 0.0, -(b.so + b.si)}, {1.0, 1.0, 1.0}};
  auto det = [](const double x[3][3]) {
    return x[0][0] * (x[1][1] * x[2][2] - x[1][2] * x[2][1]) -
           x[0][1] * (x[1][0] * x[2][2] - x[1][2] * x[2][0]) +
           x[0][2] * (x[1][0] * x[2][1] - x[1][1] * x[2][0]);
  };
  double p[3];
  for (int column = 0; column < 3; ++column) {
    double replaced[3][3];
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) replaced[r][c] = c == column ? (r == 2 ? 1.0 : 0.0) : m[r][c];
    }
    p[column] = det(replaced) / det(m);
  }
  const double to_pA = kElementaryCharge * 1e12;
  return Reference{1.0 - p[0], model.ion1.valence * to_pA * (p[1] * a.so - p[0] * a.os),
                   model.ion2.valence * to_pA * (p[2] * b.so - p[0] * b.os)};
}

TEST(BarrierModel, AgreesWithIndependentSolutionOfTheScheme) {
  struct Case {
    BarrierModel model;
    double v_mV;
    Solutions solutions;
  };
  const std::vector<Case> cases = {
      {{{6.0, -3.0, 8.0, 1.0}, {7.0, -5.0, 9.0, 2.0}, {0.25, 0.45, 0.7}},
       -100.0,
       {100.0, 10.0, 150.0, 0.1}},
      {{{6.0, -3.0, 8.0, 1.0}, {7.0, -5.0, 9.0, 2.0}, {0.25, 0.45, 0.7}},
       73.0,
       {100.0, 10.0, 150.0, 0.1}},
      {{{10.0, 1.0, 4.0, -1.0}, {3.0, -7.0, 12.0, 1.0}, {0.1, 0.6, 0.9}},
       180.0,
       {20.0, 300.0, 0.5, 40.0}},
      {{{12.0, -8.0, 12.0, 2.0}, {8.0, 0.0, 8.0, 1.0}, {0.5, 0.5, 0.5}},
       -35.0,
       {1.5, 0.0, 0.3, 90.0}},
  };
  for (const Case& c : cases) {
    const SteadyState state = solve_steady_state(c.model, c.v_mV, c.solutions);
    const Reference expected = reference_solution(c.model, c.v_mV, c.solutions);
    EXPECT_TRUE(near_rel(state.occupancy, expected.occupancy, 1e-9)) << c.v_mV;
    EXPECT_TRUE(near_rel(state.ion1_current_pA, expected.ion1_current_pA, 1e-9)) << c.v_mV;
    EXPECT_TRUE(near_rel(state.ion2_current_pA, expected.ion2_current_pA, 1e-9)) << c.v_mV;
  }
}

TEST(BarrierModel, IonBehindHugeBarriersCarriesNoCurrent) {
  // The block model shuts its second ion out with barriers of 500 kT; beyond about 740 kT
  // exp(-G) underflows and a direct computation divides 0 by 0. How often the shut-out ion
  // sits in the site is an equilibrium with the baths and does not depend on the barrier
  // height, so the permeant ion must see exactly what it sees with 20 kT barriers, where the
  // direct computation still holds.
  const IonProfile permeant{8.0, -2.0, 10.0, 1.0};
  const FieldPositions positions{0.2, 0.5, 0.8};
  const Solutions solutions{100.0, 0.1, 30.0, 0.1};
  for (double v_mV : {-500.0, -100.0, 37.0, 500.0}) {
    const Reference low_barriers =
        reference_solution({permeant, {20.0, -0.01, 20.0, 2.0}, positions}, v_mV, solutions);
    for (double barrier_kT : {500.0, 800.0, 5000.0}) {
      const BarrierModel model{permeant, {barrier_kT, -0.01, barrier_kT, 2.0}, positions};
      const SteadyState state = solve_steady_state(model, v_mV, solutions);
      EXPECT_EQ(state.ion2_current_pA, 0.0) << barrier_kT << " kT, " << v_mV << " mV";
      EXPECT_EQ(state.net_current_pA, state.ion1_current_pA);
      EXPECT_TRUE(near_rel(state.ion1_current_pA, low_barriers.ion1_current_pA, 1e-9))
          << barrier_kT << " kT, " << v_mV << " mV";
      EXPECT_TRUE(near_rel(state.occupancy, low_barriers.occupancy, 1e-9));
    }
  }
}

}  // namespace
}  // namespace kv::barrier
