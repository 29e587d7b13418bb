// `kestrevane-cli fit --model barrier|pnp`: a global barrier fit over curves made by the model
// itself, its text and JSON reports, the parameter file it writes, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "io/param_file.h"
#include "model_fit/barrier_fit.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::run_cli;

// The example's barrier profile is the truth; the fit starts from moved values of the outer
// barrier, the well and the well's position.
const std::map<std::string, double> kTruth = {
    {"barrier_ga1", 8.0}, {"barrier_ga2", -4.0}, {"barrier_dd3", 0.5}};
// The keys are the same three as in kTruth, so each seed has a true value to be checked against.
// The fits here name no parameter file; their start comes from the param.def that SetUp saves with
// these values.
const std::map<std::string, double> kSeeds = {
    {"barrier_ga1", 6.0}, {"barrier_ga2", -2.0}, {"barrier_dd3", 0.4}};
// Curve N is paired with parameter list N, so each file is fitted at the concentration it was made
// with. The trailing space lets a test append its options directly.
constexpr const char* kThreeCurves = "fit --model barrier -d c1.iv@1 -d c2.iv@2 -d c3.iv@3 ";

// Three MVPA curves of 21 voltages (-100..100 mV) from lists 1..3, which differ in the external
// ion 1 concentration (30, 100, 300 mM), and a param.def holding the seeds. Only list 1 is in
// use: a fit takes any list it is given.
class BarrierCurves : public ::testing::Test {
 protected:
  // The order matters: the currents are computed while the state still holds the example's
  // profile, and the seeds go in afterwards. Seeding first would make curves of the seeds, and the
  // fit would have nothing to recover. A failed ASSERT here also keeps the test body from running.
  void SetUp() override {
    auto state = testing::fresh_state();
    ASSERT_TRUE(load_param_file(*state, fs::path(KV_EXAMPLES_DIR) / "param.def").is_read);
    const double external_M[] = {0.03, 0.1, 0.3};
    std::vector<double> voltage_mV;
    for (int i = 0; i <= 20; ++i) voltage_mV.push_back(-100.0 + 10.0 * i);
    for (int list = 1; list <= 3; ++list) {
      // The whole of list 1 is copied before the concentration is set, so the lists differ in that
      // one field. Lists 2 and 3 copy a list 1 that already holds 0.03 M, which the next line
      // replaces with 0.1 or 0.3.
      state->list(list) = state->list(1);
      state->list(list).ion1_external_conc = external_M[list - 1];
      state->use_paramlist[static_cast<std::size_t>(list)] = list == 1 ? 1 : 0;
      const auto current = barrier_model_current(*state, list, voltage_mV);
      ASSERT_TRUE(current);
      std::string text = "MVPA\n";
      for (std::size_t i = 0; i < voltage_mV.size(); ++i) {
        char line[80];
        // The file takes volts while the model was asked in millivolts, so -100 mV is written as
        // -0.100000. Nine decimals in the exponent form keep ten significant digits of the
        // current, well below the tolerance the fit is held to.
        std::snprintf(line, sizeof line, "%.6f,%.9e\n", voltage_mV[i] / 1000.0, (*current)[i]);
        text += line;
      }
      testing::write_file("c" + std::to_string(list) + ".iv", text);
    }
    state->barrier_ga1 = kSeeds.at("barrier_ga1");
    state->barrier_ga2 = kSeeds.at("barrier_ga2");
    state->barrier_dd3 = kSeeds.at("barrier_dd3");
    ASSERT_TRUE(save_param_file(*state, "param.def").is_written);
    // Kept after saving, so that a test can compare a held variable in the fitted file with the
    // value it started from.
    seeded_ = std::move(state);
  }

  // As a member it is constructed before SetUp runs, so the directory exists before the curves and
  // param.def are written under relative names.
  testing::ScratchDir dir_;
  std::unique_ptr<ModelState> seeded_;
};

