// The solver's curves against stored ones: currents, fluxes, chord conductances, reversal
// voltages and current sensitivities of two pores, written to 17 digits by an earlier, plainer
// version of the solver (scalar exponentials, the Bernoulli terms recomputed and every state
// checked after each accepted step). Faster arithmetic must leave them unchanged within 1e-10
// relative; values that pass through zero (the current at 0 mV between equal baths, the
// sensitivities) within 1e-10 of a tenth of the largest value of their kind. The reversal
// voltage is found to a bracket of 1e-10 V and is compared to that; a chord conductance
// I/(V - Vrev) carries that uncertainty of Vrev as well.
//
// tests/data/pnp/reference_curves.txt is rewritten by running this test with
// KV_WRITE_PNP_REFERENCE=1; do so only after a change meant to move the numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pnp_model/pnp_ramp.h"
#include "test_paths.h"

namespace kv::pnp {
namespace {

constexpr double kRelative = 1e-10;
constexpr double kNearZero = 0.1;          // of the largest value of a kind
constexpr double kReversalBracket_mV = 1e-7;  // the reversal search's final bracket

// The benchmark ramp: a 4 Å by 25 Å pore with -4 e of wall charge in 0.1 M KCl,
// -100 .. +100 mV by 1 mV on 400 intervals.
PnpInputs benchmark_pore() {
  PnpInputs in;
  in.grid_intervals = 400;
  in.pore_radius_A = 4.0;
  in.pore_length_A = 25.0;
  in.relative_permittivity = 80.0;
  in.temperature_K = 296.15;
  in.cation_internal_M = in.anion_internal_M = 0.1;
  in.cation_external_M = in.anion_external_M = 0.1;
  in.initial_voltage_V = -0.1;
  in.final_voltage_V = 0.1;
  in.voltage_step_V = 0.001;
  in.tolerance = 1e-10;
  in.max_iterations = 200;
  in.wall_charge = {{0.0, -4.0}, {1.0, -4.0}};
  return in;
}

// A strongly charged, narrow pore between unequal baths: -30 e packed into the middle third,
// 0.15 M outside and 0.02 M inside, -150 .. +150 mV by 10 mV. The anion is all but excluded
// and a cold start needs the charge brought in by stages.
PnpInputs strongly_charged_pore() {
  PnpInputs in = benchmark_pore();
  in.pore_radius_A = 3.0;
  in.cation_external_M = in.anion_external_M = 0.15;
  in.cation_internal_M = in.anion_internal_M = 0.02;
  in.initial_voltage_V = -0.15;
  in.final_voltage_V = 0.15;
  in.voltage_step_V = 0.01;
  in.wall_charge = {{0.0, -2.0}, {0.3, -2.0}, {0.35, -30.0}, {0.65, -30.0}, {0.7, -2.0},
                    {1.0, -2.0}};
  return in;
}

// Every compared number of one pore, by name: "iv <mV> current|cation|anion|conductance",
// "reversal", and "sensitivity <mV>" (d current / d uniform fixed charge, solved cold).
std::map<std::string, double> curves_of(const PnpInputs& inputs) {
  std::map<std::string, double> values;
  const PnpResult result = solve_pnp(inputs);
  for (const PnpIvPoint& p : result.iv) {
    const std::string at = "iv " + std::to_string(std::lround(p.voltage_mV)) + " ";
    values[at + "current"] = p.current_pA;
    values[at + "cation"] = p.cation_flux_per_s;
    values[at + "anion"] = p.anion_flux_per_s;
    values[at + "conductance"] = p.conductance_pS;
  }
  if (result.reversal_mV) values["reversal"] = *result.reversal_mV;
  const PoreModel pore = make_pore_model(inputs);
  PnpSolver solver(pore);
  const std::vector<double> unit(pore.fixed_charge.size(), 1.0);
  for (const double voltage_V : {-0.1, -0.03, 0.0, 0.05, 0.12}) {
    const auto state = solver.solve_cold(voltage_V);
    if (!state) continue;
    values["sensitivity " + std::to_string(std::lround(voltage_V * 1000))] =
        solver.current_sensitivity(*state, unit);
  }
  return values;
}

const std::string& reference_path() {
  static const std::string path =
      kv::testing::source_root() + "/tests/data/pnp/reference_curves.txt";
  return path;
}

std::map<std::string, std::map<std::string, double>> read_reference() {
  std::map<std::string, std::map<std::string, double>> cases;
  std::ifstream in(reference_path());
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto bar = line.find('|');
    std::istringstream numbers(line.substr(bar + 1));
    const std::string name = line.substr(0, bar);
    const auto split = name.find(':');
    double value = 0.0;
    numbers >> value;
    cases[name.substr(0, split)][name.substr(split + 1)] = value;
  }
  return cases;
}

void write_reference(const std::map<std::string, std::map<std::string, double>>& cases) {
  std::ofstream out(reference_path());
  out << "# case:quantity|value (pA, ions/s, pS, mV, pA per mol/m3)\n";
  char text[40];
  for (const auto& [name, values] : cases) {
    for (const auto& [quantity, value] : values) {
      std::snprintf(text, sizeof text, "%.17g", value);
      out << name << ':' << quantity << '|' << text << '\n';
    }
  }
}

// The largest magnitude among the quantities of one kind ("current", "sensitivity"...): the
// scale of values that pass through zero.
double scale_of(const std::map<std::string, double>& values, const std::string& quantity) {
  const std::string kind = quantity.substr(quantity.rfind(' ') + 1);
  const bool is_sensitivity = quantity.rfind("sensitivity", 0) == 0;
  double largest = 0.0;
  for (const auto& [name, value] : values) {
    const bool same = is_sensitivity ? name.rfind("sensitivity", 0) == 0
                                     : name.size() >= kind.size() &&
                                           name.compare(name.size() - kind.size(), kind.size(),
                                                        kind) == 0;
    if (same) largest = std::max(largest, std::abs(value));
  }
  return largest;
}

TEST(PnpReference, CurvesMatchTheStoredOnesOfTheBenchmarkAndAStronglyChargedPore) {
  const std::map<std::string, std::map<std::string, double>> computed = {
      {"benchmark", curves_of(benchmark_pore())}, {"charged", curves_of(strongly_charged_pore())}};
  if (std::getenv("KV_WRITE_PNP_REFERENCE")) {
    write_reference(computed);
    GTEST_SKIP() << "reference written to " << reference_path();
  }
  const auto reference = read_reference();
  ASSERT_EQ(reference.size(), 2u) << reference_path();
  for (const auto& [name, stored] : reference) {
    const auto& values = computed.at(name);
    ASSERT_EQ(values.size(), stored.size()) << name;
    // 201 and 31 voltages of four numbers, a reversal voltage and five sensitivities.
    EXPECT_GT(stored.size(), name == "benchmark" ? 800u : 120u) << name;
    for (const auto& [quantity, expected] : stored) {
      ASSERT_TRUE(values.count(quantity)) << name << ' ' << quantity;
      const double actual = values.at(quantity);
      double tolerance =
          kRelative * std::max(std::abs(expected), kNearZero * scale_of(stored, quantity));
      if (quantity == "reversal") tolerance = kReversalBracket_mV;
      if (quantity.ends_with("conductance") && stored.count("reversal")) {
        const double voltage_mV = std::stod(quantity.substr(3));
        const double offset_mV = std::abs(voltage_mV - stored.at("reversal"));
        if (offset_mV > 1e-6) tolerance += std::abs(expected) * kReversalBracket_mV / offset_mV;
      }
      EXPECT_LE(std::abs(actual - expected), tolerance)
          << name << ' ' << quantity << ": " << actual << " against " << expected;
    }
  }
}

}  // namespace
}  // namespace kv::pnp
