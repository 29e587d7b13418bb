/*
 * Runs the built program on small inputs and checks its exit status, the JSON it prints and the
 * files it exports. Each test first makes a ScratchDir and then uses bare file names, so inputs,
 * exports and the program's working directory all meet there. Where a report is needed, the status
 * is asserted before parsing, because a failed run may leave no JSON and the parser would throw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli_runner.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::run_cli;

void copy_example(const char* name) {
  // The copy keeps its bare name and lands in the current directory, so a ScratchDir must already
  // be in place.
  fs::copy_file(fs::path(KV_EXAMPLES_DIR) / name, name, fs::copy_options::overwrite_existing);
}

TEST(Cli, RunGhkOnTheExampleReportsAReversalPotential) {
  testing::ScratchDir dir;
  copy_example("param.def");
  const auto result = run_cli("run ghk --json -e ghk.iv");
  ASSERT_EQ(result.status, 0) << result.out;
  const auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["model"], "ghk");
  EXPECT_EQ(report["datatype"], CURVE_CURRENT);
  EXPECT_GT(report["points"].get<int>(), 1);
  EXPECT_TRUE(report["vrev_mV"].is_number());
  EXPECT_TRUE(fs::exists("ghk.iv"));
}

TEST(Cli, RunGhkComputesAtTheGivenTemperature) {
  // The example's three ions (Na+, K+ and Cl-; P1 1e-6 cm/s, ratios 1.1 and 0.05; one channel
  // per square micron) against the GHK current equation with CODATA constants at 310 K, in pA
  // per channel: P z^2 F^2 V / RT (ci - co e^-u) / (1 - e^-u) x 1e-3 (M) / 1e8 (per cm^2) x 1e12.
  testing::ScratchDir dir;
  copy_example("param.def");
  const auto result = run_cli("run ghk --temperature 310 --json");
  ASSERT_EQ(result.status, 0) << result.out;
  const auto curve = nlohmann::json::parse(result.out)["curve"];
  const auto x = curve["x_mV"].get<std::vector<double>>();
  const auto current = curve["current_pA"].get<std::vector<double>>();
  // Guards the loop below, which would pass without checking anything on an empty curve.
  ASSERT_GT(x.size(), 10u);
  const double f_over_rt = 96485.33212 / (8.314462618 * 310.0);  // 1/V
  const auto ion_pA = [&](double p, double z, double ci, double co, double v_V) {
    const double u = z * v_V * f_over_rt;
    // One z stands outside and the other comes in through u, which gives the z^2 of the equation
    // and keeps the sign right for Cl-. The last factor gathers the unit conversions: 1e-3 / 1e8 x
    // 1e12 = 10.
    return p * z * 96485.33212 * u * (ci - co * std::exp(-u)) / (1.0 - std::exp(-u)) * 10.0;
  };
  for (std::size_t i = 0; i < x.size(); ++i) {
    // The report is in mV, while f_over_rt is per volt.
    const double v = x[i] / 1000.0;
    const double expected = ion_pA(1e-6, 1, 0.01, 0.14, v) + ion_pA(1.1e-6, 1, 0.14, 0.005, v) +
                            ion_pA(0.05e-6, -1, 0.01, 0.12, v);
    // F = 96480 and R = 8.315 in the model: 5e-4 of the current, or of 0.1 pA near reversal.
    EXPECT_TRUE(testing::near_rel(current[i], expected, 5e-4, 0.1)) << x[i] << " mV";
  }
  EXPECT_EQ(run_cli("run ghk --temperature -1").status, 2);
}

TEST(Cli, RunGhkFluxExportsFourColumns) {
  testing::ScratchDir dir;
  copy_example("param.def");
  const auto result = run_cli("run ghk --flux --json -e flux.iv");
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(nlohmann::json::parse(result.out)["datatype"], CURVE_FLUX3);
  EXPECT_EQ(testing::read_file("flux.iv").substr(0, 4), "FLX4");
}

TEST(Cli, ParamsRoundTripIsByteExact) {
  testing::ScratchDir dir;
  copy_example("param.def");
  ASSERT_EQ(run_cli("params param.def -o once.def").status, 0);
  ASSERT_EQ(run_cli("params once.def -o twice.def").status, 0);
  // The second pass reads what the first wrote, so equality here means rewriting is stable; the
  // next check ties that form to the example itself, byte for byte.
  EXPECT_EQ(testing::read_file("once.def"), testing::read_file("twice.def"));
  EXPECT_EQ(testing::read_file("once.def"), testing::read_file("param.def"));
}

TEST(Cli, DataProcessingInTheOrderGiven) {
  testing::ScratchDir dir;
  testing::write_file("curve.iv",
                      "MVPA\n0.03,3\n0.01,1\n0.02,2\n-0.01,-1\n0.00,0\n0.04,4\n0.05,5\n0.06,6\n"
                      "0.07,7\n0.08,8\n");
  const auto result = run_cli("data curve.iv --thin 2 --smooth 3 -o out.iv --json");
  ASSERT_EQ(result.status, 0) << result.err;
  const auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["type"], "MVPA");
  // Ten points thinned by 2 leave 5, and smoothing does not change the count.
  EXPECT_EQ(report["points"], 5);
  EXPECT_EQ(testing::read_file("out.iv").substr(0, 4), "MVPA");
}

TEST(Cli, Failures) {
  testing::ScratchDir dir;
  struct Case {
    const char* args;
    int status;
  };
  // Status 1 is for a named file that cannot be read, 2 for a command line that is refused.
  // Nothing is copied into the directory, so the files named here do not exist.
  const Case cases[] = {
      {"run ghk -p missing.def", 1}, {"data missing.iv", 1}, {"run nosuchmodel", 2}, {"params", 2},
      {"run ghk -l 0", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(run_cli(c.args).status, c.status) << c.args;
}

}  // namespace
}  // namespace kv
