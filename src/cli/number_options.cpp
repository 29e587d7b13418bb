/*
 * Checks the text of numeric options: one shared check returns an error message or an empty
 * string, and each validator wraps it, RuledNumber adding the value rule of its field.
 */
#include "cli/number_options.h"

#include <cmath>
#include <string>

#include "io/value_rules.h"

namespace kv::cli {
namespace {

std::string finite_number_error(const std::string& text, bool positive) {
  double value = 0.0;
  std::size_t used = 0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    return "not a number: " + text;
  }
  // stod stops at the first character it cannot use: "12abc" gives used = 2 of 5 and is refused.
  if (used != text.size()) return "not a number: " + text;
  if (!std::isfinite(value)) return "not a finite number: " + text;
  if (positive && !(value > 0.0)) return "not above 0: " + text;
  return {};
}

}  // namespace

const CLI::Validator FiniteNumber(
    [](std::string& text) { return finite_number_error(text, false); }, "FINITE");
CLI::Validator RuledNumber(std::string field) {
  return CLI::Validator(
      [field](std::string& text) {
        std::string error = finite_number_error(text, false);
        if (!error.empty()) return error;
        // stod cannot throw here, since the same text passed the check above.
        const auto refusal = run_refusal(field, std::stod(text));
        return refusal ? "must be " + *refusal + ": " + text : std::string();
      },
      "NUMBER");
}

const CLI::Validator FinitePositiveNumber(
    [](std::string& text) { return finite_number_error(text, true); }, "POSITIVE");

}  // namespace kv::cli
