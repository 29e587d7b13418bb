// The s3noftv2 program and the barrier model library called in process give the same numbers.
// The program prints 7 significant digits (% e), too few for 1e-12, so each parameter set is
// compared twice: (1) in process, the program's own path (its three input files read back)
// against the library called with the inputs directly, within 1e-12 relative; (2) othe1.dat of
// the real program against the library's numbers, within the half unit of the 7th digit that
// printing allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "barrier_model/barrier_model.h"
#include "s3noftv2/barrier_files.h"
#include "s3noftv2_inputs.h"
#include "test_support.h"

namespace kv::barrier {
namespace {

using kv::barrier::testing::SystemInputs;
using kv::barrier::testing::write_system_inputs;
using kv::testing::read_file;
using kv::testing::ScratchDir;

constexpr double kInProcessTolerance = 1e-12;
constexpr double kPrintTolerance = 5e-7 * (1 + 1e-9);  // half a unit in the 7th digit of % e

struct Case {
  const char* name;
  SystemInputs inputs;
};

// The example parameter file's barrier profiles (Na+ and Ca2+) with the baths of its lists.
SystemInputs example_profiles(double ion1_out, double ion2_out, double ion1_in, double ion2_in) {
  SystemInputs in;
  in.ga[0] = 8.0, in.ga[1] = -4.0, in.ga[2] = 8.0;
  in.gb[0] = 9.0, in.gb[1] = -8.0, in.gb[2] = 9.0;
  in.dd[0] = 0.2, in.dd[1] = 0.5, in.dd[2] = 0.8;
  in.valence[0] = 1.0, in.valence[1] = 2.0, in.valence[2] = -1.0;
  in.step_V = 0.01;
  in.ion1_external_M = ion1_out, in.ion2_external_M = ion2_out;
  in.ion1_internal_M = ion1_in, in.ion2_internal_M = ion2_in;
  return in;
}

std::vector<Case> cases() {
  std::vector<Case> all;
  all.push_back({"example list 1", example_profiles(0.1, 0.1, 0.1, 0.1)});
  all.push_back({"example list 2", example_profiles(0.14, 0.002, 0.01, 1e-7)});
  all.push_back({"ion 2 shut out by 500 kT barriers", SystemInputs{}});
  SystemInputs wide = example_profiles(0.002, 0.05, 0.12, 0.0);
  wide.dd[0] = 0.1, wide.dd[1] = 0.35, wide.dd[2] = 0.95;
  wide.initial_V = -0.2, wide.final_V = 0.2, wide.step_V = 0.005;
  all.push_back({"skewed positions, empty inner bath, wide ramp", wide});
  return all;
}

// The inputs as the files carry them: energies and positions to 6 decimals (%lf), voltages and
// concentrations in mV and mM to 6 decimals.
BarrierInput direct_inputs(const SystemInputs& in, int lines) {
  const auto six = [](double v) { return std::round(v * 1e6) / 1e6; };
  BarrierInput input;
  input.model.ion1 = {six(in.ga[0]), six(in.ga[1]), six(in.ga[2]), in.valence[0]};
  input.model.ion2 = {six(in.gb[0]), six(in.gb[1]), six(in.gb[2]), in.valence[1]};
  input.model.positions = {six(in.dd[0]), six(in.dd[1]), six(in.dd[2])};
  double v = std::min(in.initial_V, in.final_V);
  for (int i = 0; i < std::min(lines, 499); ++i, v += std::abs(in.step_V)) {
    input.points.push_back(
        {six(v * 1000), Solutions{six(in.ion1_external_M * 1000), six(in.ion2_external_M * 1000),
                                  six(in.ion1_internal_M * 1000), six(in.ion2_internal_M * 1000)}});
  }
  return input;
}

std::vector<std::vector<double>> rows_of(const std::vector<CurvePoint>& points) {
  std::vector<std::vector<double>> rows;
  for (const CurvePoint& p : points) {
    rows.push_back({p.voltage_mV, p.state.occupancy, p.state.net_current_pA,
                    p.state.ion1_current_pA, p.state.ion2_current_pA});
  }
  return rows;
}

std::vector<std::vector<double>> result_file_rows() {
  std::istringstream file(read_file("othe1.dat"));
  std::string text;
  for (int header = 0; header < 2; ++header) std::getline(file, text);
  std::vector<std::vector<double>> rows;
  while (std::getline(file, text)) {
    std::istringstream fields(text);
    rows.emplace_back();
    for (double value; fields >> value;) rows.back().push_back(value);
  }
  return rows;
}

// Every number within `tolerance` relative to itself, or to the largest magnitude of its column
// times `column_floor` where that is looser (a net current crossing zero).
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

TEST(BarrierAgreement, ProgramAndInProcessLibraryGiveTheSameNumbers) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const int lines = write_system_inputs(dir.path(), c.inputs);
    const BarrierCurve library = solve_barrier_curve(direct_inputs(c.inputs, lines));
    ASSERT_FALSE(library.nonfinite_point);

    // (1) In process: the program's own reading of its three files, then the library.
    const InputReading reading = read_barrier_input(dir.path());
    ASSERT_TRUE(reading.input) << reading.fault.message();
    const Curve program_path = compute_curve(*reading.input);
    ASSERT_FALSE(program_path.fault);
    expect_rows_near(rows_of(program_path.points), rows_of(library.points), kInProcessTolerance,
                     kInProcessTolerance, "in process");

    // (2) The real program, at the precision it prints.
    const int status = std::system(("'" + std::string(KV_BIN_DIR) + "/s3noftv2'").c_str());
    ASSERT_EQ(status, 0);
    expect_rows_near(result_file_rows(), rows_of(library.points), kPrintTolerance,
                     kInProcessTolerance, "othe1.dat");
  }
}

}  // namespace
}  // namespace kv::barrier
