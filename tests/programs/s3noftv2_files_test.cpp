// Reading of the barrier solver's three input files as the system writes them, the faults
// they can hold, and the layout of a result line.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "s3noftv2/barrier_files.h"
#include "s3noftv2/number_fields.h"
#include "s3noftv2_inputs.h"
#include "test_support.h"

namespace kv::barrier {
namespace {

using kv::barrier::testing::replace_line;
using kv::barrier::testing::SystemInputs;
using kv::barrier::testing::write_system_inputs;
using kv::testing::ScratchDir;

// Checks how the barrier solver's input text becomes numbers, how its three files become one
// BarrierInput, and how results are refused or printed. Most file tests let write_system_inputs
// produce a consistent set, damage one line with replace_line and call read_barrier_input. A fault
// leaves the reading without an input and names a file and line; a warning leaves the input
// usable. The last two tests need no files and build their values directly.
TEST(BarrierInputNumbers, ReadsFixedPointAndBothExponentLetters) {
  // D and E both mark a power of ten, so 0.10000D+26 is 0.1·10²⁶ = 1e25. The whole text must form
  // one finite number: trailing letters, doubled signs, an exponent letter without digits, nan,
  // inf and the overflowing 1e400 all give no value.
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {"-100.000000", -100.0},
      {"0.10000D+26", 1e25},
      {"1.5d-3", 1.5e-3},
      {"2.5E2", 250.0},
      {"+7", 7.0},
      {".5", 0.5},
      {"abc", std::nullopt},
      {"1.0x", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"1e400", std::nullopt},
      {"1D", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parse_number(text), expected) << text;
  }
}

TEST(BarrierInputNumbers, SplitsOnCommasAndBlanksAndNamesTheBadField) {
  // A comma with blanks around it is one separator, blanks or tabs alone also separate, and the
  // carriage return of a DOS line end is dropped.
  const NumberLine line = parse_number_line(" 1,2 , 3\t4  5,\t6\r");
  EXPECT_TRUE(line.error.empty()) << line.error;
  EXPECT_EQ(line.numbers, (std::vector<double>{1, 2, 3, 4, 5, 6}));

  // Fields are counted from 1. Repeated blanks are harmless but repeated commas are not: in 1,, 3
  // the second field is empty and is reported rather than skipped.
  const std::vector<std::pair<std::string, std::string>> faults = {
      {"1, x, 3", "field 2 is not a number: \"x\""},
      {"1,, 3", "empty field 2"},
      {", 1", "empty field 1"},
      {"1, 2,", "empty field after the last comma"},
  };
  for (const auto& [text, error] : faults) {
    EXPECT_EQ(parse_number_line(text).error, error) << text;
  }
}

TEST(BarrierInputFiles, ReadsWhatTheSystemWrites) {
  ScratchDir dir;
  SystemInputs in;
  in.ga[0] = 7.25;
  in.gb[1] = -3.5;
  in.dd[2] = 0.9;
  in.valence[0] = 2.7;   // written as 2
  in.valence[1] = -1.2;  // written as -1
  in.ion2_internal_M = 0.0015;
  // The default ramp from -100 to 100 mV gives five lines, so index 2 below is the middle point.
  ASSERT_EQ(write_system_inputs(dir.path(), in), 5);
  const InputReading reading = read_barrier_input(dir.path());
  ASSERT_TRUE(reading.input) << reading.fault.message();
  EXPECT_TRUE(reading.warnings.empty());
  const BarrierInput& input = *reading.input;
  EXPECT_EQ(input.model.ion1.outer_barrier_kT, 7.25);
  EXPECT_EQ(input.model.ion2.well_kT, -3.5);
  // This barrier was not set above, so the value is the default of SystemInputs. It shows that
  // untouched energies come through unchanged.
  EXPECT_EQ(input.model.ion2.inner_barrier_kT, 500.0);
  EXPECT_EQ(input.model.positions.inner_barrier, 0.9);
  EXPECT_EQ(input.model.ion1.valence, 2.0);
  EXPECT_EQ(input.model.ion2.valence, -1.0);
  ASSERT_EQ(input.points.size(), 5u);
  EXPECT_EQ(input.points.front().voltage_mV, -100.0);
  EXPECT_EQ(input.points.back().voltage_mV, 100.0);
  EXPECT_EQ(input.points[2].solutions.ion1_external_mM, 100.0);
  // The inputs are in mol/L and the files in mM, so 0.0015 M has to come back as 1.5.
  EXPECT_EQ(input.points[2].solutions.ion2_internal_mM, 1.5);
}

TEST(BarrierInputFiles, ComputesThePointsIconsAnnouncesNotEveryLine) {
  ScratchDir dir;
  SystemInputs in;
  in.step_V = 0.0;  // 500 equal voltages, 499 announced
  ASSERT_EQ(write_system_inputs(dir.path(), in), 500);
  const InputReading reading = read_barrier_input(dir.path());
  ASSERT_TRUE(reading.input) << reading.fault.message();
  // The count announced in icons.dat decides how many points are read. The extra 500th line in
  // thedat.dat is neither computed nor warned about.
  EXPECT_EQ(reading.input->points.size(), 499u);
  EXPECT_TRUE(reading.warnings.empty());

  in.step_V = 0.05;
  // Equal ends give a single point whatever the step. The files in the same directory are
  // overwritten, so the second reading must see only the new set.
  in.initial_V = in.final_V = 0.03;
  ASSERT_EQ(write_system_inputs(dir.path(), in), 1);
  const InputReading single = read_barrier_input(dir.path());
  ASSERT_TRUE(single.input) << single.fault.message();
  ASSERT_EQ(single.input->points.size(), 1u);
  EXPECT_EQ(single.input->points[0].voltage_mV, 30.0);
}

TEST(BarrierInputFiles, FaultsNameTheFileAndLine) {
  struct Case {
    const char* file;
    int line;          // 0: remove the file
    const char* text;  // the line's new text
    const char* fault_file;
    int fault_line;
    const char* fault_words;
  };
  // A fault line of 0 stands for the file as a whole, as when it cannot be opened. oithe.dat is
  // required and must be numeric, even though a mere disagreement in its values is tolerated.
  const std::vector<Case> cases = {
      {"icons.dat", 0, "", "icons.dat", 0, "cannot open"},
      {"oithe.dat", 0, "", "oithe.dat", 0, "cannot open"},
      {"thedat.dat", 3, "0.000000, 0.0, 100.0, abc, 100.0, 0.1", "thedat.dat", 3,
       "field 4 is not a number"},
      {"thedat.dat", 2, "-50.0, 0.0, 100.0, 0.1", "thedat.dat", 2, "holds 4 numbers"},
      {"thedat.dat", 1, "-100.0, 0.0, -100.0, 0.1, 100.0, 0.1", "thedat.dat", 1, "negative"},
      {"icons.dat", 7, "abc", "icons.dat", 7, "not a number"},
      {"icons.dat", 7, "2.5", "icons.dat", 7, "whole number"},
      {"icons.dat", 7, "-1", "icons.dat", 7, "whole number"},
      {"icons.dat", 7, "9", "thedat.dat", 6, "announces 9 voltage points"},
      {"icons.dat", 2, "500.0, -0.01", "icons.dat", 2, "holds 2 numbers"},
      {"icons.dat", 6, "0.10000Q+26", "icons.dat", 6, "not a number"},
      {"oithe.dat", 4, "2   2    0.00   x    0.1     1.0", "oithe.dat", 4, "not a number"},
      // Values beyond physical sense.
      {"thedat.dat", 2, "1e308, 0.0, 100.0, 0.1, 100.0, 0.1", "thedat.dat", 2, "voltage"},
      {"thedat.dat", 2, "-50.0, 0.0, 1e306, 0.1, 100.0, 0.1", "thedat.dat", 2, "above"},
      {"icons.dat", 4, "1e308, 2, -1", "icons.dat", 4, "valence"},
      {"icons.dat", 1, "8.0, -2.0, 1e300", "icons.dat", 1, "energy"},
  };
  for (const Case& c : cases) {
    // Each case gets a new directory and a complete set of files, so only the damage made here can
    // cause the fault.
    ScratchDir dir;
    write_system_inputs(dir.path(), SystemInputs{});
    if (c.line == 0) {
      std::filesystem::remove(dir.path() / c.file);
    } else {
      replace_line(dir.path() / c.file, c.line, c.text);
    }
    const InputReading reading = read_barrier_input(dir.path());
    ASSERT_FALSE(reading.input) << c.file << " line " << c.line;
    EXPECT_EQ(reading.fault.file, c.fault_file);
    EXPECT_EQ(reading.fault.line, c.fault_line) << reading.fault.message();
    EXPECT_NE(reading.fault.message().find(c.fault_words), std::string::npos)
        << reading.fault.message();
  }
}

TEST(BarrierInputFiles, ConcentrationFileDisagreementIsAWarningOnly) {
  ScratchDir dir;
  write_system_inputs(dir.path(), SystemInputs{});
  replace_line(dir.path() / "oithe.dat", 6, "3   2    0.00   90.000000    0.100000     1.0");
  const InputReading reading = read_barrier_input(dir.path());
  ASSERT_TRUE(reading.input) << reading.fault.message();
  // thedat.dat takes precedence: its 100 mM is kept and the differing 90 in oithe.dat only leads
  // to the warning.
  EXPECT_EQ(reading.input->points[2].solutions.ion1_internal_mM, 100.0);
  ASSERT_FALSE(reading.warnings.empty());
  EXPECT_NE(reading.warnings[0].find("oithe.dat line 6"), std::string::npos) << reading.warnings[0];

  // Fewer pairs than points: also reported, not fatal.
  kv::testing::write_file(dir.path() / "oithe.dat",
                          "1   1    0.00   100.000000    0.100000     1.0\n"
                          "1   2    0.00   100.000000    0.100000     1.0\n");
  // Two lines make one pair, against the five points of thedat.dat, which is still intact.
  const InputReading short_pairs = read_barrier_input(dir.path());
  ASSERT_TRUE(short_pairs.input);
  ASSERT_FALSE(short_pairs.warnings.empty());
  EXPECT_NE(short_pairs.warnings[0].find("holds 1 pairs"), std::string::npos);
}

TEST(BarrierCurve, PointWithoutFiniteResultIsAFaultNotANumber) {
  // Ten volts drive a divalent ion over a flat profile with exp(z e V / kT) beyond the range
  // of a double: no number is written rather than an infinite one.
  BarrierInput input;
  input.model = BarrierModel{{0.0, 0.0, 0.0, 1.0}, {0.0, -20.0, 0.0, 2.0}, {0.2, 0.5, 0.8}};
  // The second voltage is 1e7 mV. With a thermal voltage near 25 mV, z·V/(kT/e) is about 2·1e7/25
  // = 800000, while exp of a double overflows just above 709. The first point is ordinary.
  input.points = {{-100.0, {100.0, 1.0, 100.0, 1.0}}, {1e7, {100.0, 1.0, 100.0, 1.0}}};
  const Curve curve = compute_curve(input);
  ASSERT_TRUE(curve.fault);
  // Searching backwards from position 0 can match only at the start, so this tests that the
  // message begins with the file and line.
  EXPECT_EQ(curve.fault->message().rfind("thedat.dat line 2: ", 0), 0u) << curve.fault->message();
  // One bad point discards the whole curve, including the valid first point, so no partial result
  // can be written.
  EXPECT_TRUE(curve.points.empty());
}

TEST(BarrierResultLine, FiveExponentFieldsWithinTheLineLimit) {
  SteadyState extreme;
  // Three-digit exponents make the widest fields, 14 characters with a sign. Five of them with
  // four blanks take 74 characters, which stays below the limit of 79 even with the newline.
  extreme.occupancy = 1.234e-200;
  extreme.net_current_pA = -9.87654321e+123;
  extreme.ion1_current_pA = -9.87654321e+123;
  // Negative zero must be printed without its sign, as the last field of the expected line shows.
  extreme.ion2_current_pA = -0.0;
  const std::string line = format_result_line(CurvePoint{-1.5e-150, extreme});
  EXPECT_LT(line.size(), 79u);
  EXPECT_EQ(line, "-1.500000e-150  1.234000e-200 -9.876543e+123 -9.876543e+123  0.000000e+00\n");
}

}  // namespace
}  // namespace kv::barrier
