// Expected-output tests of the s3noftv2 executable: it runs in a scratch directory on input
// files written as the system writes them, and othe1.dat is compared with reference values
// from a 50-digit solution of the scheme (s3noftv2_reference.py).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "s3noftv2_inputs.h"
#include "test_support.h"

namespace kv::barrier {
namespace {

using kv::barrier::testing::replace_line;
using kv::barrier::testing::SystemInputs;
using kv::barrier::testing::write_system_inputs;
using kv::testing::near_rel;
using kv::testing::read_file;
using kv::testing::ScratchDir;

struct SolverRun {
  int exit_status = -1;
  std::string diagnostics;  // standard error
};

// Runs the solver as the system does: no arguments, in the current working directory.
SolverRun run_solver() {
  const std::string command = std::string("'") + KV_BIN_DIR + "/s3noftv2' 2> stderr.txt";
  const int status = std::system(command.c_str());
  SolverRun run;
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.diagnostics = read_file("stderr.txt");
  return run;
}

struct ResultLine {
  std::string text;
  std::vector<double> numbers;
};

// The data lines of othe1.dat after its two header lines.
std::vector<ResultLine> result_lines() {
  std::istringstream file(read_file("othe1.dat"));
  std::string text;
  std::vector<ResultLine> lines;
  for (int header = 0; header < 2; ++header) std::getline(file, text);
  while (std::getline(file, text)) {
    ResultLine line{text, {}};
    std::istringstream fields(text);
    double value = 0.0;
    while (fields >> value) line.numbers.push_back(value);
    lines.push_back(line);
  }
  return lines;
}

struct Expected {
  double v_mV, occupancy, net_pA, ion1_pA, ion2_pA;
};

// %e keeps seven significant digits: half a unit of the last one is 5e-7 relative.
constexpr double kPrintedDigits = 6e-7;

void expect_curve(const std::vector<Expected>& expected) {
  const std::vector<ResultLine> lines = result_lines();
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Expected& e = expected[i];
    const std::vector<double>& got = lines[i].numbers;
    EXPECT_LT(lines[i].text.size() + 1, 79u) << lines[i].text;
    ASSERT_EQ(got.size(), 5u) << lines[i].text;
    EXPECT_EQ(got[0], e.v_mV);
    EXPECT_TRUE(near_rel(got[1], e.occupancy, kPrintedDigits)) << e.v_mV << " mV";
    // Currents near 0 are compared to 1e-12 pA.
    EXPECT_TRUE(near_rel(got[2], e.net_pA, kPrintedDigits, 1e-12 / kPrintedDigits)) << e.v_mV;
    EXPECT_TRUE(near_rel(got[3], e.ion1_pA, kPrintedDigits, 1e-12 / kPrintedDigits)) << e.v_mV;
    EXPECT_TRUE(near_rel(got[4], e.ion2_pA, kPrintedDigits, 1e-12 / kPrintedDigits)) << e.v_mV;
  }
}

TEST(S3noftv2Program, TwoPermeantIons) {
  ScratchDir dir;
  SystemInputs in;
  in.ga[0] = 6, in.ga[1] = -3, in.ga[2] = 8;
  in.gb[0] = 7, in.gb[1] = -5, in.gb[2] = 9;
  in.dd[0] = 0.25, in.dd[1] = 0.45, in.dd[2] = 0.7;
  in.ion1_external_M = 0.1, in.ion2_external_M = 0.01;
  in.ion1_internal_M = 0.15, in.ion2_internal_M = 0.0001;
  write_system_inputs(dir.path(), in);
  const SolverRun run = run_solver();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.diagnostics, "");
  expect_curve({
      {-100, 0.940154347009, -23.005251626, -16.7167871553, -6.28846447071},
      {-50, 0.897397364006, -10.1435781293, -7.97052661508, -2.17305151421},
      {0, 0.774635410319, 2.81219556497, 3.2917366052, -0.47954104023},
      {50, 0.60141825345, 30.5909637642, 30.6213658756, -0.0304021114052},
      {100, 0.493443209693, 78.862647278, 78.7385122859, 0.124134992122},
  });
  EXPECT_FALSE(std::filesystem::exists("othe1.dat.tmp"));
}

TEST(S3noftv2Program, BlockModelRunWithTheSecondIonShutOut) {
  // The inputs of the block model's unblocked curve: ion 2 behind barriers of 500 kT. Its
  // true current, about 1e-215 pA, is far below one ion in the age of the universe.
  ScratchDir dir;
  write_system_inputs(dir.path(), SystemInputs{});
  const SolverRun run = run_solver();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.diagnostics, "");
  expect_curve({
      {-100, 0.690079559939, -12.9457705883, -12.9457705883, 0.0},
      {-50, 0.592298626104, -5.23916074095, -5.23916074095, 0.0},
      {0, 0.42495905914, 0.0, 0.0, 0.0},
      {50, 0.256665313344, 4.07101636593, 4.07101636593, 0.0},
      {100, 0.145009560812, 8.13089392536, 8.13089392536, 0.0},
  });
  const std::string file = read_file("othe1.dat");
  EXPECT_EQ(file.find("nan"), std::string::npos);
  EXPECT_EQ(file.find("inf"), std::string::npos);
}

TEST(S3noftv2Program, BadInputLeavesNoResultFile) {
  struct Case {
    const char* file;
    int line;           // 0: remove the file
    const char* text;   // the line's new text
    const char* named;  // what standard error must name
  };
  const std::vector<Case> cases = {
      {"thedat.dat", 0, "", "thedat.dat"},
      {"thedat.dat", 3, "0.000000, 0.0, 100.000000, zero, 100.000000, 0.100000",
       "thedat.dat line 3"},
      {"icons.dat", 7, "five", "icons.dat line 7"},
      {"icons.dat", 7, "12", "thedat.dat line 6"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    write_system_inputs(dir.path(), SystemInputs{});
    if (c.line == 0) {
      std::filesystem::remove(c.file);
    } else {
      replace_line(c.file, c.line, c.text);
    }
    kv::testing::write_file("othe1.dat", "a result of an earlier run\n\n1 0 1 1 0\n");
    const SolverRun run = run_solver();
    EXPECT_NE(run.exit_status, 0) << c.named;
    EXPECT_NE(run.diagnostics.find(c.named), std::string::npos) << run.diagnostics;
    EXPECT_FALSE(std::filesystem::exists("othe1.dat")) << c.named;
    EXPECT_FALSE(std::filesystem::exists("othe1.dat.tmp")) << c.named;
  }
}

}  // namespace
}  // namespace kv::barrier
