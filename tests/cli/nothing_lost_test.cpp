// What the command line must never lose or pass over in silence: an output that would replace
// a file the command reads (or another of its outputs), values beyond sense in options and
// parameter files, a curve or a parameter file cut short, a ramp longer than a run holds, a
// curve given twice, and result files half replaced on a full disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "cli_runner.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::run_cli;
using testing::write_file;

fs::path checks_dir() { return fs::path(KV_EXAMPLES_DIR).parent_path() / "tests/data/checks"; }

struct CliNothingLost : ::testing::Test {
  testing::ScratchDir dir;
  void SetUp() override {
    for (const char* name : {"param.def", "na_mvpa.iv", "spermine_block.iv"}) {
      fs::copy_file(fs::path(KV_EXAMPLES_DIR) / name, name);
    }
    fs::copy_file(fs::path(KV_RECORDINGS_DIR) / "model_vc_ramp.abf", "rec.abf");
    fs::create_symlink("na_mvpa.iv", "link_to_curve");
    fs::create_symlink("spermine_block.iv", "link_to_block.svg");
  }
};

TEST_F(CliNothingLost, AnOutputThatIsAFileReadOrAnotherOutputIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::string args, first, second;  // both files named in the refusal
  };
  const std::string barrier = "fit --model barrier --free barrier_ga1 ";
  const Case cases[] = {
      {"iv rec.abf -o rec.abf", "rec.abf", "rec.abf"},
      {"fit -d spermine_block.iv -o spermine_block.iv", "spermine_block.iv", "spermine_block.iv"},
      {"fit -d spermine_block.iv -e spermine_block.iv", "spermine_block.iv", "spermine_block.iv"},
      {"fit -d spermine_block.iv --plot link_to_block.svg", "link_to_block.svg",
       "spermine_block.iv"},
      {"fit -d spermine_block.iv -o param.def", "param.def", "param.def"},
      {barrier + "-d na_mvpa.iv@1 -o na_mvpa.iv", "na_mvpa.iv", "na_mvpa.iv"},
      {barrier + "-d na_mvpa.iv@1 -o link_to_curve", "link_to_curve", "na_mvpa.iv"},
      {"fit -d spermine_block.iv -e out.csv -o out.csv", "out.csv", "out.csv"},
      {"params param.def -o param.def", "param.def", "param.def"},
      {"run ghk -e param.def", "param.def", "param.def"},
  };
  for (const Case& c : cases) {
    const std::string before = read_file(c.second);
    const auto result = run_cli(c.args);
    EXPECT_EQ(result.status, 1) << c.args << "\n" << result.err;
    EXPECT_NE(result.err.find(c.first + " ("), std::string::npos) << c.args << "\n" << result.err;
    EXPECT_NE(result.err.rfind(c.second + " ("), std::string::npos) << c.args;
    EXPECT_EQ(read_file(c.second), before) << c.args;
    EXPECT_FALSE(fs::exists("out.csv")) << c.args;
  }
}

TEST_F(CliNothingLost, ACurveProcessedInPlaceIsStillWrittenBack) {
  const auto result = run_cli("data link_to_curve --thin 2 -o na_mvpa.iv --json");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(nlohmann::json::parse(result.out)["points"], 21);
  EXPECT_TRUE(fs::is_symlink("link_to_curve"));
}

TEST_F(CliNothingLost, NumbersBeyondSenseInOptionsAreUsageErrors) {
  const char* cases[] = {
      "fit -d spermine_block.iv --temperature nan",
      "fit -d spermine_block.iv --temperature inf",
      "run ghk --temperature nan",
      "run ghk --temperature 0",
      "run ghk --temperature 5000",
      "fit -d spermine_block.iv --kd -1",
      "fit -d spermine_block.iv --kd 0",
      "fit -d spermine_block.iv --delta 2",
      "fit -d spermine_block.iv --limit kd=-1,1",
      "fit --model pnp -d na_mvpa.iv@1 --limit pore_radius=-5,-1",
      "run barrier -l ''",
      "run barrier -l 1,",
      "run barrier -l 1x",
  };
  for (const char* args : cases) {
    const auto result = run_cli(args);
    EXPECT_EQ(result.status, 2) << args << "\n" << result.err;
    EXPECT_FALSE(result.err.empty()) << args;
  }
}

