// The command line's whole output on the examples (exit status, standard output, standard
// error and every file left in the working directory) against recorded outputs, so that a
// change inside the program cannot change what a script sees. Text and whole numbers must
// match exactly; a number printed with decimals may differ from the recorded one by 1e-9 of
// its value or by one unit of its last printed digit (half a unit of rounding on either side),
// so that the solvers' last digits of noise do not count. KV_UPDATE_GOLDEN=1 records them anew
// from the built program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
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
    // A pore of Na+, Cl- and Ca2+: every species' flux and concentration by name.
    {"run_pnp_mixture_json", "run pnp -p ca_na_mixture.def --json"},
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

bool starts_number(std::string_view text, std::size_t at) {
  if (at >= text.size()) return false;
  const auto digit = [&](std::size_t i) {
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
  };
  if (digit(at)) return true;
  if (text[at] == '-' || text[at] == '+') return digit(at + 1) || (text[at + 1] == '.' && digit(at + 2));
  return text[at] == '.' && digit(at + 1);
}

// The length of the number at `at` and one unit of its last printed digit; 0 for a whole
// number written without decimals or exponent (which must match exactly).
std::size_t number_length(std::string_view text, std::size_t at, double& unit) {
  std::size_t i = at;
  if (text[i] == '-' || text[i] == '+') ++i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  int decimals = 0;
  bool is_whole = true;
  if (i < text.size() && text[i] == '.') {
    is_whole = false;
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++decimals;
  }
  int exponent = 0;
  if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E') &&
      (std::isdigit(static_cast<unsigned char>(text[i + 1])) ||
       ((text[i + 1] == '-' || text[i + 1] == '+') && i + 2 < text.size() &&
        std::isdigit(static_cast<unsigned char>(text[i + 2]))))) {
    is_whole = false;
    const std::size_t start = i + 1;
    i = start + 1;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    exponent = std::stoi(std::string(text.substr(start, i - start)));
  }
  unit = is_whole ? 0.0 : std::pow(10.0, exponent - decimals);
  return i - at;
}

// Empty when the texts agree; otherwise where they first differ.
std::string disagreement(std::string_view actual, std::string_view expected) {
  std::size_t a = 0, e = 0;
  const auto where = [&] {
    return "at \"" + std::string(expected.substr(e > 40 ? e - 40 : 0, 80)) + "\" (recorded) vs \"" +
           std::string(actual.substr(a > 40 ? a - 40 : 0, 80)) + "\"";
  };
  while (a < actual.size() && e < expected.size()) {
    const bool after_word = e > 0 && (std::isalpha(static_cast<unsigned char>(expected[e - 1])) ||
                                      expected[e - 1] == '_');
    if (!after_word && starts_number(expected, e) && starts_number(actual, a)) {
      double unit_e = 0.0, unit_a = 0.0;
      const std::size_t length_e = number_length(expected, e, unit_e);
      const std::size_t length_a = number_length(actual, a, unit_a);
      const double x_e = std::stod(std::string(expected.substr(e, length_e)));
      const double x_a = std::stod(std::string(actual.substr(a, length_a)));
      const bool is_whole = unit_e == 0.0 && unit_a == 0.0;
      // A little beyond one unit: the decimal digits are not exact in binary.
      const double tolerance = 1.000001 * std::max({1e-9 * std::abs(x_e), unit_e, unit_a});
      if (is_whole ? x_a != x_e : !(std::abs(x_a - x_e) <= tolerance)) return where();
      a += length_a;
      e += length_e;
      continue;
    }
    if (actual[a] != expected[e]) return where();
    ++a, ++e;
  }
  if (a != actual.size() || e != expected.size()) return where();
  return {};
}

TEST(GoldenComparison, NumbersAgreeToTheirLastPrintedDigit) {
  const struct {
    const char* actual;
    const char* expected;
    bool agree;
  } cases[] = {
      {"I 1.234567e-01 pA", "I 1.234568e-01 pA", true},   // one unit of the last digit
      {"I 1.234565e-01 pA", "I 1.234568e-01 pA", false},  // three units
      {"9.999999e-02", "1.000000e-01", true},
      {"-1.32519e-14 mV", "-6.62594e-15 mV", false},
      {"21 points", "22 points", false},  // counts are exact
      {"barrier_ga1 3", "barrier_ga2 3", false},
      {"x 0.5", "x 0.5 y", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(disagreement(c.actual, c.expected).empty(), c.agree) << c.actual << " / " << c.expected;
  }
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
  const std::string recorded = testing::read_file(golden);
  EXPECT_EQ(disagreement(actual, recorded), "") << c.args << "\n" << actual;
}

INSTANTIATE_TEST_SUITE_P(Cli, GoldenOutput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv
