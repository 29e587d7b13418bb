// The multi-species PNP pore against laws (Ohm's law of an uncharged pore, the Nernst potential
// of the one permeant ion, one current through every face), against the two-ion solver, and
// against an independent collocation solution of the continuous equations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pnp_model/mixture_ramp.h"
#include "test_paths.h"
#include "test_support.h"

namespace kv::pnp {
namespace {

using kv::testing::near_rel;

constexpr double kRT_over_F_per_K = kBoltzmann / kElementaryCharge;  // V/K

PoreSpecies ion(const char* name, int valence, double d_cm2_s, double internal_M,
                double external_M) {
  return {NameText(name), valence, d_cm2_s, internal_M, external_M};
}

// A pore of 5 Å radius and 25 Å length with a uniform wall charge, its ramp in volts.
PnpInputs pore(double wall_charge_e, double from_V, double to_V, double step_V,
               long intervals = 400) {
  PnpInputs in;
  in.grid_intervals = intervals;
  in.pore_radius_A = 5.0;
  in.pore_length_A = 25.0;
  in.relative_permittivity = 80.0;
  in.temperature_K = 296.15;
  in.initial_voltage_V = from_V;
  in.final_voltage_V = to_V;
  in.voltage_step_V = step_V;
  in.wall_charge = {{0.0, wall_charge_e}, {1.0, wall_charge_e}};
  return in;
}

// Na+, Cl- and Ca2+ with electroneutral baths, as in the collocation reference.
std::vector<PoreSpecies> na_cl_ca() {
  return {ion("Na+", 1, 1.334e-5, 0.15, 0.10), ion("Cl-", -1, 2.032e-5, 0.152, 0.12),
          ion("Ca2+", 2, 0.792e-5, 0.001, 0.01)};
}

// The two-ion inputs' own cation and anion as a species list.
std::vector<PoreSpecies> file_ions(const PnpInputs& in) {
  return list_species(in, PoreSpeciesExtension{});
}

std::string scientific(double value) {
  std::ostringstream text;
  text << std::scientific << value;
  return text.str();
}

// Largest relative difference of two numbers over a floor.
double relative(double a, double b, double floor = 1e-30) {
  return std::abs(a - b) / std::max({std::abs(a), std::abs(b), floor});
}

TEST(SpeciesPnp, TheFileIonsComputeWhatTheTwoIonSolverComputes) {
  PnpInputs in = pore(-2.0, -0.1, 0.1, 0.01);
  in.cation_internal_M = 0.15, in.cation_external_M = 0.03;
  in.anion_internal_M = 0.15, in.anion_external_M = 0.03;
  const PnpResult two = solve_pnp(in);
  const SpeciesPnpResult many = solve_species_pnp(in, file_ions(in));
  ASSERT_EQ(many.iv.size(), two.iv.size());
  ASSERT_TRUE(two.reversal_mV && many.reversal_mV);
  double worst = relative(*many.reversal_mV, *two.reversal_mV);
  for (std::size_t k = 0; k < two.iv.size(); ++k) {
    worst = std::max({worst, relative(many.iv[k].current_pA, two.iv[k].current_pA),
                      relative(many.iv[k].conductance_pS, two.iv[k].conductance_pS),
                      relative(many.iv[k].flux_per_s[0], two.iv[k].cation_flux_per_s),
                      relative(many.iv[k].flux_per_s[1], two.iv[k].anion_flux_per_s)});
  }
  ASSERT_EQ(many.profile.size(), two.profile.size());
  for (std::size_t i = 0; i < two.profile.size(); ++i) {
    worst = std::max({worst, relative(many.profile[i].potential_mV, two.profile[i].potential_mV),
                      relative(many.profile[i].conc_M[0], two.profile[i].cation_M),
                      relative(many.profile[i].conc_M[1], two.profile[i].anion_M)});
  }
  RecordProperty("largest_relative_difference", scientific(worst));
  EXPECT_LE(worst, 1e-12);
}

TEST(SpeciesPnp, UnchargedPoreInSymmetricSaltsIsOhmic) {
  // NaCl + CaCl2, and six species: NaCl, CaCl2, MgSO4 and LaCl3 (every block size up to 7).
  const std::vector<std::vector<PoreSpecies>> baths = {
      {ion("Na+", 1, 1.334e-5, 0.1, 0.1), ion("Cl-", -1, 2.032e-5, 0.12, 0.12),
       ion("Ca2+", 2, 0.792e-5, 0.01, 0.01)},
      {ion("Na+", 1, 1.334e-5, 0.1, 0.1), ion("Cl-", -1, 2.032e-5, 0.126, 0.126),
       ion("Ca2+", 2, 0.792e-5, 0.01, 0.01), ion("Mg2+", 2, 0.706e-5, 0.005, 0.005),
       ion("SO4--", -2, 1.065e-5, 0.005, 0.005), ion("La3+", 3, 0.619e-5, 0.002, 0.002)}};
  for (const auto& species : baths) {
    const SpeciesPnpResult r = solve_species_pnp(pore(0.0, -0.1, 0.1, 0.05), species);
    // G = F²·A/(R·T·L) · Σ z²·D·c
    const double area_m2 = kPi * 5e-10 * 5e-10;
    double sum = 0.0;
    for (const PoreSpecies& s : species)
      sum += s.valence * s.valence * s.diffusion_cm2_s * 1e-4 * s.internal_M * 1000.0;
    const double g_S = kFaraday * area_m2 / (kRT_over_F_per_K * 296.15 * 25e-10) * sum;
    ASSERT_EQ(r.iv.size(), 5u) << species.size();
    for (const SpeciesIvPoint& p : r.iv) {
      // Constant concentrations and a linear potential solve the discrete equations exactly.
      EXPECT_TRUE(near_rel(p.current_pA, g_S * p.voltage_mV * 1e9, 1e-9, 1e-12)) << p.voltage_mV;
      if (p.voltage_mV != 0.0) {
        EXPECT_TRUE(near_rel(p.conductance_pS, g_S * 1e12, 1e-9));
      }
    }
    ASSERT_TRUE(r.reversal_mV);
    EXPECT_NEAR(*r.reversal_mV, 0.0, 1e-6);
  }
}

TEST(SpeciesPnp, OnePermeantIonReversesAtItsNernstPotential) {
  struct Case {
    int valence;
    double internal_M, external_M;
  };
  for (const Case c : {Case{2, 0.001, 0.01}, Case{2, 0.02, 0.0005}, Case{3, 0.002, 0.0005},
                       Case{-2, 0.004, 0.001}}) {
    const double d = 0.792e-5;  // cm²/s; the other ions' a millionth of it
    const double charge_in = c.valence * c.internal_M, charge_out = c.valence * c.external_M;
    const std::vector<PoreSpecies> species = {
        ion("X", c.valence, d, c.internal_M, c.external_M),
        ion("Na+", 1, 1e-6 * d, 0.1 + std::max(0.0, -charge_in), 0.1 + std::max(0.0, -charge_out)),
        ion("Cl-", -1, 1e-6 * d, 0.1 + std::max(0.0, charge_in), 0.1 + std::max(0.0, charge_out))};
    const SpeciesPnpResult r = solve_species_pnp(pore(0.0, -0.1, 0.1, 0.05), species);
    ASSERT_TRUE(r.reversal_mV) << c.valence;
    // E = RT/(zF)·ln(c_out/c_in). The other ions shift it by about
    // V_T·(D_other·c_other)/(z²·D·c) ≈ 25 mV · 1e-6 · 0.14/(4 · 0.0005) ≈ 0.002 mV at most here.
    const double nernst_mV =
        1000.0 * kRT_over_F_per_K * 296.15 / c.valence * std::log(c.external_M / c.internal_M);
    EXPECT_NEAR(*r.reversal_mV, nernst_mV, 5e-3) << c.valence << " " << c.internal_M;
  }
}

TEST(SpeciesPnp, AnAbsentThirdSpeciesLeavesTheTwoIonCurve) {
  PnpInputs in = pore(-1.0, -0.1, 0.1, 0.02);
  in.cation_internal_M = 0.1, in.cation_external_M = 0.02;
  in.anion_internal_M = 0.1, in.anion_external_M = 0.02;
  std::vector<PoreSpecies> species = file_ions(in);
  species.push_back(ion("Ca2+", 2, 0.792e-5, 0.0, 0.0));
  const PnpResult two = solve_pnp(in);
  const SpeciesPnpResult three = solve_species_pnp(in, species);
  ASSERT_EQ(three.iv.size(), two.iv.size());
  for (std::size_t k = 0; k < two.iv.size(); ++k) {
    EXPECT_TRUE(near_rel(three.iv[k].current_pA, two.iv[k].current_pA, 1e-9));
    EXPECT_TRUE(near_rel(three.iv[k].flux_per_s[0], two.iv[k].cation_flux_per_s, 1e-9));
    EXPECT_TRUE(near_rel(three.iv[k].flux_per_s[1], two.iv[k].anion_flux_per_s, 1e-9));
  }
  ASSERT_TRUE(two.reversal_mV && three.reversal_mV);
  EXPECT_TRUE(near_rel(*three.reversal_mV, *two.reversal_mV, 1e-9));
}

TEST(SpeciesPnp, TheOrderOfTheSpeciesChangesNoResult) {
  const PnpInputs in = pore(-1.5, -0.08, 0.08, 0.04);
  std::vector<PoreSpecies> first = na_cl_ca();
  first.push_back(ion("Mg2+", 2, 0.706e-5, 0.002, 0.001));
  first[1].internal_M += 0.004, first[1].external_M += 0.002;  // Cl- balances Mg2+
  const SpeciesPnpResult reference = solve_species_pnp(in, first);
  ASSERT_TRUE(reference.reversal_mV);
  std::vector<PoreSpecies> order = first;
  std::sort(order.begin(), order.end(),
            [](const PoreSpecies& a, const PoreSpecies& b) { return a.name.view() < b.name.view(); });
  int permutations = 0;
  while (std::next_permutation(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a.name.view() < b.name.view();
  })) {
    if (++permutations % 5 != 0) continue;  // a spread of the 24 orders
    const SpeciesPnpResult r = solve_species_pnp(in, order);
    ASSERT_EQ(r.iv.size(), reference.iv.size());
    ASSERT_TRUE(r.reversal_mV);
    EXPECT_TRUE(near_rel(*r.reversal_mV, *reference.reversal_mV, 1e-9));
    for (std::size_t s = 0; s < order.size(); ++s) {
      const auto at = std::find(reference.names.begin(), reference.names.end(), r.names[s]) -
                      reference.names.begin();
      for (std::size_t k = 0; k < r.iv.size(); ++k) {
        EXPECT_TRUE(near_rel(r.iv[k].current_pA, reference.iv[k].current_pA, 1e-9));
        EXPECT_TRUE(near_rel(r.iv[k].flux_per_s[s], reference.iv[k].flux_per_s[at], 1e-9))
            << r.names[s];
      }
      for (std::size_t i = 0; i < r.profile.size(); i += 37) {
        EXPECT_TRUE(near_rel(r.profile[i].conc_M[s], reference.profile[i].conc_M[at], 1e-9));
      }
    }
  }
}

// B(x) = x/(e^x - 1), with its limit 1 at 0.
double bernoulli_of(double x) { return std::abs(x) < 1e-12 ? 1.0 : x / std::expm1(x); }

TEST(SpeciesPnp, TheCurrentIsTheSameThroughEveryFace) {
  // 200 intervals: the profile holds every node.
  const PnpInputs in = pore(-3.0, -0.06, -0.06, 0.0, 200);
  std::vector<PoreSpecies> species = na_cl_ca();
  species.push_back(ion("La3+", 3, 0.619e-5, 0.0005, 0.001));
  species[1].internal_M += 0.0015, species[1].external_M += 0.003;
  const SpeciesPnpResult r = solve_species_pnp(in, species);
  ASSERT_EQ(r.profile.size(), 201u);
  ASSERT_EQ(r.iv.size(), 1u);
  const double vt_mV = 1000.0 * kRT_over_F_per_K * 296.15;
  const double h_m = 25e-10 / 200;
  const double to_pA = -kFaraday * kPi * 25e-20 * 1000.0 / h_m * 1e12;  // per D·Δc in M
  for (std::size_t k = 0; k + 1 < r.profile.size(); ++k) {
    const auto& left = r.profile[k];
    const auto& right = r.profile[k + 1];
    const double d = (right.potential_mV - left.potential_mV) / vt_mV;
    double face_pA = 0.0;
    for (std::size_t s = 0; s < species.size(); ++s) {
      const int z = species[s].valence;
      const double j = bernoulli_of(z * d) * left.conc_M[s] - bernoulli_of(-z * d) * right.conc_M[s];
      face_pA += z * species[s].diffusion_cm2_s * 1e-4 * j * to_pA;
    }
    EXPECT_TRUE(near_rel(face_pA, r.iv[0].current_pA, 1e-6)) << "face " << k;
  }
}

// The collocation reference: voltage (mV), current (pA) and the fluxes (ions/s) of Na+, Cl- and
// Ca2+, made by tests/pnp_model/mixture_reference.py for the pore of this test.
std::vector<std::vector<double>> reference_rows() {
  std::ifstream file(kv::testing::source_root() + "/tests/data/pnp_mixture/charged_ca_na_cl.txt");
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream numbers(line);
    std::vector<double> row;
    for (double v; numbers >> v;) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

TEST(SpeciesPnp, ChargedCaNaClPoreAgreesWithTheCollocationReference) {
  const auto rows = reference_rows();
  ASSERT_EQ(rows.size(), 11u);
  // The finite volumes converge with the square of the spacing: at the default 400 intervals
  // they lie about 1e-5 from the continuous solution (7e-7 at 1600).
  const SpeciesPnpResult r = solve_species_pnp(pore(-1.0, -0.1, 0.1, 0.02, 400), na_cl_ca());
  ASSERT_EQ(r.iv.size(), rows.size());
  double worst = 0.0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const auto& want = rows[k];
    worst = std::max(worst, relative(r.iv[k].current_pA, want[1]));
    EXPECT_NEAR(r.iv[k].voltage_mV, want[0], 1e-9);
    EXPECT_TRUE(near_rel(r.iv[k].current_pA, want[1], 1e-4)) << want[0] << " mV";
    for (std::size_t s = 0; s < 3; ++s) {
      EXPECT_TRUE(near_rel(r.iv[k].flux_per_s[s], want[2 + s], 1e-4))
          << want[0] << " mV, " << r.names[s];
    }
  }
  RecordProperty("largest_relative_difference", scientific(worst));
}

}  // namespace
}  // namespace kv::pnp
