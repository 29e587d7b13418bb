// `run barrier|woodhull|pnp` of the command line: computed in process (no other program, no
// working file), each list with its own values, refusing what the desktop refuses and outputs
// that would overwrite what a run reads, stopped cleanly by signals, and two runs at once in one
// folder each giving its own result.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "cli_runner.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::folder_files;
using testing::exit_status;
using testing::run_cli;
using testing::start_cli;
using testing::wait_until_caught;

// A parameter file (by default the example's) with one passage replaced, written to `path`.
void edit_param_file(const std::string& from, const std::string& to, const std::string& path,
                     const fs::path& source = fs::path(KV_EXAMPLES_DIR) / "param.def") {
  std::string text = testing::read_file(source);
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  testing::write_file(path, text);
}

struct CliRuns : ::testing::Test {
  testing::ScratchDir dir;
  void SetUp() override { fs::copy_file(fs::path(KV_EXAMPLES_DIR) / "param.def", "param.def"); }
};

TEST_F(CliRuns, WoodhullReportsBothReversalPotentials) {
  const auto result = run_cli("run woodhull --json");
  ASSERT_EQ(result.status, 0) << result.err;
  const auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["datatype"], CURVE_WOODHULL);
  EXPECT_TRUE(report["vrev_mV"].is_number());
  EXPECT_TRUE(report.contains("vrev_blocked_mV"));
  EXPECT_EQ(report["curve"]["blocked_current_pA"].size(), report["points"].get<std::size_t>());
}

TEST_F(CliRuns, BarrierFluxOfTheChosenList) {
  const auto result = run_cli("run barrier -l 2 --flux --json -e flux.iv");
  ASSERT_EQ(result.status, 0) << result.err;
  const auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["datatype"], CURVE_FLUX2);
  EXPECT_EQ(report["points"].get<int>(), 21);
  EXPECT_EQ(testing::read_file("flux.iv").substr(0, 4), "FLX3");
}

// The example's lists 1 and 2 hold different baths: each gives its own curve, ending at +100 mV.
TEST_F(CliRuns, BarrierGivesOneCurvePerListAtItsOwnValues) {
  const auto result = run_cli("run barrier -l 1,2 --json");
  ASSERT_EQ(result.status, 0) << result.err;
  const auto lists = nlohmann::json::parse(result.out)["lists"];
  ASSERT_EQ(lists.size(), 2u);
  for (const auto& list : lists) {
    EXPECT_EQ(list["points"], 21);
    EXPECT_DOUBLE_EQ(list["x_mV"].back().get<double>(), 100.0);
  }
  EXPECT_NE(lists[0]["current_pA"], lists[1]["current_pA"]);
  EXPECT_EQ(testing::read_file("param.def"),
            testing::read_file(fs::path(KV_EXAMPLES_DIR) / "param.def"));
}

TEST_F(CliRuns, PnpReportsEveryListInBothModes) {
  const auto iv = run_cli("run pnp -l 1,2 --json");
  ASSERT_EQ(iv.status, 0) << iv.err;
  const auto lists = nlohmann::json::parse(iv.out)["lists"];
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[1]["list"], 2);
  EXPECT_EQ(lists[1]["points"], 21);
  EXPECT_EQ(lists[1]["current_pA"].size(), 21u);
  EXPECT_TRUE(lists[0].contains("vrev_mV"));

  const auto profile = run_cli("run pnp -l 1 --profile --json");
  ASSERT_EQ(profile.status, 0) << profile.err;
  const auto entry = nlohmann::json::parse(profile.out)["lists"][0];
  EXPECT_GT(entry["points"].get<int>(), 1);
  EXPECT_EQ(entry["potential_mV"].size(), entry["position_A"].size());
}

// A copy of the command line alone in a folder, with a PATH that holds no solver: every model
// runs, and the folder holds the parameter file and the PNP results afterwards.
TEST_F(CliRuns, RunsNeedNoOtherProgramAndLeaveNoWorkingFile) {
  fs::copy_file(fs::path(KV_BIN_DIR) / "kestrevane-cli", "kestrevane-cli");
  for (const char* model : {"ghk", "barrier -l 1,2", "woodhull", "pnp -l 1"}) {
    const std::string command = std::string("PATH=/nonexistent ./kestrevane-cli run ") + model +
                                " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << model;
  }
  EXPECT_EQ(folder_files(), (std::set<std::string>{"cxfile.1", "ivfile.1", "kestrevane-cli",
                                                   "param.def", "pxfile.1"}));
}

