// The curve table: columns per curve held, empty cells below a shorter curve, numbers that
// read back as the values held, and the tab-separated text a spreadsheet takes.
#include "panels/curve_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "test_support.h"

namespace kv {
namespace {

using Headers = std::vector<std::string>;

// The measured curve has three points and the simulated one two, so the third row shows how the
// shorter curve is padded.
TEST(CurveTable, ColumnsPerCurveWithEmptyCellsBelowTheShorterCurve) {
  auto s = kv::testing::fresh_state();
  s->RAWDATAIV = 1;
  s->RAWDATATYPE = RAW_WOOD;
  s->num_data_points = 3;
  for (int i = 0; i < 3; ++i) {
    // Gives -100, -50 and 0 mV, with currents of -0.1, 0 and 0.1 pA on the next line.
    s->data_voltage[i] = -100.0f + 50.0f * i;
    s->data_current[i] = 0.1f * (i - 1);  // 0.1f has no short decimal form as a double
    s->data_blocked_current[i] = -2.5f;
  }
  s->DATATYPE = CURVE_CURRENT;
  s->num_simulated_pts = 2;
  // The cell is expected to read plain "-100", so formatting has to round away the last bits of
  // the double.
  s->x[0] = -100.00000000000001;  // a ramp built by adding steps
  s->x[1] = 100.0;
  // A third has no finite decimal form, so its cell shows the precision kept: twelve significant
  // digits.
  s->current[0] = -1.0 / 3.0;
  s->current[1] = 12.0;

  const TableContent table = curve_table(*s);
  EXPECT_EQ(table.headers, (Headers{"Measured V (mV)", "Measured I (pA)", "Measured blocked I (pA)",
                                    "Simulated V (mV)", "Simulated I (pA)"}));
  // Ends the test on a wrong row count, because rows[2] is read below.
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[0].cells, (Headers{"-100", "-0.1", "-2.5", "-100", "-0.333333333333"}));
  EXPECT_EQ(table.rows[2].cells, (Headers{"0", "0.1", "-2.5", "", ""}));

  const std::string text = tab_separated(table);
  // Empty cells keep their tabs: five cells need four tabs, and without the last two a spreadsheet
  // would see a shorter row. The leading newline ties the match to the start of a line.
  EXPECT_NE(text.find("\n0\t0.1\t-2.5\t\t\n"), std::string::npos) << text;
  // One header line and three rows, each ended by a newline.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

TEST(CurveTable, KindsOfCurvesGiveTheirOwnColumns) {
  struct Case {
    const char* name;
    std::uint8_t raw, sd, simulated, previous;
    Headers headers;
  };
  const Case cases[] = {
      {"nothing held", RAW_NONE, 0, CURVE_NONE, CURVE_NONE, {}},
      {"MVPA with SD",
       RAW_MVPA,
       1,
       CURVE_NONE,
       CURVE_NONE,
       {"Measured V (mV)", "Measured I (pA)", "Measured I SD (pA)"}},
      {"MULTWOOD",
       RAW_MULTWOOD,
       0,
       CURVE_NONE,
       CURVE_NONE,
       {"Measured V (mV)", "Measured I (pA)", "Measured blocked I (pA)",
        "Measured blocker inside (M)", "Measured blocker outside (M)"}},
      {"Woodhull run and a previous flux curve",
       RAW_NONE,
       0,
       CURVE_WOODHULL,
       CURVE_FLUX2,
       {"Simulated V (mV)", "Simulated I (pA)", "Simulated blocked I (pA)", "Previous V (mV)",
        "Previous flux 1 (million ions/s)", "Previous flux 2 (million ions/s)"}},
  };
  for (const Case& c : cases) {
    auto s = kv::testing::fresh_state();
    s->RAWDATAIV = c.raw != RAW_NONE;
    s->RAWDATATYPE = c.raw;
    s->RAWDATASD = c.sd;
    // Point counts are set even when the case holds no such curve, so a leftover count must not
    // add rows. The differing lengths, 5 and 4, show which curve set the height of the table.
    s->num_data_points = 5;
    s->DATATYPE = c.simulated;
    s->num_simulated_pts = 4;
    s->LASTDATATYPE = c.previous;
    s->last_num_simulated_pts = 4;
    const TableContent table = curve_table(*s);
    EXPECT_EQ(table.headers, c.headers) << c.name;
    // Measured data gives 5 rows, simulated or previous curves alone give 4, and a table without
    // columns has none.
    EXPECT_EQ(table.rows.size(), c.headers.empty() ? 0u : (c.raw != RAW_NONE ? 5u : 4u)) << c.name;
  }
}

}  // namespace
}  // namespace kv
