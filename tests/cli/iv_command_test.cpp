// `kestrevane-cli iv`: curves from the real recordings, written as measured-curve files that
// read back, with the protocol in the JSON report, and refusals with their exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "io/data_files.h"
#include "requests/iv_request.h"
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
      // Reversed, not-a-number and negative windows, sweeps, channels and leak ranges, and
      // junction potentials beyond any pair of solutions, are usage errors.
      {"iv " + recording("model_vc_step.abf") + " --window 600,400", 2},
      {"iv " + recording("model_vc_step.abf") + " --window nan,5", 2},
      {"iv " + recording("model_vc_step.abf") + " --window=-5,10", 2},
      {"iv " + recording("model_vc_step.abf") + " --baseline 3,3", 2},
      {"iv " + recording("model_vc_step.abf") + " --sweeps 3-1", 2},
      {"iv " + recording("model_vc_step.abf") + " --sweeps=-1", 2},
      {"iv " + recording("model_vc_step.abf") + " --sweeps 0", 2},
      {"iv " + recording("model_vc_step.abf") + " --channel=-1", 2},
      {"iv " + recording("model_vc_step.abf") + " --channel nan", 2},
      {"iv " + recording("model_vc_step.abf") + " --leak=-70,-80", 2},
      {"iv " + recording("model_vc_step.abf") + " --leak nan,5", 2},
      {"iv " + recording("model_vc_step.abf") + " --ljp 500", 2},
      {"iv " + recording("model_vc_step.abf") + " --ljp inf", 2},
      {"iv " + recording("model_vc_step.abf") + " " + recording("model_vc_ramp.abf"), 2},
      {"iv " + std::string(KV_RECORDINGS_DIR), 1},  // a directory
  };
  for (const Case& c : cases) EXPECT_EQ(run_cli(c.args).status, c.status) << c.args;
}

TEST(IvCommand, DirectoryIsNamedAsOne) {
  const auto result = run_cli("iv " + std::string(KV_RECORDINGS_DIR));
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("is a directory, not a recording"), std::string::npos) << result.err;
}

// V_membrane = V_command - LJP: every voltage 10 mV lower, the currents unchanged, and the
// potential written into the curve file's header line and the JSON report; `data --ljp` does
// the same to a curve made without it.
TEST(IvCommand, JunctionPotentialShiftsEveryVoltageAndIsRecorded) {
  testing::ScratchDir dir;
  const std::string step = recording("14o16001_vc_pair_step.abf") + " --channel 1";
  const auto plain = nlohmann::json::parse(run_cli("iv " + step + " --json").out);
  const auto result = run_cli("iv " + step + " --ljp 10 --json -o ljp.iv");
  ASSERT_EQ(result.status, 0) << result.err;
  const auto shifted = nlohmann::json::parse(result.out);
  EXPECT_EQ(shifted["ljp_mV"], 10.0);
  EXPECT_EQ(plain["ljp_mV"], 0.0);
  ASSERT_EQ(shifted["points"].size(), plain["points"].size());
  for (std::size_t i = 0; i < plain["points"].size(); ++i) {
    EXPECT_DOUBLE_EQ(shifted["points"][i]["voltage_mV"].get<double>(),
                     plain["points"][i]["voltage_mV"].get<double>() - 10.0);
    EXPECT_EQ(shifted["points"][i]["current_pA"], plain["points"][i]["current_pA"]);
  }
  const std::string file = testing::read_file("ljp.iv");
  EXPECT_EQ(file.substr(0, file.find('\n')),
            "MVPA # ljp_mV=10.0 taken off the command: V_membrane = V_command - LJP");

  ASSERT_EQ(run_cli("iv " + step + " -o plain.iv").status, 0);
  ASSERT_EQ(run_cli("data plain.iv --ljp 10 -o later.iv").status, 0);
  const std::string later = testing::read_file("later.iv");
  EXPECT_EQ(later.substr(later.find('\n')), file.substr(file.find('\n')))
      << "the same points as the curve made with the potential";
  EXPECT_NE(later.find("ljp_mV=10"), std::string::npos);
  EXPECT_EQ(run_cli("data plain.iv --ljp nan -o later.iv").status, 2);
}

// Several recordings measured alike: each curve file equals the one its recording gives alone,
// a recording that gives none is named in the summary and the exit status, the rest are made.
TEST(IvCommand, SeveralRecordingsGiveTheCurvesEachGivesAloneAndASummary) {
  testing::ScratchDir dir;
  const std::string a = recording("model_vc_step.abf");
  const std::string b = recording("14o16001_vc_pair_step.abf");
  const std::string ramp_only = recording("model_vc_ramp.abf");  // no step epoch
  const auto result = run_cli("iv " + a + " " + ramp_only + " " + b + " --ljp 5 -o curves");
  EXPECT_EQ(result.status, 1);
  for (const char* name : {"model_vc_step", "14o16001_vc_pair_step"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(run_cli("iv " + recording((std::string(name) + ".abf").c_str()) +
                      " --ljp 5 -o alone.iv")
                  .status,
              0);
    EXPECT_EQ(testing::read_file("curves/" + std::string(name) + ".iv"),
              testing::read_file("alone.iv"));
  }
  EXPECT_FALSE(std::filesystem::exists("curves/model_vc_ramp.iv"));
  const std::string summary = testing::read_file("curves/summary.tsv");
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 4);
  EXPECT_NE(summary.find(ramp_only + "\tfailed"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\t5.0\t"), std::string::npos) << summary;

  const auto json = run_cli("iv " + a + " " + b + " --json");
  ASSERT_EQ(json.status, 0) << json.err;
  const auto reports = nlohmann::json::parse(json.out)["recordings"];
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1], nlohmann::json::parse(run_cli("iv " + b + " --json").out));
}

// The report written as text equals the report built as a JSON value, for every kind of
// point: averaged ramps with their spread, single sweeps with none, blocked pairs and
// concentrations.
TEST(IvCommand, JsonTextIsTheJsonReport) {
  const std::string ramp = recording("model_vc_ramp.abf");
  std::vector<IvRequest> requests(3);
  for (IvRequest& r : requests) {
    r.recording = ramp;
    r.options.is_ramp = true;
    r.options.ljp_mV = -3.5;
  }
  requests[1].options.sweeps = rec::SweepRange{3, 3};
  requests[2].blocked = {ramp, ramp};
  requests[2].conc_M = {1e-4, 2e-4};
  for (const IvRequest& r : requests) {
    const IvMade made = make_iv(r);
    EXPECT_EQ(nlohmann::json::parse(iv_json_text(r, made)), iv_json(r, made));
  }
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
