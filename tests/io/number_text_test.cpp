/*
 * Checks number text against the C library's conventions: written values must match printf,
 * scanned texts must stop where scanf would, and a float's shortest text must read back as the
 * same float. Scans report through converted, in_range and end, and the failures tested leave the
 * target variable as it was.
 */
#include "io/number_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

namespace kv {
namespace {

std::string printf_text(const char* format, double value) {
  // Wide enough for %lf of 1e300, which needs 301 digits, a point and 6 decimals.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

TEST(NumberText, WritesExactlyAsPrintfInTheCLocale) {
  for (double v : {0.0, -0.0, 1.0, -1.0, 296.0, 1e-5, -2.5e-12, 0.1, 123456789.0, 9.9999995e-3,
                   1e300, -4.9e-324, 0.0999, -0.0999, 1e-7, 12345.6789}) {
    EXPECT_EQ(numtext::le(v), printf_text("%le", v)) << v;
    EXPECT_EQ(numtext::lf(v), printf_text("%lf", v)) << v;
  }
}

TEST(NumberText, ScansAsScanfDoes) {
  struct Case {
    const char* text;
    bool converted, in_range;
    double value;
    std::size_t end;
  };
  // end counts the blanks skipped: two spaces and the six characters of 1.5e-3 give 8. nan and
  // 1e999 convert but are not in range, so value stays 0.0.
  const Case cases[] = {
      {"  1.5e-3 rest", true, true, 1.5e-3, 8},
      {"+2", true, true, 2.0, 2},
      {"-.5,", true, true, -0.5, 3},
      {"7abc", true, true, 7.0, 1},
      {"abc", false, false, 0.0, 0},
      {"", false, false, 0.0, 0},
      {"+-1", false, false, 0.0, 0},
      {"nan", true, false, 0.0, 3},
      {"1e999", true, false, 0.0, 5},
  };
  for (const Case& c : cases) {
    double value = 0.0;
    const numtext::Scan scan = numtext::scan_double(c.text, 0, value);
    EXPECT_EQ(scan.converted, c.converted) << c.text;
    EXPECT_EQ(scan.in_range, c.in_range) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    if (c.converted) {
      EXPECT_EQ(scan.end, c.end) << c.text;
    }
  }
  // A number too large for 32 bits leaves i at 5; 1.5 is read up to the point, as 1.
  std::int32_t i = 5;
  EXPECT_FALSE(numtext::scan_int32("99999999999", 0, i).in_range);
  EXPECT_EQ(i, 5);
  EXPECT_TRUE(numtext::scan_int32("1.5", 0, i).in_range);
  EXPECT_EQ(i, 1);
}

TEST(NumberText, ShortestFloatTextReadsBackExactly) {
  for (float v : {0.1f, -5.2f, 1.17549435e-38f, 3.4028235e38f, 1e-5f, 123.456f}) {
    float back = 0.0f;
    const std::string text = numtext::shortest(v);
    ASSERT_TRUE(numtext::scan_float(text, 0, back).in_range) << text;
    EXPECT_EQ(back, v) << text;
  }
}

}  // namespace
}  // namespace kv