// Runs the fit once, then checks the result twice: the JSON report against the truth, and the
// written parameter file against the report.
TEST_F(BarrierCurves, GlobalFitRecoversTheProfileAndWritesTheParameterFile) {
  const auto result = run_cli(std::string(kThreeCurves) +
                              "--free barrier_ga1,barrier_ga2,barrier_dd3 --starts 2 --json "
                              "-o fitted.def");
  ASSERT_EQ(result.status, 0) << result.err;
  const auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["model"], "barrier");
  EXPECT_EQ(report["outcome"]["end"], "converged");
  EXPECT_EQ(report["outcome"]["starts"], 2);
  EXPECT_EQ(report["curves"][2]["file"], "c3.iv");
  EXPECT_EQ(report["curves"][2]["list"], 3);
  // Three curves of 21 voltages give 63 points, and 63 less the 3 freed variables leaves 60
  // degrees of freedom.
  EXPECT_EQ(report["statistics"]["points"], 63);
  EXPECT_EQ(report["statistics"]["free_parameters"], 3);
  EXPECT_EQ(report["statistics"]["dof"], 60);
  EXPECT_EQ(report["statistics"]["correlation"].size(), 3u);
  // Residuals run curve by curve in the order given, so index 62 is the last point of the third
  // curve, at +100 mV. The curve index counts from 0, hence 2 here, while the list number of the
  // same curve is 3.
  ASSERT_EQ(report["residuals"].size(), 63u);
  EXPECT_EQ(report["residuals"][62]["curve"], 2);
  EXPECT_DOUBLE_EQ(report["residuals"][62]["voltage_mV"].get<double>(), 100.0);

  // Held variables are reported as well: three freed and six held make nine.
  ASSERT_EQ(report["parameters"].size(), 9u);
  auto fitted = testing::fresh_state();
  ASSERT_TRUE(load_param_file(*fitted, "fitted.def").is_read);
  const std::map<std::string, double> written = {{"barrier_ga1", fitted->barrier_ga1},
                                                 {"barrier_ga2", fitted->barrier_ga2},
                                                 {"barrier_ga3", fitted->barrier_ga3},
                                                 {"barrier_gb1", fitted->barrier_gb1},
                                                 {"barrier_dd3", fitted->barrier_dd3}};
  for (const auto& p : report["parameters"]) {
    const std::string name = p["name"];
    const double value = p["value"];
    if (written.count(name)) {
      // The file holds 7 significant digits.
      EXPECT_TRUE(testing::near_rel(written.at(name), value, 1e-6)) << name;
    }
    // Names in kTruth are exactly the ones passed to --free. The rest were held, so they must
    // carry null instead of a number for the error and the interval.
    if (kTruth.count(name)) {
      // Noise-free curves, read in single precision: recovered within 0.1 %.
      EXPECT_TRUE(p["free"]);
      EXPECT_TRUE(testing::near_rel(value, kTruth.at(name), 1e-3)) << name;
      ASSERT_TRUE(p["ci95"].is_array()) << name;
      EXPECT_LE(p["ci95"][0].get<double>(), value) << name;
      EXPECT_GE(p["ci95"][1].get<double>(), value) << name;
      EXPECT_TRUE(p["se"].is_number()) << name;
      EXPECT_TRUE(p["determined"]) << name;
    } else {
      EXPECT_FALSE(p["free"]) << name;
      EXPECT_TRUE(p["se"].is_null()) << name;
      EXPECT_TRUE(p["ci95"].is_null()) << name;
    }
  }
  // The command gives no --limit, so these are the bounds the fit uses by default.
  EXPECT_EQ(report["parameters"][0]["limits"], nlohmann::json::array({0.0, 20.0}));
  // What was held keeps the value it was read with.
  EXPECT_EQ(fitted->barrier_gb1, seeded_->barrier_gb1);
  // List 2 must keep its own 0.1 M through both param.def and fitted.def, and not take list 1's
  // 0.03 M.
  EXPECT_EQ(fitted->list(2).ion1_external_conc, 0.1);
}

