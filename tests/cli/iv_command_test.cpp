// `kestrevane-cli iv`: curves from the real recordings, written as measured-curve files that
// read back, with the protocol in the JSON report, and refusals with their exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "io/data_files.h"
#include "test_support.h"

namespace kv {
namespace {

using testing::run_cli;

std::string recording(const char* name) { return std::string(KV_RECORDINGS_DIR) + "/" + name; }

TEST(IvCommand, StepRecordingReportsPointsProtocolAndUnits) {
  const auto result =
      run_cli("iv " + recording("14o16001_vc_pair_step.abf") + " --channel 1 --json");
  ASSERT_EQ(result.status, 0) << result.out;
  const auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["type"], "MVPA");
  EXPECT_EQ(report["measured_epoch"], "D");
  EXPECT_EQ(report["channel"]["name"], "IN 1");
  EXPECT_EQ(report["units"]["voltage"], "mV");
  EXPECT_EQ(report["units"]["current"], "pA");
  const auto& protocol = report["protocol"];
  EXPECT_EQ(protocol["command"], "Cmd 1");
  EXPECT_EQ(protocol["holding_level"], -70.0);
  EXPECT_EQ(protocol["pre_sweep_samples"], 625);
  ASSERT_EQ(protocol["epochs"].size(), 8u);
  EXPECT_EQ(protocol["epochs"][3]["type"], "Step");
  EXPECT_EQ(protocol["epochs"][3]["level"], -110.0);
  EXPECT_EQ(protocol["epochs"][3]["level_increment"], 5.0);
  ASSERT_EQ(report["points"].size(), 13u);
  EXPECT_EQ(report["points"][12]["voltage_mV"], -50.0);
}

TEST(IvCommand, RampCurveWithLeakIsWrittenAndReadsBack) {
  testing::ScratchDir dir;
  const auto result =
      run_cli("iv " + recording("model_vc_ramp.abf") +
              " --ramp --window 51.85,101.85 --sweeps 1-50 --leak=-80,-70 -o ramp.iv");
  ASSERT_EQ(result.status, 0) << result.out;
  // A ramp averaged over sweeps carries the spread of each point.
  EXPECT_EQ(testing::read_file("ramp.iv").substr(0, 8), "MVPA SD\n");
  auto state = testing::fresh_state();
  import_iv_curve(*state, "ramp.iv");
  ASSERT_EQ(state->RAWDATAIV, 1);
  EXPECT_EQ(state->num_data_points, 1000);
  EXPECT_NEAR(state->data_voltage[0], -80.0, 1e-3);
  // The leak line through the whole ramp leaves only noise around zero.
  double mean = 0.0;
  for (int i = 0; i < state->num_data_points; ++i) mean += state->data_current[i] / 1000.0;
  EXPECT_NEAR(mean, 0.0, 1.0);
}

// A ramp averaged over 50 sweeps reports each point's spread and count; one sweep has none.
TEST(IvCommand, AveragedRampReportsTheSpreadOfItsPoints) {
  auto result = run_cli("iv " + recording("model_vc_ramp.abf") + " --ramp --json");
  ASSERT_EQ(result.status, 0) << result.err;
  auto report = nlohmann::json::parse(result.out);
  for (const auto& p : report["points"]) {
    ASSERT_EQ(p["sweeps_averaged"], 50);
    ASSERT_GT(p["current_sd_pA"].get<double>(), 0.0);
  }
  result = run_cli("iv " + recording("model_vc_ramp.abf") + " --ramp --sweeps 3-3 --json");
  ASSERT_EQ(result.status, 0) << result.err;
  report = nlohmann::json::parse(result.out);
  EXPECT_FALSE(report["points"][0].contains("current_sd_pA"));
}

TEST(IvCommand, BlockedRecordingsGiveWoodAndMultwoodCurves) {
  const std::string cell = recording("14o16001_vc_pair_step.abf");
  auto result = run_cli("iv " + cell + " --blocked " + cell + " --json");
  ASSERT_EQ(result.status, 0) << result.out;
  auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["type"], "WOODHULL");
  ASSERT_EQ(report["points"].size(), 13u);
  EXPECT_EQ(report["points"][0]["blocked_current_pA"], report["points"][0]["current_pA"]);