TEST_F(CliRuns, RefusesWhatTheDesktopRefusesWithItsMessage) {
  edit_param_file("-1.000000e-01 1.000000e-01 1.000000e-02", "-3 3 0.1", "param.def");
  const auto result = run_cli("run pnp -l 1");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("The model was not run. Correct these values first:\n\n"
                            "Initial voltage (V) is -3; it must be from -1 to 1 V"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(folder_files(), std::set<std::string>{"param.def"});
}

// A copied list whose result name is the parameter file's, or an export over it, is refused
// before anything is written.
TEST_F(CliRuns, RefusesOutputsThatWouldOverwriteWhatTheRunReads) {
  edit_param_file("ivfile\npxfile", "param\npxfile", "param.1");
  const std::string original = testing::read_file("param.1");
  const struct {
    const char* args;
    const char* named;
  } cases[] = {{"run pnp -p param.1 -l 1", "param.1 (iv_result_name of list 1) would overwrite "
                                           "param.1 (the parameter file)"},
               {"run ghk -e param.def", "param.def (the export file of -e) would overwrite "
                                        "param.def (the parameter file)"},
               {"run barrier -l 1 -e kcl_flux.iv", "(fit_iv_file of list 1)"},
               {"run barrier -l 1 -e out.iv --plot ./out.iv",
                "(the figure of --plot) would be written to the same file as out.iv (the export file of -e)"}};
  for (const auto& c : cases) {
    const auto result = run_cli(c.args);
    EXPECT_EQ(result.status, 1) << c.args;
    EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
  }
  EXPECT_EQ(testing::read_file("param.1"), original);
  EXPECT_EQ(folder_files(), (std::set<std::string>{"param.1", "param.def"}));
}

// A long PNP run (nine lists, a fine grid, 500 voltages each) ended by a signal stops at once,
// writes nothing and leaves no temporary file, with the status of the signal.
TEST_F(CliRuns, ASignalStopsALongRunWithoutWritingAnything) {
  edit_param_file("-1.000000e-01 1.000000e-01 1.000000e-02", "-0.5 0.5 0.002", "long.def");
  // Every list with that ramp and ten times the example's grid intervals, so that the run lasts
  // about a second even on a fast solver.
  std::string text = testing::read_file("long.def");
  const std::string ramp = "-1.000000e-01 1.000000e-01 1.000000e-02";
  for (std::size_t at = 0; (at = text.find(ramp, at)) != std::string::npos;)
    text.replace(at, ramp.size(), "-0.5 0.5 0.002");
  for (std::size_t at = 0; (at = text.find("\n400\n", at)) != std::string::npos; at += 6)
    text.replace(at, 4, "\n4000");
  testing::write_file("long.def", text);
  for (const auto& [signal_number, status] :
       {std::pair{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}}) {
    SCOPED_TRACE(signal_number);
    const pid_t pid =
        start_cli({"run", "pnp", "-p", "long.def", "-l", "1,2,3,4,5,6,7,8,9", "-e", "out.iv"},
                  "/dev/null");
    wait_until_caught(pid, signal_number);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto asked = std::chrono::steady_clock::now();
    ::kill(pid, signal_number);
    EXPECT_EQ(exit_status(pid), status);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    EXPECT_EQ(folder_files(), (std::set<std::string>{"long.def", "param.def"}));
  }
}

// Two runs at once in one folder, with different parameter files and their own result names:
// each reports what it reports alone.
TEST_F(CliRuns, TwoRunsAtOnceInOneFolderEachGiveTheirOwnResult) {
  edit_param_file("2.961500e+02\n1.000000e-01\n1.000000e-01\n1.000000e-01\n1.000000e-01\n",
                  "2.961500e+02\n1.000000e-01\n1.000000e-01\n3.000000e-01\n3.000000e-01\n",
                  "other.def");
  edit_param_file("ivfile\npxfile\ncxfile\n[ Parameters(2) ]",
                  "iv_b\npx_b\ncx_b\n[ Parameters(2) ]", "other.def", "other.def");
  const auto alone_a = run_cli("run pnp -l 1 --json");
  const auto alone_b = run_cli("run pnp -p other.def -l 1 --json");
  ASSERT_EQ(alone_a.status, 0);
  ASSERT_EQ(alone_b.status, 0);
  for (int round = 0; round < 3; ++round) {
    const pid_t a = start_cli({"run", "pnp", "-l", "1", "--json"}, "a.json");
    const pid_t b = start_cli({"run", "pnp", "-p", "other.def", "-l", "1", "--json"}, "b.json");
    EXPECT_EQ(exit_status(a), 0);
    EXPECT_EQ(exit_status(b), 0);
    EXPECT_EQ(testing::read_file("a.json"), alone_a.out);
    EXPECT_EQ(testing::read_file("b.json"), alone_b.out);
  }
}

}  // namespace
}  // namespace kv
