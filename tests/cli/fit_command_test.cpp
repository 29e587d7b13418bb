// `kestrevane-cli fit`: a fit from the command line, its report and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "cli_runner.h"
#include "io/param_file.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::run_cli;

// A "WOOD" file of external block, Kd(0) 1e-4 M, z delta 0.8, 1e-4 M blocker, on an ohmic
// current reversing at 0 mV, 21 voltages from -100 to +100 mV (written in volts).
void write_external_block(const std::string& path) {
  constexpr double kF = 96485.0, kR = 8.315, kT = 296.0;
  std::string text = "WOOD\n";
  for (int i = 0; i < 21; ++i) {
    const double v_mV = -100.0 + 10.0 * i;
    const double current_pA = 2.0 * v_mV;
    // Woodhull: f = 1 / (1 + [B]o / (Kd(0) exp(z delta F V / RT))).
    const double kd = 1e-4 * std::exp(0.8 * kF * v_mV / (1000.0 * kR * kT));
    char line[96];
    std::snprintf(line, sizeof line, "%.6f,%.9e,%.9e\n", v_mV / 1000.0, current_pA,
                  current_pA / (1.0 + 1e-4 / kd));
    text += line;
  }
  testing::write_file(path, text);
}

constexpr const char* kLimits = "--limit kd=1e-7,1e-2 --limit zdelta=0,3 --limit scale=0.1,10";

TEST(CliFit, ExternalBlockFromSeedsOffByThreeRecoversKdAndZDelta) {
  testing::ScratchDir dir;
  write_external_block("block.iv");
  const auto result = run_cli(std::string("fit -d block.iv --block external --kd 3e-4 ") +
                              "--zdelta 2.4 " + kLimits + " --rng-seed 11 -e fitted.csv --json");
  ASSERT_EQ(result.status, 0) << result.out;
  const auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["result"], "Converge");
  EXPECT_GT(report["evaluations"].get<int>(), 1);
  EXPECT_TRUE(testing::near_rel(report["kd"].get<double>(), 1e-4, 0.01));
  EXPECT_TRUE(testing::near_rel(report["zdelta"].get<double>(), 0.8, 0.01));
  EXPECT_TRUE(testing::near_rel(report["scale"].get<double>(), 1.0, 0.01));
  EXPECT_FALSE(report.contains("kd2"));

  const std::string fitted = testing::read_file("fitted.csv");
  EXPECT_EQ(std::count(fitted.begin(), fitted.end(), '\n'), 22);  // header and 21 points
  EXPECT_EQ(fitted.substr(fitted.find('\n') + 1, 14), "-1.000000e-01,");

  // The same seed of the generator gives the same fit.
  const auto again = run_cli(std::string("fit -d block.iv --block external --kd 3e-4 ") +
                             "--zdelta 2.4 " + kLimits + " --rng-seed 11 --json");
  EXPECT_EQ(nlohmann::json::parse(again.out), report);
}

TEST(CliFit, OutputTakesTheFittedBlockIntoTheParameterFile) {
  // External block: Kd becomes kdzero, and z*delta gives delta at the blocker's valence (4).
  testing::ScratchDir dir;
  fs::copy_file(fs::path(KV_EXAMPLES_DIR) / "param.def", "param.def");
  write_external_block("block.iv");
  const auto result = run_cli(std::string("fit -d block.iv --block external --kd 3e-4 ") + kLimits +
                              " --rng-seed 11 --json -o fitted.def");
  ASSERT_EQ(result.status, 0) << result.err;
  const auto report = nlohmann::json::parse(result.out);
  auto fitted = testing::fresh_state();
  ASSERT_TRUE(load_param_file(*fitted, "fitted.def").is_read);
  EXPECT_TRUE(testing::near_rel(fitted->kdzero, report["kd"].get<double>(), 1e-6));
  EXPECT_EQ(fitted->woodhull_z, 4.0);
  EXPECT_TRUE(
      testing::near_rel(fitted->woodhull_delta, report["zdelta"].get<double>() / 4.0, 1e-6));
  EXPECT_TRUE(testing::near_rel(fitted->woodhull_delta, 0.2, 0.01));
}

TEST(CliFit, PermeantReportNamesAllFiveParameters) {
  testing::ScratchDir dir;
  write_external_block("block.iv");
  const auto result =
      run_cli(std::string("fit -d block.iv --block permeant --iterations 20 --rng-seed 2 ") +
              "--limit kd=1e-6,1e-2 --limit kd2=1e-3,10 --limit z=0.5,4 --limit delta=0,1 " +
              "--limit scale=0.1,10 --json");
  ASSERT_EQ(result.status, 0) << result.out;
  const auto report = nlohmann::json::parse(result.out);
  for (const char* key :
       {"result", "evaluations", "sum_of_squares", "kd", "zdelta", "scale", "kd2", "z", "delta"}) {
    EXPECT_TRUE(report.contains(key)) << key;
  }
  EXPECT_DOUBLE_EQ(report["zdelta"].get<double>(),
                   report["z"].get<double>() * report["delta"].get<double>());
}

