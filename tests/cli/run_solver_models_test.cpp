// `run barrier|woodhull|pnp` of the command line with the solver programs of this build, and
// with a solver that is missing or fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::run_cli;

bool are_solvers_built() {
  return fs::exists(fs::path(KV_BIN_DIR) / "s3noftv2") &&
         fs::exists(fs::path(KV_BIN_DIR) / "dopnp");
}

struct CliSolverRuns : ::testing::Test {
  testing::ScratchDir dir;
  void SetUp() override { fs::copy_file(fs::path(KV_EXAMPLES_DIR) / "param.def", "param.def"); }
};

TEST_F(CliSolverRuns, WoodhullReportsBothReversalPotentials) {
  if (!are_solvers_built()) GTEST_SKIP() << "solver programs not built";
  const auto result = run_cli("run woodhull --json");
  ASSERT_EQ(result.status, 0) << result.out;
  const auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["datatype"], CURVE_WOODHULL);
  EXPECT_TRUE(report["vrev_mV"].is_number());
  EXPECT_TRUE(report.contains("vrev_blocked_mV"));
  EXPECT_EQ(report["curve"]["blocked_current_pA"].size(), report["points"].get<std::size_t>());
}

TEST_F(CliSolverRuns, BarrierFluxOfTheChosenList) {
  if (!are_solvers_built()) GTEST_SKIP() << "solver programs not built";
  const auto result = run_cli("run barrier -l 2 --flux --json -e flux.iv");
  ASSERT_EQ(result.status, 0) << result.out;
  const auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["datatype"], CURVE_FLUX2);
  EXPECT_GT(report["points"].get<int>(), 1);
  EXPECT_EQ(testing::read_file("flux.iv").substr(0, 4), "FLX3");
}

TEST_F(CliSolverRuns, PnpReportsEveryListInBothModes) {
  if (!are_solvers_built()) GTEST_SKIP() << "solver programs not built";
  const auto iv = run_cli("run pnp -l 1,2 --json");
  ASSERT_EQ(iv.status, 0) << iv.out;
  const auto lists = nlohmann::json::parse(iv.out)["lists"];
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[1]["list"], 2);
  EXPECT_GT(lists[1]["points"].get<int>(), 1);
  EXPECT_EQ(lists[1]["current_pA"].size(), lists[1]["points"].get<std::size_t>());
  EXPECT_TRUE(lists[0].contains("vrev_mV"));

  const auto profile = run_cli("run pnp -l 1 --profile --json");
  ASSERT_EQ(profile.status, 0) << profile.out;
  const auto entry = nlohmann::json::parse(profile.out)["lists"][0];
  EXPECT_GT(entry["points"].get<int>(), 1);
  EXPECT_EQ(entry["potential_mV"].size(), entry["position_A"].size());
}

// The command line copied alone into the scratch directory, beside a stand-in solver or none.
testing::CliResult run_alone(const std::string& args) {
  fs::create_directories("alone");
  fs::copy_file(fs::path(KV_BIN_DIR) / "kestrevane-cli", "alone/kestrevane-cli",
                fs::copy_options::overwrite_existing);
  const std::string command = "PATH=/usr/bin:/bin alone/kestrevane-cli " + args + " 2>&1";
  testing::CliResult result;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
  const int raw = pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

TEST_F(CliSolverRuns, ASolverThatLeavesNoResultEndsWithStatusOne) {
  const auto missing = run_alone("run pnp -l 1");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("Error opening ivfile.1 for read."), std::string::npos) << missing.out;

  testing::write_file("alone/s3noftv2", "#!/bin/sh\necho 'bad input' >&2\nexit 4\n");
  ::chmod("alone/s3noftv2", 0755);
  const auto failing = run_alone("run woodhull");
  EXPECT_EQ(failing.status, 1);
  EXPECT_NE(failing.out.find("Error opening othe1.dat for read."), std::string::npos)
      << failing.out;
  EXPECT_NE(failing.out.find("bad input"), std::string::npos);
}

}  // namespace
}  // namespace kv
