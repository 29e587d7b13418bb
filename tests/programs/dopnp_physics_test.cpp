// The PNP solver against the laws a channel physiologist checks first: ohmic conduction of an
// uncharged pore, the GHK current equation at low concentration, the Nernst potential, grid
// convergence, and counter-ion selectivity of a charged wall.
#include <gtest/gtest.h>

#include <cmath>

#include "commands/model_temperatures.h"
#include "dopnp_pore_fixture.h"
#include "pnp_model/pnp_solver.h"
#include "pnp_run.h"
#include "test_support.h"

namespace kv::pnp {
namespace {

using kv::testing::near_rel;
using testing::make_pore;
using testing::PoreSetup;
using testing::uniform_wall;

// Checks the solver's currents, reversal voltages and concentrations against closed-form results
// and against each other. A PoreSetup becomes a PoreModel through make_pore. Tests that need one
// current pass it to solved_currents, which builds a new PnpSolver on every call, so no earlier
// voltage can influence the result. Tests of ramps, reversal or profiles hold their own solver.
// When no solution is found, solved_currents records a nonfatal failure and returns default
// currents, so the remaining cases still run.
PoreCurrents solved_currents(const PoreModel& pore, double voltage_V) {
  PnpSolver solver(pore);
  const auto state = solver.solve_cold(voltage_V);
  EXPECT_TRUE(state.has_value()) << "no solution at " << voltage_V << " V";
  return state ? currents(pore, *state) : PoreCurrents{};
}

// make_pore never sets the run's temperature, so the first check sees the default, while the
// second sets one explicitly. Equality is exact because the value should pass through without
// arithmetic.
TEST(DopnpPhysics, TemperatureIsTheListsOwnOrTheDefaultThePnpPanelStates) {
  PoreSetup setup;
  EXPECT_EQ(make_pore(setup).temperature_K, kv::kPnpDefaultTemperature_K);
  RunFile run;
  run.temperature_K = 310.0;  // K
  EXPECT_EQ(make_pore_model(run, setup.wall).temperature_K, 310.0);
}

TEST(DopnpPhysics, UnchargedPoreInSymmetricSaltIsOhmic) {
  struct Case {
    double salt_M, voltage_V;
  };
  for (const Case c : {Case{0.1, 0.05}, Case{0.1, -0.1}, Case{1.0, 0.08}, Case{0.01, -0.03}}) {
    PoreSetup setup;
    setup.cation_in_M = setup.anion_in_M = setup.cation_out_M = setup.anion_out_M = c.salt_M;
    // Boltzmann's constant times Avogadro's number is the gas constant, so this is the molar R·T
    // that pairs with Faraday's constant below.
    const PoreModel pore = make_pore(setup);
    // G = F²·(D+ + D-)·c·A/(R·T·L)
    const double rt = kBoltzmann * kAvogadro * pore.temperature_K;
    // The factor 1000 turns mol/L into mol/m³, which the SI diffusion coefficients, area and
    // length require.
    const double g_S = kFaraday * kFaraday * (pore.cation_D_m2_s + pore.anion_D_m2_s) * c.salt_M *
                       1000.0 * pore.area_m2 / (rt * pore.length_m);
    const PoreCurrents flow = solved_currents(pore, c.voltage_V);
    EXPECT_TRUE(near_rel(flow.current_pA, g_S * c.voltage_V * 1e12, 1e-3))
        << c.salt_M << " M at " << c.voltage_V << " V";
  }
}

// GHK current of one ion through a membrane of permeability P (m/s) and area A, outward positive:
// I = P·A·z²·F²·V/(R·T) · (c_in - c_out·e^(-zu)) / (1 - e^(-zu)),  u = F·V/(R·T).
double ghk_current_pA(double p_m_s, double area_m2, int z, double c_in, double c_out,
                      double voltage_V, double temperature_K) {
  // P·A·z²·F²·V/(R·T) equals P·A·z²·F·u, which is how the return line groups it. At 0 V the
  // fraction becomes 0/0, so callers must pass a nonzero voltage.
  const double u = kFaraday * voltage_V / (kBoltzmann * kAvogadro * temperature_K);
  const double e = std::exp(-z * u);
  return p_m_s * area_m2 * z * z * kFaraday * u * (c_in - c_out * e) / (1.0 - e) * 1e12;
}

TEST(DopnpPhysics, EachIonFollowsGhkAtLowConcentration) {
  struct Case {
    double cation_in_M, anion_in_M, cation_out_M, anion_out_M, voltage_V;
  };
  // GHK assumes a constant field. At micromolar concentrations the ions' own charge hardly bends
  // the potential, and the wall is left uncharged, so the assumption holds closely.
  for (const Case c :
       {Case{1e-6, 1e-6, 1e-6, 1e-6, 0.06}, Case{1e-6, 0.3e-6, 0.2e-6, 0.9e-6, -0.08},
        Case{0.1e-6, 1e-6, 1e-6, 0.1e-6, 0.12}}) {
    PoreSetup setup{c.cation_in_M, c.anion_in_M, c.cation_out_M, c.anion_out_M};
    const PoreModel pore = make_pore(setup);
    const PoreCurrents flow = solved_currents(pore, c.voltage_V);
    // The permeability of a uniform pore is D/L, and the baths go in as mol/m³.
    const double cation_pA =
        ghk_current_pA(pore.cation_D_m2_s / pore.length_m, pore.area_m2, 1, c.cation_in_M * 1000.0,
                       c.cation_out_M * 1000.0, c.voltage_V, pore.temperature_K);
    const double anion_pA =
        ghk_current_pA(pore.anion_D_m2_s / pore.length_m, pore.area_m2, -1, c.anion_in_M * 1000.0,
                       c.anion_out_M * 1000.0, c.voltage_V, pore.temperature_K);
    // Fluxes count ions per second, so multiplying by the elementary charge and 1e12 gives pA. The
    // anion flux below is negated because anions moving outward carry inward current.
    EXPECT_TRUE(near_rel(flow.cation_flux * kElementaryCharge * 1e12, cation_pA, 5e-3));
    EXPECT_TRUE(near_rel(-flow.anion_flux * kElementaryCharge * 1e12, anion_pA, 5e-3));
  }
}

TEST(DopnpPhysics, CurrentConvergesWithTheGrid) {
  struct Case {
    double cation_in_M, cation_out_M;
    std::vector<ChargePoint> wall;
    double voltage_V;
  };
  // Each pair is a position as a fraction of the pore length and a charge. The steep flanks at 0.3
  // to 0.35 and 0.65 to 0.7 are harder on a coarse grid than a uniform wall.
  const std::vector<ChargePoint> charged_middle{{0.0, 0.0},    {0.3, 0.0}, {0.35, -10.0},
                                                {0.65, -10.0}, {0.7, 0.0}, {1.0, 0.0}};
  for (const Case& c :
       {Case{0.1, 0.1, uniform_wall(-4.0), 0.08}, Case{0.1, 0.1, uniform_wall(-10.0), -0.08},
        Case{0.15, 0.05, uniform_wall(10.0), 0.03}, Case{0.3, 0.1, charged_middle, 0.05}}) {
    double current_pA[2];
    for (int fine : {0, 1}) {
      // Each bath is given equal cation and anion concentrations, which keeps it neutral. Only the
      // interval count differs between the two runs, by a factor of four.
      PoreSetup setup{c.cation_in_M,  c.cation_in_M, c.cation_out_M,
                      c.cation_out_M, c.wall,        fine ? 1600 : 400};
      current_pA[fine] = solved_currents(make_pore(setup), c.voltage_V).current_pA;
    }
    EXPECT_TRUE(near_rel(current_pA[0], current_pA[1], 1e-3))
        << "wall " << c.wall.front().charge << " e at " << c.voltage_V << " V";
  }
}

TEST(DopnpPhysics, SinglePermeantIonReversesAtItsNernstPotential) {
  struct Case {
    bool is_cation_permeant;
    double wall_e;
  };
  // The third case adds a wall charge, which must leave the reversal unchanged: with one permeant
  // ion it depends on the bath ratio alone.
  for (const Case c : {Case{true, 0.0}, Case{false, 0.0}, Case{true, -4.0}}) {
    PoreSetup setup{0.01, 0.01, 0.1, 0.1, uniform_wall(c.wall_e)};
    // The other ion diffuses 10⁷ times more slowly: it carries no measurable current.
    (c.is_cation_permeant ? setup.anion_D_cm2_s : setup.cation_D_cm2_s) = 1e-12;
    const PoreModel pore = make_pore(setup);
    PnpSolver solver(pore);
    // The ramp must bracket the expected reversal. For a tenfold gradient at 296.15 K that is
    // about +58.8 mV for the cation and -58.8 mV for the anion, inside ±100 mV.
    const RampResult ramp = solve_ramp(solver, {-0.1, -0.05, 0.0, 0.05, 0.1});
    ASSERT_TRUE(ramp.failed_voltages_V.empty());
    const ReversalResult reversal = find_reversal(solver, ramp);
    ASSERT_TRUE(reversal.voltage_mV.has_value());
    // Nernst: E = (k_B·T/(z·e))·ln(c_out/c_in)
    const double nernst_mV =
        (c.is_cation_permeant ? 1.0 : -1.0) * pore.thermal_voltage_V() * std::log(10.0) * 1000.0;
    EXPECT_NEAR(*reversal.voltage_mV, nernst_mV, 1e-3) << "wall " << c.wall_e << " e";
  }
}

TEST(DopnpPhysics, ChargedWallExcludesTheCoIon) {
  for (const double wall_e : {-4.0, 4.0}) {
    const PoreModel pore = make_pore(PoreSetup{0.1, 0.1, 0.1, 0.1, uniform_wall(wall_e)});
    PnpSolver solver(pore);
    const auto state = solver.solve_cold(0.0);
    ASSERT_TRUE(state.has_value());
    const std::size_t middle = static_cast<std::size_t>(pore.intervals / 2);
    // The state stores natural logarithms of concentration, so they are exponentiated before being
    // compared with each other or with the fixed charge.
    const double cation = std::exp(state->log_cation[middle]);
    const double anion = std::exp(state->log_anion[middle]);
    const double counter = wall_e < 0.0 ? cation : anion;
    const double co = wall_e < 0.0 ? anion : cation;
    EXPECT_LT(co, 1e-2 * counter) << wall_e << " e";
    // Far from the mouths the counter-ions balance the wall (to a few per cent in a pore this
    // short: the potential still curves in the middle).
    EXPECT_TRUE(near_rel(cation - anion, -pore.fixed_charge[middle], 5e-2)) << wall_e << " e";
  }
}

TEST(DopnpPhysics, StronglyChargedPoreConvergesOverTheRampWithAntisymmetricCurrent) {
  // 15 e on a 4 Å by 25 Å wall is about 20 M of fixed charge.
  const PoreModel pore = make_pore(PoreSetup{0.1, 0.1, 0.1, 0.1, uniform_wall(-15.0)});
  std::vector<double> voltages;
  // Counting in integers makes 0 V exact and gives each voltage an exact negative partner, which
  // the mirror comparison relies on. The loop yields 21 voltages from -0.2 to 0.2 V.
  for (int k = -10; k <= 10; ++k) voltages.push_back(0.02 * k);
  PnpSolver solver(pore);
  const RampResult ramp = solve_ramp(solver, voltages);
  ASSERT_TRUE(ramp.failed_voltages_V.empty());
  ASSERT_EQ(ramp.points.size(), voltages.size());
  for (std::size_t k = 0; k < voltages.size(); ++k) {
    const auto& point = ramp.points[k];
    EXPECT_LT(point.currents.face_spread, 1e-6);
    // A pore symmetric end to end in symmetric salt: I(-V) = -I(V).
    const auto& mirror = ramp.points[voltages.size() - 1 - k];
    // Index 0 pairs with 20, and index 10 (0 V) with itself, where the check requires the current
    // to vanish. The absolute 1e-9 pA term gives that point a usable tolerance.
    EXPECT_NEAR(point.currents.current_pA, -mirror.currents.current_pA,
                1e-6 * std::abs(mirror.currents.current_pA) + 1e-9);
  }
}

}  // namespace
}  // namespace kv::pnp
