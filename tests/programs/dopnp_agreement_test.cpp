// The dopnp program and the PNP model library called in process give the same numbers.
// The program prints 7 significant digits (%e), too few for 1e-9, so each parameter set is
// compared twice: (1) in process, the program's own path (its run file and charge profile read
// back, turned into model inputs) against the library called with the inputs directly, within
// 1e-9 relative; (2) the result files of the real program against the library's numbers, within
// the half unit of the 7th digit that printing allows. Every input is written exactly in 7
// digits, so both paths solve the same pore. A value that is rounding noise around zero (the
// current at 0 mV in symmetric salt) is compared within 1e-9 of its column's largest value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "formats/pnp_input_files.h"
#include "pnp_run.h"
#include "test_support.h"

namespace kv::pnp {
namespace {

using kv::testing::read_file;
using kv::testing::ScratchDir;
using kv::testing::write_file;

constexpr double kInProcessTolerance = 1e-9;
constexpr double kPrintTolerance = 5e-7 * (1 + 1e-9);  // half a unit in the 7th digit of %e

// A smoothed step of -1 e in the middle of the pore on 101 points, as the example's step
// values give it; every charge is a multiple of 1/8 e, written exactly in the charge file.
std::vector<ChargePoint> middle_step() {
  std::vector<ChargePoint> wall;
  for (int k = 0; k <= 100; ++k) {
    const double rise = std::clamp((20 - std::abs(k - 50)) / 8.0, 0.0, 1.0);
    wall.push_back({k / 100.0, -rise});
  }
  return wall;
}

PnpInputs example_list(double cation_in, double anion_in, double cation_out, double anion_out) {
  PnpInputs in;
  in.grid_intervals = 400;
  in.pore_radius_A = 4.0;
  in.pore_length_A = 25.0;
  in.cation_diffusion_cm2_s = 1.957e-5;
  in.anion_diffusion_cm2_s = 2.032e-5;
  in.relative_permittivity = 80.0;
  in.temperature_K = 296.15;
  in.cation_internal_M = cation_in;
  in.anion_internal_M = anion_in;
  in.cation_external_M = cation_out;
  in.anion_external_M = anion_out;
  in.initial_voltage_V = -0.1;
  in.final_voltage_V = 0.1;
  in.voltage_step_V = 0.01;
  in.tolerance = 1e-10;
  in.max_iterations = 200;
  in.wall_charge = middle_step();
  return in;
}

struct Case {
  const char* name;
  PnpInputs inputs;
  bool is_single_voltage = false;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  all.push_back({"example list 1: 0.1 M salt both sides", example_list(0.1, 0.1, 0.1, 0.1)});
  all.push_back({"example list 2: bi-ionic gradient", example_list(0.01, 1e-7, 0.14, 0.002)});
  Case profile{"example list 2, profile at -100 mV", example_list(0.01, 1e-7, 0.14, 0.002), true};
  profile.inputs.final_voltage_V = profile.inputs.initial_voltage_V;
  profile.inputs.voltage_step_V = 1.0;
  all.push_back(profile);

  Case charged{"-4 e wall, 1 mV steps, solver defaults", example_list(0.1, 0.1, 0.1, 0.1)};
  charged.inputs.cation_diffusion_cm2_s = charged.inputs.anion_diffusion_cm2_s = 0.0;
  charged.inputs.voltage_step_V = 0.001;
  charged.inputs.wall_charge = {{0.0, -4.0}, {1.0, -4.0}};
  all.push_back(charged);