TEST(CliFit, Refusals) {
  testing::ScratchDir dir;
  write_external_block("block.iv");
  testing::write_file("unblocked.iv", "MVPA\n-0.1,1\n-0.05,2\n0,3\n0.05,4\n0.1,5\n");
  std::string many = "WOOD\n";
  for (int i = 0; i < 501; ++i) many += std::to_string(-0.1 + 0.0004 * i) + ",1,0.5\n";
  testing::write_file("many.iv", many);
  struct Case {
    std::string args;
    int status;
    std::string message = "";
  };
  const Case cases[] = {
      {"fit -d missing.iv", 1},
      {"fit -d unblocked.iv", 1},
      {"fit -d many.iv", 1, "--average"},
      {"fit", 2},
      {"fit -d block.iv --block sideways", 2},
      {"fit -d block.iv --limit kd=1e-6", 2},
      {"fit -d block.iv --limit charge=0,1", 2},
      {"fit -d block.iv --tolerance 0", 2},
      // The one option rule of every fit.
      {"fit -d block.iv --limit kd=1e-2,1e-7", 2,
       "--limit kd: the low limit 0.01 is above the high limit 1e-07"},
      {"fit -d block.iv --iterations -1", 2, "--iterations takes a whole number from 1 to"},
      {"fit -d block.iv --starts 1000000000", 2, "--starts takes a whole number from 1 to 10000"},
      {"fit -d block.iv --weight sd", 1, "sd weights need a standard deviation"},
      {"fit -d block.iv --intervals likelihood", 2, "--intervals"},
  };
  for (const Case& c : cases) {
    const auto result = run_cli(c.args);
    EXPECT_EQ(result.status, c.status) << c.args;
    EXPECT_EQ(result.out.find("result"), std::string::npos) << c.args;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.args << '\n' << result.err;
  }
}

// Without --rng-seed two runs of several starts give the same fit; another seed may not.
TEST(CliFit, TheDefaultSeedIsFixed) {
  testing::ScratchDir dir;
  write_external_block("block.iv");
  const std::string fit =
      std::string("fit -d block.iv --starts 3 --kd 3e-4 ") + kLimits + " --json";
  const auto first = run_cli(fit);
  const auto second = run_cli(fit);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.out, run_cli(fit + " --rng-seed 1").out);
  const auto json = nlohmann::json::parse(first.out);
  EXPECT_EQ(json["weighting"], "none");
  EXPECT_EQ(json["intervals"], "profile");
}

TEST(CliFit, AnEarlierWoodhullRunDoesNotChangeTheFit) {
  testing::ScratchDir dir;
  for (const char* name : {"param.def", "spermine_block.iv"}) {
    fs::copy_file(fs::path(KV_EXAMPLES_DIR) / name, name);
  }
  const auto without = run_cli("fit -d spermine_block.iv --rng-seed 1 --json");
  ASSERT_EQ(without.status, 0) << without.out;
  const auto with_model = run_cli("fit -d spermine_block.iv --rng-seed 1 --run-model --json");
  ASSERT_EQ(with_model.status, 0) << with_model.out;
  EXPECT_FALSE(fs::exists("othe1.dat"));  // the model ran in process
  const auto report = nlohmann::json::parse(without.out);
  EXPECT_EQ(nlohmann::json::parse(with_model.out), report);
  // The measured unblocked current changes sign between 65 mV (-0.0497 pA) and 70 mV
  // (+0.0382 pA): linear interpolation puts the crossing at 67.83 mV. The point measured at
  // 0 mV keeps its model value, and the fit matches the data to their noise.
  EXPECT_NEAR(report["data_vrev_mV"].get<double>(), 65.0 + 5.0 * 0.049659 / (0.049659 + 0.038249),
              1e-3);
  EXPECT_LT(report["sum_of_squares"].get<double>(), 0.01);  // pA^2 over 41 points
}

TEST(CliFit, TemperatureSetsTheBlockersVoltageDependence) {
  // The same measured block fitted at 2 x 296 K: the fitted z*delta doubles, since the block
  // depends on V through z delta F V / RT only.
  testing::ScratchDir dir;
  write_external_block("block.iv");
  const std::string common = std::string("fit -d block.iv --block external --kd 1e-4 ") +
                             "--zdelta 0.8 --limit kd=1e-7,1e-2 --limit zdelta=0,3 " +
                             "--limit scale=0.1,10 --rng-seed 5 --json";
  const auto warm = run_cli(common + " --temperature 592");
  ASSERT_EQ(warm.status, 0) << warm.out;
  const auto report = nlohmann::json::parse(warm.out);
  EXPECT_TRUE(testing::near_rel(report["zdelta"].get<double>(), 1.6, 0.01));
  EXPECT_TRUE(testing::near_rel(report["kd"].get<double>(), 1e-4, 0.01));
  EXPECT_EQ(run_cli(common + " --temperature 0").status, 2);
}

}  // namespace
}  // namespace kv