TEST_F(CliNothingLost, ParameterValuesBeyondSenseStopTheRunNamingTheField) {
  struct Case {
    const char* file;
    const char* model;
    const char* field;  // as the refusal names it
  };
  const Case cases[] = {
      {"grid_huge.def", "pnp", "Grid intervals"},
      {"pnp_temperature_1e308.def", "pnp", "Temperature (K)"},
      {"pnp_diffusion_1e9.def", "pnp", "Cation diffusion"},
      {"pnp_permittivity_negative.def", "pnp", "Dielectric constant"},
      {"woodhull_channels_1e308.def", "woodhull", "Number of channels"},
      // Values no file may hold are refused as the file is read, by their key.
      {"ghk_permeability_negative.def", "ghk", "GHK_ion1_permeability"},
      {"kd_negative.def", "woodhull", "kdzero"},
  };
  for (const Case& c : cases) {
    const std::string args =
        std::string("run ") + c.model + " -p " + (checks_dir() / c.file).string();
    const auto result = run_cli(args);
    EXPECT_EQ(result.status, 1) << args << "\n" << result.err;
    EXPECT_NE(result.err.find(c.field), std::string::npos) << args << "\n" << result.err;
    EXPECT_FALSE(fs::exists("ivfile.1")) << args;
  }
  // The same grid in a PNP fit's list is refused before the fit starts.
  const auto fit = run_cli("fit --model pnp --free pore_radius -d na_mvpa.iv@1 -p " +
                           (checks_dir() / "grid_huge.def").string());
  EXPECT_EQ(fit.status, 1) << fit.err;
  EXPECT_NE(fit.err.find("Grid intervals"), std::string::npos) << fit.err;
}

TEST_F(CliNothingLost, TextInsideACurveRefusesItWithTheLineAndTrailingTextStillEndsIt) {
  const auto middle = run_cli("data " + (checks_dir() / "text_in_middle.iv").string());
  EXPECT_EQ(middle.status, 1);
  EXPECT_NE(middle.out.find("line 11"), std::string::npos) << middle.out;
  const auto fit = run_cli("fit --model barrier --free barrier_ga1 -d " +
                           (checks_dir() / "text_in_middle.iv").string() + "@1");
  EXPECT_EQ(fit.status, 1) << fit.err;

  write_file("footer.iv", read_file("na_mvpa.iv") + "end of the recording\n");
  const auto footer = run_cli("data footer.iv --json");
  ASSERT_EQ(footer.status, 0) << footer.err;
  EXPECT_EQ(nlohmann::json::parse(footer.out)["points"], 41);
}

TEST_F(CliNothingLost, AParameterFileCutAtABlockSaysSoAndAListItLacksIsRefused) {
  const std::string cut = (checks_dir() / "cut_after_list1.def").string();
  const auto lists = run_cli("run barrier -l 1,2 -p " + cut);
  EXPECT_EQ(lists.status, 1);
  EXPECT_NE(lists.err.find("list 2 is not in"), std::string::npos) << lists.err;
  const auto alone = run_cli("run barrier -p " + cut);
  EXPECT_EQ(alone.status, 0) << alone.err;
  EXPECT_NE(alone.err.find("lists 1 to 1 only"), std::string::npos) << alone.err;
}