// Three replicates at every voltage, spread by +d, 0, -d about the model's current: `data
// --average` gives back the model's curve with the SD of its mean, d / sqrt(3), in an SD column
// and the count 3 after it, and the fit with sd weights says so, states n and advises against
// 1/SD² weights from so few replicates, with a chi-square that the noise-free means meet with
// room to spare.
TEST_F(BarrierCurves, AveragedReplicatesFeedSdWeights) {
  // Each curve passes through three files: c1.iv is the model's curve, rc1.iv its replicates and
  // ac1.iv their average, which the fit then reads.
  for (int list = 1; list <= 3; ++list) {
    const std::string name = "c" + std::to_string(list) + ".iv";
    std::istringstream curve(testing::read_file(name));
    std::string line, replicates = "MVPA\n";
    // Drops the type line, since the replicate file starts with its own.
    std::getline(curve, line);
    while (std::getline(curve, line)) {
      double volts = 0, current = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf", &volts, &current), 2);
      // The constant 0.05 keeps the spread above zero where the current vanishes, as sd weights
      // refuse a point without a positive SD. The sample SD of +d, 0, -d is sqrt(2d²/2) = d; a
      // current of 10 gives d = 0.25 and an SD of the mean of about 0.144.
      const double d = 0.02 * std::abs(current) + 0.05;
      for (double offset : {d, 0.0, -d}) {
        char text[80];
        std::snprintf(text, sizeof text, "%.6f,%.9e\n", volts, current + offset);
        replicates += text;
      }
    }
    testing::write_file("r" + name, replicates);
    const auto averaged = run_cli("data r" + name + " --average -o a" + name + " --json");
    ASSERT_EQ(averaged.status, 0) << averaged.err;
    const auto report = nlohmann::json::parse(averaged.out);
    EXPECT_EQ(report["points"], 21);
    EXPECT_EQ(report["sd"], true);
    const std::string written = testing::read_file("a" + name);
    EXPECT_EQ(written.rfind("MVPA SD N\n", 0), 0u);
    double volts = 0, mean = 0, sd = 0, count = 0;
    // The header is ten characters long with its newline, so the scan starts at the first data
    // row.
    ASSERT_EQ(std::sscanf(written.c_str() + 10, "%lf, %lf, %lf, %lf", &volts, &mean, &sd, &count),
              4);
    // The offsets cancel, so the written mean stands for the model's current and d can be worked
    // out again from it.
    EXPECT_TRUE(testing::near_rel(sd, (0.02 * std::abs(mean) + 0.05) / std::sqrt(3.0), 1e-5));
    EXPECT_EQ(count, 3.0);
  }
  const auto result = run_cli(
      "fit --model barrier -d ac1.iv@1 -d ac2.iv@2 -d ac3.iv@3 --free barrier_ga1,barrier_ga2,"
      "barrier_dd3 --starts 2 --weight sd --json");
  ASSERT_EQ(result.status, 0) << result.err;
  const auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["weighting"], "sd");
  ASSERT_EQ(report["weighting_notes"].size(), 1u);
  const std::string note = report["weighting_notes"][0];
  EXPECT_NE(note.find("n = 3 replicates"), std::string::npos) << note;
  EXPECT_NE(note.find("prefer relative weights"), std::string::npos) << note;
  EXPECT_EQ(report["intervals"], "profile");
  ASSERT_TRUE(report["statistics"]["chi_square"].is_number());
  // The means lie almost on the fitted curve, so chi-square is close to 0 on 60 degrees of freedom
  // and its upper-tail probability close to 1.
  EXPECT_GT(report["statistics"]["chi_square_p"].get<double>(), 0.99);
  for (const auto& p : report["parameters"]) {
    if (!kTruth.count(p["name"])) continue;
    EXPECT_TRUE(testing::near_rel(p["value"].get<double>(), kTruth.at(p["name"]), 1e-3));
    // A profile interval can be reported in pieces; here there must be a single one, equal to the
    // plain interval.
    ASSERT_EQ(p["ci95_pieces"].size(), 1u);
    EXPECT_EQ(p["ci95_pieces"][0], p["ci95"]);
  }
  const auto text = run_cli(
      "fit --model barrier -d ac1.iv@1 -d ac2.iv@2 -d ac3.iv@3 --free barrier_ga1,barrier_ga2,"
      "barrier_dd3 --starts 2 --weight sd --intervals linear");
  EXPECT_NE(text.out.find("Error model: sd: each point weighted by 1/SD²"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("Chi-square: "), std::string::npos);
  EXPECT_NE(text.out.find("Intervals: linear"), std::string::npos);
}

