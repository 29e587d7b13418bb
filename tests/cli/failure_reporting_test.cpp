// The command line reports every failure honestly: a file that cannot be read or written is
// named with the system's reason on standard error, the exit status is not 0, nothing is
// written over the user's files, and what was cut short or ignored is said.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "cli_runner.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::run_cli;
using testing::write_file;

struct CliFailures : ::testing::Test {
  testing::ScratchDir dir;
  void SetUp() override {
    fs::copy_file(fs::path(KV_EXAMPLES_DIR) / "param.def", "param.def");
    fs::copy_file(fs::path(KV_EXAMPLES_DIR) / "na_mvpa.iv", "curve.iv");
  }
};

std::size_t entries_in(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST_F(CliFailures, OutputsThatCannotBeWrittenFailWithTheFileAndTheReason) {
  fs::create_directory("folder");
  write_file("locked.out", "kept\n");
  ::chmod("locked.out", 0444);
  struct Target {
    const char* path;
    const char* reason;
  };
  for (const char* command : {"run ghk -e", "data curve.iv -o", "params param.def -o"}) {
    for (const Target& t :
         {Target{"folder", "Is a directory"}, Target{"/dev/full", "No space left on device"},
          Target{"locked.out", "read-only"}}) {
      const auto result = run_cli(std::string(command) + " " + t.path);
      EXPECT_EQ(result.status, 1) << command << " " << t.path;
      EXPECT_NE(result.err.find(std::string(t.path) + ": "), std::string::npos) << result.err;
      EXPECT_NE(result.err.find(t.reason), std::string::npos) << result.err;
    }
  }
  EXPECT_EQ(read_file("locked.out"), "kept\n");
  EXPECT_TRUE(fs::is_empty("folder"));
}

TEST_F(CliFailures, AFullDiskLeavesTheOldFileWhole) {
  write_file("saved.def", "the user's parameters\n");
  // The file size limit stands in for a full disk: writes beyond 1 KiB fail with EFBIG.
  const auto result = run_cli("params param.def -o saved.def", "trap '' XFSZ; ulimit -f 1; ");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("saved.def: File too large"), std::string::npos) << result.err;
  EXPECT_EQ(read_file("saved.def"), "the user's parameters\n");
  EXPECT_EQ(entries_in("."), 3u);  // param.def, curve.iv, saved.def: no temporary file left
}

TEST_F(CliFailures, AParameterFileThatCannotBeUsedIsNeverReplacedByBuiltInValues) {
  fs::create_directory("folder");
  write_file("notes.txt", "not a parameter file\n");
  std::string text = read_file("param.def");
  const std::string valence = "1.000000e+00\n1.000000e-06";  // GHK ion 1 valence, permeability
  text.replace(text.find(valence), 12, "1.000000e+308");
  write_file("huge.def", text);
  struct Case {
    const char* args;
    const char* message;
  };
  for (const Case& c : {
           Case{"run ghk -p folder", "parameter file folder: Is a directory"},
           Case{"run ghk -p notes.txt", "parameter file notes.txt: it does not begin with"},
           Case{"run ghk -p huge.def -e out.iv", "huge.def: line 52: GHK_ion1_valence"},
           Case{"params folder -o out.def", "parameter file folder: Is a directory"},
       }) {
    const auto result = run_cli(c.args);
    EXPECT_EQ(result.status, 1) << c.args;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.args << ": " << result.err;
    EXPECT_EQ(result.err.find("channel density"), std::string::npos) << result.err;
  }
  EXPECT_FALSE(fs::exists("out.iv"));
  EXPECT_FALSE(fs::exists("out.def"));
}

TEST_F(CliFailures, OptionsWithoutSenseAreRefused) {
  for (const char* args : {"fit -d curve.iv --tolerance nan", "fit -d curve.iv --tolerance inf",
                           "fit -d curve.iv --kd nan", "fit -d curve.iv --limit kd=nan,1",
                           "data curve.iv --smooth 0", "data curve.iv --thin 0"}) {
    EXPECT_EQ(run_cli(args).status, 2) << args;
  }
}

// The example holds 41 points: every 10th keeps 5, the fewest a curve is read with; every 11th
// would keep 4, a file no reader takes back.
TEST_F(CliFailures, ThinningThatLeavesNoReadableCurveIsRefused) {
  const auto refused = run_cli("data curve.iv --thin 11 -o out.iv");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--thin 11 would keep 4 of the 41 points"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists("out.iv"));

  ASSERT_EQ(run_cli("data curve.iv --thin 10 -o out.iv").status, 0);
  const auto reread = run_cli("data out.iv --json");
  ASSERT_EQ(reread.status, 0) << reread.err;
  EXPECT_EQ(nlohmann::json::parse(reread.out)["points"], 5);
}

TEST_F(CliFailures, AMeasuredCurveCutAtTheCapacityOfTheStoreSaysSo) {
  std::string text = "MVPA\n";
  for (int i = 0; i <= kMaxDataPoints; ++i) text += std::to_string(i * 1e-5) + ", 1.0\n";
  write_file("long.iv", text);
  const auto result = run_cli("data long.iv --json");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("warning: long.iv holds more points"), std::string::npos) << result.err;
  const auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["points"], kMaxDataPoints);
  EXPECT_EQ(report["warnings"].size(), 1u);
}

// An old, hand-edited parameter file with a unit after list 1's pore length: the number is read,
// the text after it is named on standard error, and the report on standard output stays whole.
TEST_F(CliFailures, TextPassedOverInAParameterFileIsAWarningOnStandardError) {
  std::string text = read_file("param.def");
  const std::size_t block = text.find("[ Parameters(1) ]");
  text.replace(text.find("\n2.500000e+01\n", block), 14, "\n2.500000e+01 A\n");
  write_file("param.def", text);
  const auto result = run_cli("run ghk --json");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("warning: param.def line 93: pore_length: the text \"A\" after the "
                            "number is not read"),
            std::string::npos)
      << result.err;
  EXPECT_TRUE(nlohmann::json::accept(result.out)) << result.out;
}

TEST_F(CliFailures, ARunWarningReachesStandardErrorAndTheReport) {
  // List 1 with a ramp of 601 voltages on a coarse grid: the run computes the first 500.
  std::string text = read_file("param.def");
  const std::size_t block = text.find("[ Parameters(1) ]");
  text.replace(text.find("\n400\n", block), 5, "\n20\n");
  const std::string ramp = "-1.000000e-01 1.000000e-01 1.000000e-02";
  text.replace(text.find(ramp, block), ramp.size(), "-3.000000e-01 3.000000e-01 1.000000e-03");
  write_file("param.def", text);
  const auto result = run_cli("run pnp -l 1 --json");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("warning: List 1: the voltage ramp is cut at 500 voltages."),
            std::string::npos)
      << result.err;
  const auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["points"], 500);
  EXPECT_FALSE(report["warnings"].empty());
}

}  // namespace
}  // namespace kv
