// The numbers a fit shows (the fit window's table, Copy results and the CSV, all from one
// rounding) agree with the JSON report's full-precision numbers to every digit shown, and none is
// shown as a number it is not: the barrier fit of the example curve with all nine variables free,
// whose linear standard errors are far larger than its profile intervals.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "commands/fit_display.h"
#include "commands/fit_results_export.h"
#include "io/param_file.h"
#include "model_fit/barrier_fit.h"
#include "requests/fit_report_json.h"
#include "requests/fit_request.h"
#include "test_paths.h"
#include "test_support.h"

namespace kv::display_digits {
namespace {

// The numbers of a cell ("8.83", "[6.43, 7.21] ∪ [7.35, 9.24]", "1.2e-05") in order.
std::vector<std::string> numbers_in(const std::string& cell) {
  static const std::regex number(R"(-?[0-9]+(\.[0-9]+)?(e[-+][0-9]+)?)");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), number);
       it != std::sregex_iterator(); ++it)
    found.push_back(it->str());
  return found;
}

// Half a unit of the last digit shown.
double half_last_digit(const std::string& shown) {
  const auto e = shown.find('e');
  const std::string mantissa = shown.substr(0, e);
  const auto point = mantissa.find('.');
  // A whole number's trailing zeros hold its place, not digits: 130000 has two.
  const int decimals =
      point != std::string::npos ? static_cast<int>(mantissa.size() - point - 1)
      : mantissa.find_last_not_of("0-") == std::string::npos
          ? 0
          : -static_cast<int>(mantissa.size() - 1 - mantissa.find_last_not_of('0'));
  const int exponent = e == std::string::npos ? 0 : std::stoi(shown.substr(e + 1));
  return 0.5 * std::pow(10.0, exponent - decimals);
}

// `shown` is `exact` to its last digit, and not 0 unless `exact` rounds to 0 at that digit
// while keeping a significant digit is impossible (it never is: 0 is shown only for 0).
::testing::AssertionResult shows(const std::string& shown, double exact) {
  const double value = std::stod(shown);
  if (std::abs(value - exact) > half_last_digit(shown) * (1.0 + 1e-9))
    return ::testing::AssertionFailure() << shown << " is not " << exact << " to its digits";
  if (value == 0.0 && exact != 0.0)
    return ::testing::AssertionFailure() << exact << " shown as " << shown;
  return ::testing::AssertionSuccess();
}

// The JSON's numbers of a parameter in the order a row shows them: value, SE, region pieces.
std::vector<double> json_numbers(const nlohmann::ordered_json& p) {
  std::vector<double> numbers{p["value"].get<double>()};
  if (!p["se"].is_null()) numbers.push_back(p["se"].get<double>());
  if (!p["ci95_pieces"].is_null())
    for (const auto& piece : p["ci95_pieces"])
      for (const auto& end : piece) numbers.push_back(end.get<double>());
  return numbers;
}

TEST(FitDisplayDigits, ShownNumbersAreTheJsonsToTheirDigits) {
  auto state = testing::fresh_state();
  const ParamFileRead read = load_param_file(*state, std::string(KV_EXAMPLES_DIR) + "/param.def");
  ASSERT_TRUE(read.is_read) << read.reason;
  Messages messages;
  std::string error;
  const auto curve =
      read_measured_current(std::string(KV_EXAMPLES_DIR) + "/na_mvpa.iv", messages, error);
  ASSERT_TRUE(curve.has_value()) << error;
  ModelFitSettings settings;
  settings.free.assign(9, true);
  const std::vector<FitPair> pairs{{*curve, 2}};
  const ModelFitRun run = fit_barrier(*state, pairs, settings, nullptr);
  ASSERT_NE(run.report.end, FitEnd::Failed) << outcome_summary(run.report);
  const auto json = model_fit_json("barrier", pairs, run.report);
  const auto& parameters = json["parameters"];
  ASSERT_EQ(parameters.size(), 9u);

  // Copy results and the CSV: Value, SE, then the region's cell.
  const ResultCells cells = fit_results_cells("fit", run.report);
  ModelFitTableInput input;
  input.free = settings.free;
  input.report = &run.report;
  const TableContent table = model_fit_table(input);
  for (std::size_t i = 0; i < 9; ++i) {
    const auto& p = parameters[i];
    SCOPED_TRACE(p["name"].get<std::string>());
    const std::vector<double> exact = json_numbers(p);
    const auto& row = cells.at(3 + i);
    ASSERT_EQ(row.at(1), p["name"].get<std::string>());
    const auto& window = table.rows.at(i).cells;
    for (const std::vector<std::string>& shown :
         {std::vector<std::string>{row[2], row[4], row[7]},
          std::vector<std::string>{window[6], window[7], window[8]}}) {
      std::vector<std::string> numbers;
      for (const std::string& cell : shown)
        for (const std::string& n : numbers_in(cell)) numbers.push_back(n);
      ASSERT_EQ(numbers.size(), exact.size()) << shown[0] << " " << shown[1] << " " << shown[2];
      for (std::size_t k = 0; k < exact.size(); ++k) EXPECT_TRUE(shows(numbers[k], exact[k]));
    }
    if (!p["ci95"].is_null()) {
      EXPECT_TRUE(shows(row.at(5), p["ci95"][0].get<double>()));
      EXPECT_TRUE(shows(row.at(6), p["ci95"][1].get<double>()));
    }
  }
}

}  // namespace
}  // namespace kv::display_digits
