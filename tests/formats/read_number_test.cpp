// The one reader of a whole field as a number, in the three forms the file readers use: result
// files (plain), the barrier solver's inputs (d exponents) and the PNP run file (d exponents,
// underflow refused).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "formats/number_text.h"

namespace kv::numtext {
namespace {

constexpr NumberForm kPlain{};
constexpr NumberForm kBarrierInput{.exponent_d = true};
constexpr NumberForm kRunFile{.exponent_d = true, .refuse_underflow = true};

TEST(ReadNumber, EachFormAcceptsAndRefusesItsOwnSpellings) {
  const double nothing = NAN;
  const auto opt = [](double v) { return std::isnan(v) ? std::nullopt : std::optional(v); };
  const struct {
    const char* field;
    double plain, barrier, run_file;
  } cases[] = {
      {"1.500000e-01", 0.15, 0.15, 0.15},
      {"-0.099900", -0.0999, -0.0999, -0.0999},
      {"+5", 5.0, 5.0, 5.0},
      {"+.5", 0.5, 0.5, 0.5},
      {"1.0d0", nothing, 1.0, 1.0},
      {"0.10000D+26", nothing, 1e25, 1e25},
      {"1e-310", 1e-310, 1e-310, nothing},  // underflows to a subnormal
      {"1e-400", nothing, nothing, nothing},
      {"1e400", nothing, nothing, nothing},
      {"+-5", nothing, nothing, nothing},
      {"++5", nothing, nothing, nothing},
      {"+", nothing, nothing, nothing},
      {"", nothing, nothing, nothing},
      {" 1", nothing, nothing, nothing},
      {"1 ", nothing, nothing, nothing},
      {"1.5e", nothing, nothing, nothing},
      {"inf", nothing, nothing, nothing},
      {"nan", nothing, nothing, nothing},
      {"0x10", nothing, nothing, nothing},
      {"1,5", nothing, nothing, nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(read_number(c.field, kPlain), opt(c.plain));
    EXPECT_EQ(read_number(c.field, kBarrierInput), opt(c.barrier));
    EXPECT_EQ(read_number(c.field, kRunFile), opt(c.run_file));
  }
}

// 2^-1074 = 5^1074 / 10^1074, written out to its last digit.
std::string smallest_subnormal_exactly() {
  std::string digits = "1";  // 5^k, most significant digit first
  for (int k = 0; k < 1074; ++k) {
    int carry = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
      const int d = (*it - '0') * 5 + carry;
      *it = static_cast<char>('0' + d % 10);
      carry = d / 10;
    }
    if (carry > 0) digits.insert(digits.begin(), static_cast<char>('0' + carry));
  }
  return "0." + std::string(1074 - digits.size(), '0') + digits;
}

TEST(ReadNumber, OnlyAnInexactSubnormalIsAnUnderflow) {
  EXPECT_FALSE(read_number("4.9406564584124654e-324", kRunFile));  // rounds to 2^-1074
  EXPECT_EQ(read_number(smallest_subnormal_exactly(), kRunFile), std::ldexp(1.0, -1074));
}

}  // namespace
}  // namespace kv::numtext