  Case uneven{"uneven wall and baths, falling ramp", example_list(0.15, 0.03, 0.02, 0.12)};
  uneven.inputs.grid_intervals = 250;
  uneven.inputs.pore_radius_A = 6.0;
  uneven.inputs.pore_length_A = 30.0;
  uneven.inputs.cation_diffusion_cm2_s = 1.33e-5;
  uneven.inputs.relative_permittivity = 60.0;
  uneven.inputs.temperature_K = 310.0;
  uneven.inputs.initial_voltage_V = 0.08;
  uneven.inputs.final_voltage_V = -0.06;
  uneven.inputs.wall_charge = {{0.0, -1.0}, {0.3, -3.0}, {0.6, 0.5}, {1.0, -0.5}};
  all.push_back(uneven);
  return all;
}

RunFile run_file_of(const PnpInputs& in) {
  RunFile run;
  run.grid_intervals = in.grid_intervals;
  run.pore_radius = in.pore_radius_A;
  run.pore_length = in.pore_length_A;
  run.cation_diffusion_cm2_s = in.cation_diffusion_cm2_s;
  run.anion_diffusion_cm2_s = in.anion_diffusion_cm2_s;
  run.relative_permittivity = in.relative_permittivity;
  run.temperature_K = in.temperature_K;
  run.ion1_internal_conc = in.cation_internal_M;
  run.ion2_internal_conc = in.anion_internal_M;
  run.ion1_external_conc = in.cation_external_M;
  run.ion2_external_conc = in.anion_external_M;
  run.initial_voltage = in.initial_voltage_V;
  run.final_voltage = in.final_voltage_V;
  run.voltage_step = in.voltage_step_V;
  run.newton_tolerance = in.tolerance;
  run.max_newton_iterations = in.max_iterations;
  run.num_charge_points = static_cast<long>(in.wall_charge.size());
  run.charge_file = "charge";
  run.iv_file = "ivfile.1";
  run.px_file = "pxfile.1";
  run.cx_file = "cxfile.1";
  return run;
}

// The rows of a library result, in the columns of the three result files.
std::vector<std::vector<double>> iv_rows(const PnpResult& r) {
  std::vector<std::vector<double>> rows;
  for (const auto& p : r.iv) {
    rows.push_back(
        {p.voltage_mV, p.current_pA, p.conductance_pS, p.cation_flux_per_s, p.anion_flux_per_s});
  }
  return rows;
}
std::vector<std::vector<double>> potential_rows(const PnpResult& r) {
  std::vector<std::vector<double>> rows;
  for (const auto& p : r.profile) rows.push_back({p.position_A, p.potential_mV});
  return rows;
}
std::vector<std::vector<double>> concentration_rows(const PnpResult& r) {
  std::vector<std::vector<double>> rows;
  for (const auto& p : r.profile) rows.push_back({p.position_A, p.cation_M, p.anion_M});
  return rows;
}

std::vector<std::vector<double>> file_rows(const std::string& name) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(read_file(name));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    rows.emplace_back();
    for (double value; fields >> value;) rows.back().push_back(value);
  }
  return rows;
}

// Every number within `tolerance` of the expected one, relative to itself, or within
// `column_floor` times the largest magnitude of its column where that is looser.
void expect_rows_near(const std::vector<std::vector<double>>& actual,
                      const std::vector<std::vector<double>>& expected, double tolerance,
                      double column_floor, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  ASSERT_FALSE(expected.empty()) << what;
  for (std::size_t row = 0; row < expected.size(); ++row) {
    ASSERT_EQ(actual[row].size(), expected[row].size()) << what << " row " << row;
    for (std::size_t column = 0; column < expected[row].size(); ++column) {
      double largest = 0.0;
      for (const auto& r : expected) largest = std::max(largest, std::abs(r[column]));
      const double a = actual[row][column], e = expected[row][column];
      const double bound = std::max(tolerance * std::abs(e), column_floor * largest);
      EXPECT_LE(std::abs(a - e), bound)
          << what << " row " << row << " column " << column + 1 << ": " << a << " against " << e;
    }
  }
}

TEST(DopnpAgreement, ProgramAndInProcessLibraryGiveTheSameNumbers) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const RunFile run = run_file_of(c.inputs);
    write_file("run.1", run_file_text(run, c.is_single_voltage));
    write_file("charge", charge_file_text(c.inputs.wall_charge));

    const PnpResult library = solve_pnp(c.inputs);
    ASSERT_FALSE(library.iv.empty());
    EXPECT_TRUE(library.failed_voltages_V.empty());

    // (1) In process: the program's own reading of its inputs, then the library.
    std::vector<std::string> notes;
    const PnpResult program_path =
        solve_pnp(pnp_inputs(read_run_file("run.1"), read_charge_file("charge", notes)));
    expect_rows_near(iv_rows(program_path), iv_rows(library), kInProcessTolerance,
                     kInProcessTolerance, "current-voltage");
    expect_rows_near(potential_rows(program_path), potential_rows(library), kInProcessTolerance,
                     kInProcessTolerance, "potential profile");
    expect_rows_near(concentration_rows(program_path), concentration_rows(library),
                     kInProcessTolerance, kInProcessTolerance, "concentration profile");
    ASSERT_EQ(program_path.reversal_mV.has_value(), library.reversal_mV.has_value());
    if (library.reversal_mV) {
      // The reversal voltage sits near 0 mV in symmetric salt: absolute, in mV.
      EXPECT_NEAR(*program_path.reversal_mV, *library.reversal_mV, kInProcessTolerance);
    }

    // (2) The real program, at the precision it prints.
    const int status = std::system(("'" + std::string(KV_BIN_DIR) + "/dopnp' run.1").c_str());
    ASSERT_EQ(status, 0);
    expect_rows_near(file_rows("ivfile.1"), iv_rows(library), kPrintTolerance, kInProcessTolerance,
                     "ivfile.1");
    expect_rows_near(file_rows("pxfile.1"), potential_rows(library), kPrintTolerance,
                     kInProcessTolerance, "pxfile.1");
    expect_rows_near(file_rows("cxfile.1"), concentration_rows(library), kPrintTolerance,
                     kInProcessTolerance, "cxfile.1");
  }
}

}  // namespace
}  // namespace kv::pnp