TEST_F(CliNothingLost, ARampLongerThanARunHoldsIsReported) {
  const std::string file = (checks_dir() / "barrier_ramp_601.def").string();
  for (const char* model : {"barrier", "ghk", "woodhull"}) {
    const auto result = run_cli(std::string("run ") + model + " --json -p " + file);
    ASSERT_EQ(result.status, 0) << model << "\n" << result.err;
    const auto report = nlohmann::json::parse(result.out);
    EXPECT_EQ(report["points"], 500) << model;
    ASSERT_TRUE(report.contains("warnings")) << model;
    EXPECT_NE(report["warnings"].dump().find("601 voltages"), std::string::npos) << model;
    EXPECT_NE(result.err.find("601 voltages"), std::string::npos) << model;
    // The barrier run's lists, given as values, hold the whole ramp up to its end.
    if (std::string(model) == "barrier") {
      const auto& voltages = report["lists"][0]["x_mV"];
      ASSERT_EQ(voltages.size(), 601u);
      EXPECT_NEAR(voltages.back().get<double>(), 300.0, 1e-9);
    }
  }
}

TEST_F(CliNothingLost, GhkRampVoltagesComeFromTheirIndexNotARunningSum) {
  // List 1's ramp (line 102 of the file) from -0.3 V by 0.1 mV: its first 500 voltages.
  std::string text = read_file("param.def");
  const std::string ramp = "-1.000000e-01 1.000000e-01 1.000000e-02";
  ASSERT_NE(text.find(ramp), std::string::npos);
  text.replace(text.find(ramp), ramp.size(), "-3.000000e-01 3.000000e-01 1.000000e-04");
  write_file("fine_ramp.def", text);
  const auto result = run_cli("run ghk --json -p fine_ramp.def");
  ASSERT_EQ(result.status, 0) << result.err;
  const auto report = nlohmann::json::parse(result.out);
  const auto& voltages = report["curve"]["x_mV"];
  ASSERT_EQ(voltages.size(), 500u);
  // A running sum of 0.1 mV steps drifts by 5.5e-12 mV over these 500 voltages; v0 + k·dv
  // stays within 6e-14 mV of -300 + 0.1·k.
  constexpr double kTolerance_mV = 1e-12;
  for (std::size_t k = 0; k < voltages.size(); ++k) {
    EXPECT_NEAR(voltages[k].get<double>(), -300.0 + 0.1 * static_cast<double>(k), kTolerance_mV)
        << k;
  }
}

TEST_F(CliNothingLost, ACurveGivenTwiceToOneFitIsRefused) {
  const auto twice = run_cli("fit --model barrier --free barrier_ga1 -d na_mvpa.iv@1 -d link_to_curve@1");
  EXPECT_EQ(twice.status, 2);
  EXPECT_NE(twice.err.find("given twice"), std::string::npos) << twice.err;
}

TEST_F(CliNothingLost, AFullDiskLeavesEveryOldPnpResultFile) {
  for (const char* name : {"ivfile.1", "pxfile.1", "cxfile.1"}) write_file(name, "old\n");
  // 4 KB per file: the current-voltage file fits, the profiles do not.
  const auto result = run_cli("run pnp -l 1", "trap '' XFSZ; ulimit -f 4; ");
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.err.find("the old ones stay"), std::string::npos) << result.err;
  for (const char* name : {"ivfile.1", "pxfile.1", "cxfile.1"}) {
    EXPECT_EQ(read_file(name), "old\n") << name;
  }
}

TEST_F(CliNothingLost, SigtermWhileTheExportWaitsForAPipeEndsWith143) {
  ASSERT_EQ(::mkfifo("export.fifo", 0644), 0);
  const pid_t pid = testing::start_cli({"run", "ghk", "-e", "export.fifo"}, "out.txt");
  testing::wait_until_caught(pid, SIGTERM);
  // The run itself takes milliseconds; the export then waits for a reader of the pipe.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(pid, SIGTERM);
  EXPECT_EQ(testing::exit_status(pid), 143);
}

}  // namespace
}  // namespace kv
