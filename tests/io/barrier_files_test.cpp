/*
 * Checks the text files that carry a barrier model's input and results. save_barrier_param turns
 * one parameter list and the barrier settings of a ModelState into thedat.dat, icons.dat and
 * oithe.dat, and the two readers take voltage and current columns back out of othe1.dat. The file
 * names are fixed and relative, so each test first makes a ScratchDir to work in. A successful
 * save also removes an existing othe1.dat, which keeps results from outliving the input they
 * belong to.
 */
#include "io/barrier_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace kv {
namespace {

using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

int count_lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The search starts at size() - 2 to step over the closing newline, so the returned line still
// carries its own newline and is compared with texts such as "22\n". A text of one line has no
// earlier newline and comes back whole.
std::string last_line(const std::string& text) {
  const auto end = text.rfind('\n', text.size() - 2);
  return text.substr(end == std::string::npos ? 0 : end + 1);
}

// Ion 1 and ion 2 with different concentrations inside and out, so that a swapped column shows.
void set_ramp(ModelState& s, double initial_V, double final_V, double step_V) {
  // The same list number has to be passed to save_barrier_param, or these values are not the ones
  // written.
  ParamList& l = s.list(2);
  // Concentrations are set in M and written times 1000: 0.1 becomes 100.000000 in the files.
  l.ion1_external_conc = 0.1;
  l.ion2_external_conc = 0.02;
  l.ion1_internal_conc = 0.005;
  l.ion2_internal_conc = 0.0001;
  l.initial_voltage = initial_V;
  l.final_voltage = final_V;
  l.voltage_step = step_V;
}

TEST(SaveBarrierParam, WritesTheThreeInputFilesByteExactly) {
  ScratchDir dir;
  auto s = testing::fresh_state();
  set_ramp(*s, -0.01, 0.01, 0.01);
  s->barrier_ga1 = 8.0;
  s->barrier_ga2 = -2.5;
  s->barrier_ga3 = 7.25;
  s->barrier_gb1 = 500.0;
  s->barrier_gb2 = -0.01;
  s->barrier_gb3 = 500.0;
  s->barrier_dd2 = 0.2;
  s->barrier_dd3 = 0.5;
  s->barrier_dd4 = 0.8;
  // The valences are written as whole numbers cut toward zero: 1.7 gives 1, where rounding would
  // give 2, and -1.2 gives -1.
  s->barrier_valence1 = 1.7;
  s->barrier_valence2 = -1.2;
  s->barrier_valence3 = 2.0;
  write_file("othe1.dat", "old results\n");

  ASSERT_FALSE(save_barrier_param(*s, 2));

  // Each line holds the voltage in mV, a constant 0.0, then ions 1 and 2 outside and ions 1 and 2
  // inside.
  EXPECT_EQ(read_file("thedat.dat"),
            "-10.000000, 0.0, 100.000000, 20.000000, 5.000000, 0.100000\n"
            "0.000000, 0.0, 100.000000, 20.000000, 5.000000, 0.100000\n"
            "10.000000, 0.0, 100.000000, 20.000000, 5.000000, 0.100000\n");
  // The closing 3 is the number of voltages in the ramp -10, 0, 10 mV.
  EXPECT_EQ(read_file("icons.dat"),
            "8.000000, -2.500000, 7.250000\n"
            "500.000000, -0.010000, 500.000000\n"
            "0.200000, 0.500000, 0.800000\n"
            "1, -1, 2\n"
            "0.0, 0.0\n"
            "0.10000D+26, 0.10000D+26, 0.10000D+26, 0.10000D+26\n"
            "3\n");
  // Two lines per voltage: the first number counts the voltages, the second is 1 for the outside
  // pair of concentrations and 2 for the inside pair.
  EXPECT_EQ(read_file("oithe.dat"),
            "1   1    0.00   100.000000    20.000000     1.0\n"
            "1   2    0.00   5.000000    0.100000     1.0\n"
            "2   1    0.00   100.000000    20.000000     1.0\n"
            "2   2    0.00   5.000000    0.100000     1.0\n"
            "3   1    0.00   100.000000    20.000000     1.0\n"
            "3   2    0.00   5.000000    0.100000     1.0\n");
  EXPECT_FALSE(std::filesystem::exists("othe1.dat"));
}

TEST(SaveBarrierParam, RampLengthsAndAnnouncedCount) {
  struct Case {
    const char* name;
    double initial_V, final_V, step_V;
    int lines;
    const char* last_voltage;  // start of the last thedat.dat line
    const char* announced;     // line 7 of icons.dat
  };
  // From -0.1 V in steps of 0.01 V the running sum stays just below 0.1 V after twenty steps,
  // so 110 mV is the last voltage written.
  const Case cases[] = {
      {"rounding carries the ramp past its end", -0.1, 0.1, 0.01, 22, "110.000000,", "22\n"},
      {"ends given in reverse", 0.1, -0.1, 0.01, 22, "110.000000,", "22\n"},
      {"negative step counts by its size", -0.1, 0.1, -0.05, 5, "100.000000,", "5\n"},
      {"one voltage", 0.05, 0.05, 0.01, 1, "50.000000,", "1\n"},
      {"zero step stops at the capacity", -0.05, 0.05, 0.0, 500, "-50.000000,", "499\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    auto s = testing::fresh_state();
    // With a zero step the voltage never reaches its end, so the capacity ends the ramp: 500 lines
    // are written but icons.dat announces 499.
    set_ramp(*s, c.initial_V, c.final_V, c.step_V);
    ASSERT_FALSE(save_barrier_param(*s, 2)) << c.name;
    const std::string ramp = read_file("thedat.dat");
    EXPECT_EQ(count_lines(ramp), c.lines) << c.name;
    // rfind with position 0 matches at the start only, so this is a prefix test.
    EXPECT_EQ(last_line(ramp).rfind(c.last_voltage, 0), 0u) << c.name << ": " << last_line(ramp);
    EXPECT_EQ(last_line(read_file("icons.dat")), c.announced) << c.name;
    // oithe.dat holds a pair for every voltage, not capped at 499.
    EXPECT_EQ(count_lines(read_file("oithe.dat")), 2 * c.lines) << c.name;
  }
}

TEST(SaveBarrierParam, ReportsAFileThatCannotBeCreatedAndKeepsTheOldResult) {
  ScratchDir dir;
  auto s = testing::fresh_state();
  set_ramp(*s, 0.0, 0.0, 0.01);
  // A directory already holding the name makes creating the file fail.
  std::filesystem::create_directory("icons.dat");
  write_file("othe1.dat", "old results\n");

  const auto error = save_barrier_param(*s, 2);

  ASSERT_TRUE(error);
  EXPECT_EQ(error->file, "icons.dat");
  EXPECT_FALSE(error->reason.empty());
  // The old result goes only after a successful save, so a failed one leaves it readable.
  EXPECT_TRUE(std::filesystem::exists("othe1.dat"));
}

// Two header lines, then rows of voltage, occupancy, net current and the two ion currents. The
// text line ends the data, so the row at 30 after it is in neither result.
constexpr const char* kResults =
    "header line one\n"
    "V occupancy I IA IB\n"
    "-2.000000e+01 0.5 -1.000000e+00 -2.000000e+00 1.000000e+00\n"
    "\n"
    "-1.000000e+01 0.5 -5.000000e-01\n"  // no ion currents
    "+0.000000e+00 0.5 0.0 0.0 0.0\n"
    "1.000000e+01 0.5 x 1.0 2.0\n"  // net current is not a number
    "2.000000e+01 0.5 1.000000e+00 3.000000e+00 -2.000000e+00\n"
    "end of data\n"
    "3.000000e+01 0.5 9.0 9.0 9.0\n";

// Each reader judges a row by the columns it needs itself. The row at -10 lacks ion currents and
// counts for the net current alone; the row at 10 has an unreadable net current and counts for the
// ions alone.
TEST(ReadBarrierResults, TakesTheirColumnsAndSkipsLinesWithoutThem) {
  ScratchDir dir;
  write_file("othe1.dat", kResults);

  const auto iv = read_barrier_iv_results();
  ASSERT_TRUE(iv);
  ASSERT_EQ(iv->n, 4);
  const double iv_x[] = {-20, -10, 0, 20};
  const double iv_current[] = {-1, -0.5, 0, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(iv->x[i], iv_x[i]) << i;
    EXPECT_DOUBLE_EQ(iv->value1[i], iv_current[i]) << i;
  }

  const auto ions = read_barrier_ion_currents();
  ASSERT_TRUE(ions);
  ASSERT_EQ(ions->n, 4);
  const double ion_x[] = {-20, 0, 10, 20};
  const double ion1[] = {-2, 0, 1, 3};
  const double ion2[] = {1, 0, 2, -2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(ions->x[i], ion_x[i]) << i;
    EXPECT_DOUBLE_EQ(ions->value1[i], ion1[i]) << i;
    EXPECT_DOUBLE_EQ(ions->value2[i], ion2[i]) << i;
  }
}

TEST(ReadBarrierResults, StopsAtTheStoreCapacityAndReportsAMissingFile) {
  ScratchDir dir;
  // A missing file gives no result at all, unlike a file without data rows, which gives a result
  // with n equal to 0.
  EXPECT_FALSE(read_barrier_iv_results());
  EXPECT_FALSE(read_barrier_ion_currents());

  std::string text = "h1\nh2\n";
  for (int i = 0; i < 600; ++i) text += std::to_string(i) + " 0 1 2 3\n";
  write_file("othe1.dat", text);
  const auto iv = read_barrier_iv_results();
  ASSERT_TRUE(iv);
  EXPECT_EQ(iv->n, kMaxSimulatedPoints);
  // Rows are numbered from 0, so the 500th row kept has voltage 499 and the remaining hundred are
  // dropped.
  EXPECT_DOUBLE_EQ(iv->x[499], 499.0);

  write_file("othe1.dat", "only one header\n");
  const auto empty = read_barrier_iv_results();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->n, 0);
}

}  // namespace
}  // namespace kv