  result = run_cli("iv " + cell + " --blocked " + cell + " --conc 1e-4 --blocked " + cell +
                   " --conc 2e-4 --blocker-side internal --json");
  ASSERT_EQ(result.status, 0) << result.out;
  report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["type"], "MULTWOOD");
  ASSERT_EQ(report["points"].size(), 26u);
  EXPECT_EQ(report["points"][25]["conc_internal_M"], 2e-4);
  EXPECT_EQ(report["points"][25]["conc_external_M"], 0.0);
}

TEST(IvCommand, RefusalsExitWithFailureOrUsage) {
  struct Case {
    std::string args;
    int status;
  };
  const Case cases[] = {
      {"iv " + recording("18425108.abf"), 1},                             // current clamp
      {"iv " + recording("model_vc_step.abf") + " --window 400,600", 1},  // outside the sweep
      {"iv " + recording("LICENSE"), 1},                                  // not a recording
      {"iv " + recording("model_vc_step.abf") + " --window 5", 2},        // malformed window
      {"iv " + recording("model_vc_step.abf") + " --sweeps x", 2},        // malformed range
      {"iv " + recording("model_vc_step.abf") + " --blocked a.abf --conc 1 --conc 2", 2},
      {"iv " + recording("model_vc_step.abf") + " --sweeps 1e308-2", 2},   // beyond an int
      {"iv " + recording("model_vc_step.abf") + " --sweeps 2-3000000000", 2},
      {"iv " + recording("model_vc_step.abf") + " --sweeps 1.5-3", 2},
      {"iv " + recording("model_vc_step.abf") + " --blocked a.abf --conc nan", 2},
      {"iv " + recording("model_vc_step.abf") + " --blocked a.abf --conc -1e-3", 2},
      {"iv " + recording("model_vc_step.abf") + " --blocked a.abf --conc 500", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(run_cli(c.args).status, c.status) << c.args;
}

// A unit stored as the 8-bit micro sign and a file name in Latin-1 come out as UTF-8 JSON.
TEST(IvCommand, TextThatIsNotUtf8IsReportedAsUtf8) {
  testing::ScratchDir dir;
  std::string bytes = testing::read_file(recording("model_vc_step.abf"));
  const std::size_t unit = bytes.find(std::string("IN 0\0pA\0", 8));
  ASSERT_NE(unit, std::string::npos);
  bytes[unit + 5] = '\xB5';  // "pA" becomes "\xB5A", microamperes
  const std::string name = "cell\xE9.abf";
  testing::write_file(name, bytes);
  const auto result = run_cli("iv " + name + " --json");
  ASSERT_EQ(result.status, 0) << result.err;
  const auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["file"], "cell\u00e9.abf");
  EXPECT_EQ(report["channel"]["unit"], "\u00b5A");
  // Microamperes: the currents are 1e6 times those of the file read in pA.
  const auto in_pA =
      nlohmann::json::parse(run_cli("iv " + recording("model_vc_step.abf") + " --json").out);
  EXPECT_DOUBLE_EQ(report["points"][0]["current_pA"].get<double>(),
                   1e6 * in_pA["points"][0]["current_pA"].get<double>());
}

// A curve that cannot be written names the file and the system's reason on standard error.
TEST(IvCommand, FailedWriteNamesTheFileAndTheReason) {
  testing::ScratchDir dir;
  std::filesystem::create_directory("folder");
  for (const auto& [target, reason] :
       {std::pair{"folder", "Is a directory"}, std::pair{"/dev/full", "No space left on device"}}) {
    const auto result =
        run_cli("iv " + recording("model_vc_step.abf") + " -o " + std::string(target));
    EXPECT_EQ(result.status, 1) << target;
    EXPECT_NE(result.err.find(std::string(target) + ": " + reason), std::string::npos)
        << result.err;
  }
}

}  // namespace
}  // namespace kv
