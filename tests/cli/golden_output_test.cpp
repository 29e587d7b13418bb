// The command line's whole output on the examples (exit status, standard output, standard
// error and every file left in the working directory) against recorded outputs, so that a
// change inside the program cannot change what a script sees. KV_UPDATE_GOLDEN=1 records them
// anew from the built program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

struct GoldenCase {
  const char* name;  // golden file tests/cli/golden/NAME.txt
  const char* args;  // {recordings} stands for the recordings folder
};

const GoldenCase kCases[] = {
    {"run_ghk", "run ghk"},
    {"run_ghk_json_export", "run ghk --json -e ghk.iv"},
    {"run_ghk_flux_json", "run ghk --flux --json -e flux.iv"},
    {"run_barrier", "run barrier"},
    {"run_barrier_flux_json", "run barrier -l 2 --flux --json -e flux.iv"},
    // Every list runs with the ramp and concentrations of the first list in use.
    {"run_barrier_two_lists", "run barrier -l 1,2 --json"},
    {"run_woodhull", "run woodhull"},
    {"run_woodhull_json", "run woodhull --json -e wood.iv"},
    {"run_pnp", "run pnp -l 1"},
    {"run_pnp_json", "run pnp -l 1,2 --json"},
    {"run_pnp_profile_json", "run pnp -l 1 --profile --json"},
    {"run_pnp_profile_plot", "run pnp -l 2 --profile --plot fig.svg"},
    {"run_woodhull_plot", "run woodhull --temperature 310 --plot fig.svg"},
    {"fit", "fit -d spermine_block.iv --rng-seed 1"},
    {"fit_json_export_plot",
     "fit -d spermine_block.iv --rng-seed 1 --json -e fitted.csv --plot fit.svg"},
    {"fit_run_model_json", "fit -d spermine_block.iv --rng-seed 1 --run-model --json"},
    {"fit_permeant_json",
     "fit -d spermine_multi.iv --block permeant --iterations 20 --rng-seed 2 --json"},
    {"fit_limits_seeds",
     "fit -d spermine_block.iv --block external --kd 3e-4 --limit kd=1e-5,1e-2 --tolerance 1e-6 "
     "--rng-seed 3"},
    {"fit_no_blocked_currents", "fit -d kcl_flux.iv --rng-seed 1"},
    {"fit_missing_data", "fit -d missing.iv --rng-seed 1"},
    {"fit_bad_limit", "fit -d spermine_block.iv --limit kd=1 --rng-seed 1"},
    {"fit_barrier_output",
     "fit --model barrier -d na_mvpa.iv --free barrier_ga1,barrier_ga2,barrier_dd3 -o fitted.def"},
    {"fit_barrier_json",
     "fit --model barrier -d na_mvpa.iv@2 --hold barrier_dd2,barrier_dd4 "
     "--starts 2 --rng-seed 5 --json"},
    {"params", "params param.def -o out.def"},
    {"params_missing", "params missing.def -o out.def"},
    {"params_not_a_parameter_file", "params na_mvpa.iv -o out.def"},
    {"data_json", "data na_mvpa.iv --json"},
    {"data_thin_smooth", "data spermine_block.iv --thin 2 --smooth 3 -o out.iv --json"},
    {"data_sort", "data kcl_flux.iv --sort -o out.iv"},
    {"data_multwood", "data spermine_multi.iv --smooth 99 -o out.iv"},
    {"data_missing", "data missing.iv"},
    {"data_bad_thin", "data na_mvpa.iv --thin 0"},
    {"iv_ramp_output",
     "iv {recordings}/model_vc_ramp.abf --ramp --window 51.85,101.85 --sweeps 1-50 --leak=-80,-70 "
     "-o ramp.iv"},
    {"iv_blocked_json",
     "iv {recordings}/14o16001_vc_pair_step.abf --blocked {recordings}/14o16001_vc_pair_step.abf "
     "--conc 1e-4 --blocker-side internal --json -o block.iv"},
    {"iv_no_step_epoch", "iv {recordings}/model_vc_ramp.abf --json"},
};

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Status, both streams and the files of the working directory (sorted by name; examples left
// as they were are passed over) as one text,
// with the working directory and the recordings folder written as placeholders.
std::string describe_run(const testing::CliResult& result, const fs::path& dir) {
  std::string text = "status " + std::to_string(result.status) + "\n";
  text += "--- stdout\n" + result.out + "\n--- stderr\n" + result.err + "\n";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const fs::path example = fs::path(KV_EXAMPLES_DIR) / entry.path().filename();
    const bool is_untouched_example =
        fs::exists(example) && testing::read_file(example) == testing::read_file(entry.path());
    if (!is_untouched_example) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    text += "--- file " + name + "\n" + testing::read_file(dir / name) + "\n";
  }
  replace_all(text, fs::canonical(dir).string(), "{dir}");
  replace_all(text, dir.string(), "{dir}");
  replace_all(text, KV_RECORDINGS_DIR, "{recordings}");
  return text;
}

class GoldenOutput : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenOutput, MatchesTheRecordedOutput) {
  const GoldenCase& c = GetParam();
  const fs::path golden = fs::path(KV_GOLDEN_DIR) / (std::string(c.name) + ".txt");
  std::string args = c.args;
  replace_all(args, "{recordings}", KV_RECORDINGS_DIR);
  std::string actual;
  {
    testing::ScratchDir dir;
    for (const auto& example : fs::directory_iterator(KV_EXAMPLES_DIR)) {
      fs::copy_file(example.path(), example.path().filename());
    }
    actual = describe_run(testing::run_cli(args), dir.path());
  }
  if (std::getenv("KV_UPDATE_GOLDEN")) {
    testing::write_file(golden, actual);
    GTEST_SKIP() << "recorded " << golden;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden;
  EXPECT_EQ(actual, testing::read_file(golden)) << c.args;
}

INSTANTIATE_TEST_SUITE_P(Cli, GoldenOutput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv
