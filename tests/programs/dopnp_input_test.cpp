// Reading of the run file and the charge profile as the system writes them, the voltage ramp,
// and the spreading of the wall charge over the grid.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dopnp_pore_fixture.h"
#include "formats/pnp_input_files.h"
#include "pnp_run.h"
#include "test_support.h"

namespace kv::pnp {
namespace {

using kv::testing::near_rel;
using kv::testing::ScratchDir;
using kv::testing::write_file;

// Lines of run.2 as the system writes them: e turned into d on lines 1 and 3 to 6.
const char* const kRunLines[] = {
    "400 4.000000d+00 2.500000d+01 1.957000d-05 2.032000d-05\n",
    "8.000000e+01 2.961500e+02\n",
    "1.500000d-01 1.000000d-02\n",
    "1.000000d-01 2.000000d-01\n",
    "-5.000000d-02 -5.000000d-02 1.0d0\n",
    "1.000000d-10 200\n",
    "11 'charge'\n",
    "'ivfile.2' 'pxfile.2' 'cxfile.2'\n",
};

// Lines count from 1, so the default 0 replaces none. A replacement must bring its own line end,
// or the next line runs on into it.
std::string run_text(int replaced_line = 0, const std::string& replacement = "") {
  std::string text;
  for (int line = 1; line <= 8; ++line) {
    text += line == replaced_line ? replacement : kRunLines[line - 1];
  }
  return text;
}

TEST(DopnpInput, NumbersWithEitherExponentLetter) {
  struct Case {
    const char* token;
    bool is_number;
    double value;
  };
  // The whole token has to be a finite decimal number. "1.0d" has an exponent letter without
  // digits, 1e999 overflows a double, and nan, inf and 0x10 are forms that strtod would take. The
  // value is not checked after a refusal.
  for (const Case c : {Case{"1.500000d-01", true, 0.15}, Case{"1.0D0", true, 1.0},
                       Case{"2.5E+01", true, 25.0}, Case{"-3", true, -3.0}, Case{"1.0d", false, 0},
                       Case{"abc", false, 0}, Case{"nan", false, 0}, Case{"inf", false, 0},
                       Case{"0x10", false, 0}, Case{"1e999", false, 0}, Case{"", false, 0}}) {
    double value = 0.0;
    EXPECT_EQ(parse_number(c.token, value), c.is_number) << c.token;
    if (c.is_number) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.token;
    }
  }
}

TEST(DopnpInput, ReadsTheRunFileAsTheSystemWritesIt) {
  ScratchDir dir;
  write_file("run.2", run_text());
  const RunFile run = read_run_file("run.2");
  EXPECT_EQ(run.grid_intervals, 400);
  EXPECT_DOUBLE_EQ(run.pore_radius, 4.0);
  EXPECT_DOUBLE_EQ(run.pore_length, 25.0);
  EXPECT_DOUBLE_EQ(run.anion_diffusion_cm2_s, 2.032e-5);
  EXPECT_DOUBLE_EQ(run.temperature_K, 296.15);
  EXPECT_DOUBLE_EQ(run.ion1_internal_conc, 0.15);
  EXPECT_DOUBLE_EQ(run.ion2_internal_conc, 0.01);
  EXPECT_DOUBLE_EQ(run.ion2_external_conc, 0.2);
  EXPECT_DOUBLE_EQ(run.initial_voltage, -0.05);
  EXPECT_DOUBLE_EQ(run.voltage_step, 1.0);
  EXPECT_DOUBLE_EQ(run.newton_tolerance, 1e-10);
  EXPECT_EQ(run.max_newton_iterations, 200);
  EXPECT_EQ(run.num_charge_points, 11);
  EXPECT_EQ(run.charge_file, "charge");
  EXPECT_EQ(run.iv_file, "ivfile.2");
  EXPECT_EQ(run.px_file, "pxfile.2");
  EXPECT_EQ(run.cx_file, "cxfile.2");

  // Windows line ends and a name with a blank are read as well.
  std::string text = run_text(7, "21 'my charge.por'\r\n");
  // The carriage return follows the closing quote and must not end up in the name or count as an
  // extra field.
  write_file("run.2", text);
  EXPECT_EQ(read_run_file("run.2").charge_file, "my charge.por");
}

TEST(DopnpInput, FaultyRunFileNamesFileAndLine) {
  struct Case {
    int line;
    const char* replacement;
    const char* expected;
  };
  // The expected text is only a part of the message. Syntax and range faults must name the file
  // and line; the clashes between file names are recognised by their wording instead.
  for (const Case c : {
           Case{5, "-5.000000d-02 abc 1.0d0\n", "run.2 line 5"},
           Case{1, "400 0.000000d+00 2.500000d+01 0.0d0 0.0d0\n", "run.2 line 1"},
           Case{1, "400 4.0d0 -2.5d1 0.0d0 0.0d0\n", "run.2 line 1"},
           Case{1, "4.5 4.0d0 2.5d1 0.0d0 0.0d0\n", "run.2 line 1"},
           Case{3, "-1.000000d-01 1.000000d-01\n", "run.2 line 3"},
           Case{6, "1.000000d-10\n", "run.2 line 6"},
           Case{7, "11 charge\n", "run.2 line 7"},
           Case{8, "'ivfile.2' 'pxfile.2\n", "run.2 line 8"},
           Case{8, "'../ivfile.2' 'pxfile.2' 'cxfile.2'\n", "run.2 line 8"},
           // Values beyond physical sense, which gave NaN or endless runs.
           Case{4, "1.000000d+306 1.000000d-01\n", "run.2 line 4: cation concentration"},
           Case{1, "400 1.0d+308 2.5d1 0.0d0 0.0d0\n", "run.2 line 1: pore radius"},
           Case{1, "400 4.0d0 1.0d-300 0.0d0 0.0d0\n", "run.2 line 1: pore length"},
           Case{5, "1.000000d+308 1.000000d+308 1.000000d-02\n", "run.2 line 5: initial voltage"},
           // Result names that would overwrite the run's own inputs, or each other.
           Case{8, "'run.2' 'pxfile.2' 'cxfile.2'\n", "overwrite the run's own run file"},
           Case{8, "'ivfile.2' 'charge' 'cxfile.2'\n", "overwrite the run's own charge file"},
           Case{8, "'ivfile.2' 'ivfile.2' 'cxfile.2'\n", "given twice"},
       }) {
    ScratchDir dir;
    write_file("run.2", run_text(c.line, c.replacement));
    try {
      read_run_file("run.2");
      // Reached only when the faulty file was read without complaint. An exception of another type
      // is not caught here and fails the test as well.
      ADD_FAILURE() << "accepted: " << c.replacement;
    } catch (const InputError& error) {
      EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
    }
  }
  ScratchDir dir;
  // A file that ends after two of its eight lines, and below one that does not exist, raise the
  // same error type as a bad value, so a caller needs one handler.
  write_file("run.2", std::string(kRunLines[0]) + kRunLines[1]);
  EXPECT_THROW(read_run_file("run.2"), InputError);
  EXPECT_THROW(read_run_file("no-such-run.2"), InputError);
}

TEST(DopnpInput, ChargeFileReadAndChecked) {
  ScratchDir dir;
  std::vector<std::string> notes;
  write_file("charge",
             "0.000000e+00 -5.000000e-01\n5.000000e-01 -1.500000e+00\n"
             "1.000000e+00 -5.000000e-01\n");
  const auto points = read_charge_file("charge", notes);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_DOUBLE_EQ(points[1].position, 0.5);
  EXPECT_DOUBLE_EQ(points[1].charge, -1.5);
  EXPECT_TRUE(notes.empty());

  struct Case {
    const char* text;
    const char* expected;
  };
  // Positions may not fall from one line to the next, and each line needs both numbers. The 1.0e22
  // case parses well and fails on its size alone, so its message names the quantity.
  for (const Case c :
       {Case{"", "holds no points"}, Case{"0.0e0 1.0e0\n0.5e0 1.0e0\n1.0e0 x\n", "charge line 3"},
        Case{"0.5e0 1.0e0\n0.2e0 1.0e0\n", "charge line 2"}, Case{"0.5e0\n", "charge line 1"},
        Case{"0.0e0 1.0e0\n1.0e0 1.0e22\n", "charge line 2: charge (e)"}}) {
    write_file("charge", c.text);
    try {
      read_charge_file("charge", notes);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const InputError& error) {
      EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
    }
  }
}

TEST(DopnpInput, VoltageRamp) {
  struct Case {
    double initial, final, step;
    std::size_t count;
    double last;
  };
  // The direction comes from the two end voltages and the sign of the step is ignored. A step that
  // misses the end stops short of it: 0.03 V gives 0, 0.03, 0.06, 0.09. A zero step gives the
  // initial voltage alone. 0 to 1 V by 0.001 would need 1001 points and is cut at 500, the last at
  // 0.499 V.
  for (const Case c : {Case{-0.1, 0.1, 0.01, 21, 0.1}, Case{0.1, -0.1, 0.01, 21, -0.1},
                       Case{-0.1, 0.1, -0.01, 21, 0.1}, Case{0.0, 0.1, 0.03, 4, 0.09},
                       Case{-0.05, -0.05, 1.0, 1, -0.05}, Case{-0.05, 0.05, 0.0, 1, -0.05},
                       Case{0.0, 1.0, 0.001, 500, 0.499}}) {
    bool truncated = false;
    const auto voltages = ramp_voltages(c.initial, c.final, c.step, truncated);
    // Fatal on a wrong count, because front() and back() below need a non-empty vector.
    ASSERT_EQ(voltages.size(), c.count) << c.initial << " .. " << c.final << " by " << c.step;
    EXPECT_DOUBLE_EQ(voltages.front(), c.initial);
    EXPECT_NEAR(voltages.back(), c.last, 1e-12);
    EXPECT_EQ(truncated, c.count == 500);
  }
  bool truncated = false;
  // Compared exactly, since a tolerance would hide the residue that summing steps of 0.01 leaves
  // near zero.
  EXPECT_EQ(ramp_voltages(-0.1, 0.1, 0.01, truncated)[10], 0.0);  // 0 mV, not 1e-17 V
  // A span beyond the range of doubles never steps past the final voltage.
  for (const double v : ramp_voltages(-1e308, 1e308, 1e307, truncated)) {
    // The span, 2e308, overflows to infinity, so a point count taken from it is not finite either.
    EXPECT_TRUE(std::isfinite(v) && v >= -1e308 && v <= 1e308) << v;
  }
}

TEST(DopnpInput, WallChargeSpreadOverTheGrid) {
  // A step of -10 e on [0.25, 0.5] of the pore plus a ramp: the cell means hold the whole charge.
  const std::vector<ChargePoint> wall{{0.0, 0.0},   {0.25, 0.0}, {0.25, -10.0},
                                      {0.5, -10.0}, {0.5, 0.0},  {1.0, 4.0}};
  // A position given twice makes a jump. Between points the charge is linear, 4 * (0.75 - 0.5)/0.5
  // = 2 at 0.75, and past the end the last value holds.
  const ChargeProfile profile(wall);
  EXPECT_DOUBLE_EQ(profile.at(0.3), -10.0);
  EXPECT_DOUBLE_EQ(profile.at(0.75), 2.0);
  EXPECT_DOUBLE_EQ(profile.at(2.0), 4.0);
  EXPECT_NEAR(profile.integral(0.0, 1.0), -10.0 * 0.25 + 0.5 * 0.5 * 4.0, 1e-12);

  testing::PoreSetup setup;
  setup.wall = wall;
  // With 40 intervals the jump at 0.25 falls on grid point 10, whose cell spans 0.2375 to 0.2625.
  // Its mean is -5 e, which sampling the profile at the point would miss.
  setup.intervals = 40;
  const PoreModel pore = testing::make_pore(setup);
  // Σ cell charge over the interior cells = ∫ q ds over [1/(2n), 1 - 1/(2n)], in e.
  double total_e = 0.0;
  // Concentration times Avogadro's number times the cell volume gives elementary charges. The 40
  // has to match setup.intervals.
  for (double c : pore.fixed_charge) total_e += c * kAvogadro * pore.area_m2 * pore.length_m / 40;
  // The half cells at the two ends belong to no interior cell, so the sum is about -1.549 e and
  // not the -1.5 e of the whole pore.
  EXPECT_TRUE(near_rel(total_e, profile.integral(0.5 / 40, 1.0 - 0.5 / 40), 1e-12));
}

}  // namespace
}  // namespace kv::pnp