TEST_F(BarrierCurves, TextReportIsATableWithHeldVariablesMarked) {
  // --hold of the other six frees what --free named above.
  const auto result = run_cli(std::string(kThreeCurves) +
                              "--hold barrier_ga3,barrier_gb1,barrier_gb2 --hold "
                              "barrier_gb3,barrier_dd2,barrier_dd4 --starts 2");
  ASSERT_EQ(result.status, 0) << result.err;
  // Searching backwards from position 0 can match only at the start, so this pins the opening
  // lines in order and leaves the evaluation count open.
  EXPECT_EQ(result.out.rfind("model: barrier\ncurves: c1.iv@1, c2.iv@2, c3.iv@3\nevaluations: ", 0),
            0u)
      << result.out;
  EXPECT_NE(result.out.find("\noutcome: Converged"), std::string::npos) << result.out;
  // The table runs from its header to the statistics.
  std::map<std::string, std::string> rows;
  std::string header;
  std::istringstream lines(result.out);
  // Lines before the header are skipped, so a variable named earlier in the report is not taken
  // for a table row.
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Points:", 0) == 0) break;
    if (header.empty()) {
      if (line.find("parameter") != std::string::npos) header = line;
      continue;
    }
    for (const char* name : {"barrier_ga1", "barrier_ga2", "barrier_dd3", "barrier_gb2"}) {
      if (line.find(std::string(name) + ' ') != std::string::npos) rows[name] = line;
    }
  }
  // All four rows must be present before they are looked up: operator[] would add an empty string
  // for a missing one, and the check that barrier_ga1 is not held would then pass on nothing.
  ASSERT_EQ(rows.size(), 4u) << result.out;
  EXPECT_NE(rows["barrier_gb2"].find("held"), std::string::npos);
  EXPECT_EQ(rows["barrier_ga1"].find("held"), std::string::npos);
  // Columns line up: every unit under the header's "unit".
  EXPECT_EQ(rows["barrier_ga1"].find("kT"), header.find("unit")) << result.out;
  EXPECT_EQ(rows["barrier_dd3"].find("fraction"), header.find("unit")) << result.out;
}

TEST_F(BarrierCurves, Refusals) {
  // A readable curve file of the flux type, so its refusal is about what it holds and not about
  // its form.
  testing::write_file("flux.iv", "FLX3\n-0.1,1,2,3\n-0.05,1,2,3\n0,1,2,3\n0.05,1,2,3\n0.1,1,2,3\n");
  struct Case {
    std::string args;
    int status;
    std::string message;  // part of standard error
  };
  // Status 2 marks a command line that is wrong in itself, status 1 one that fails on the data or
  // the fit. Limits of 5,1 are reversed and give 2, while 0.5,0.5 passes as an option and is
  // refused by the fit with 1.
  const Case cases[] = {
      {"--free barrier_ga1,barrier_xx", 2,
       "unknown variable 'barrier_xx' (the barrier fit's variables are barrier_ga1,"},
      {"--model pnp --hold step_baseline,radius", 2,
       "unknown variable 'radius' (the PNP fit's variables are step_baseline, pore_radius,"},
      {"--free barrier_ga1 --hold barrier_ga1", 2, "every variable is held"},
      {"-d c1.iv@0", 2, "CURVE@LIST with LIST a parameter list from 1 to 9: c1.iv@0"},
      {"-d c1.iv@10", 2, "c1.iv@10"},
      {"-d c1.iv@two", 2, "c1.iv@two"},
      {"-d missing.iv@2", 1, "no measured curve could be read from missing.iv"},
      {"-d flux.iv", 1, "flux.iv holds fluxes"},
      {"--limit barrier_dd3=0.5,0.5", 1, "barrier_dd3 cannot be fitted between its limits"},
      {"--limit kd=1,2", 2, "--limit takes NAME=LOW,HIGH with NAME one of barrier_ga1,"},
      {"--block external", 2, "--block applies to the Woodhull fit only"},
      {"--iterations 0", 2, "--iterations"},
      {"--starts 0", 2, "--starts"},
      {"--starts 1000000000", 2, "--starts takes a whole number from 1 to 10000: 1000000000"},
      {"--iterations 20000", 2, "--iterations takes a whole number from 1 to 10000"},
      {"--limit barrier_ga1=5,1", 2,
       "--limit barrier_ga1: the low limit 5 is above the high limit 1"},
      {"--weight sd", 1,
       "sd weights need a standard deviation above 0 at every point; point 1 "
       "of c1.iv (-100 mV) has none"},
      {"--weight often", 2, "--weight"},
  };
  for (const Case& c : cases) {
    // A case spells out the model or the curve only when it tests them. For example "--starts 0"
    // runs as "fit --model barrier -d c1.iv --starts 0", while a case with its own -d gets no
    // second curve.
    const std::string model = c.args.find("--model") == std::string::npos ? "--model barrier " : "";
    const std::string curve = c.args.find("-d ") == std::string::npos ? "-d c1.iv " : "";
    const auto result = run_cli("fit " + model + curve + c.args);
    EXPECT_EQ(result.status, c.status) << c.args;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.args << '\n' << result.err;
    // Both report forms contain this word, so its absence shows that no fit result was printed
    // beside the refusal.
    EXPECT_EQ(result.out.find("outcome"), std::string::npos) << c.args;
  }
}

}  // namespace
}  // namespace kv
