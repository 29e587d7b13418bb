/*
 * Tests how measured curves are read from text files into a ModelState and how measured and
 * simulated curves are written out again. A file's first line names its type and thereby its
 * columns; voltages are volts in the file and millivolts in the store. DataFileTest gives each
 * test a scratch directory, a fresh state and one console string that collects the messages of
 * reads and writes, so tests clear it before checking the next step. ExportTest adds a filled
 * simulated curve. The round-trip tests write a curve, import it again and compare the values.
 */
#include "io/data_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>

#include "test_support.h"

namespace kv {
namespace {

using testing::fresh_state;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

class DataFileTest : public ::testing::Test {
 protected:
  // Only this helper updates last; import_into leaves it alone, though its messages reach the
  // console string too.
  void import(const std::string& path) { last = import_into(*state, path); }
  // Takes the state as an argument so that a loop can give each case a fresh one, untouched by
  // earlier imports.
  ImportOutcome import_into(ModelState& s, const std::string& path) {
    ImportOutcome outcome = import_iv_curve(s, path);
    record(outcome.messages);
    return outcome;
  }
  // Texts are joined without a separator, so comparisons with console include the line ends that
  // belong to the messages themselves.
  void record(const Messages& messages) {
    for (const Message& m : messages.items()) console += m.text;
  }

  ScratchDir dir;
  std::unique_ptr<ModelState> state = fresh_state();
  ImportOutcome last;   // of the last import()
  std::string console;  // console lines of the imports and writings, in order
};

// A header and `n` lines of a ramp from -0.1 V in steps of 0.01 V, each line with `values`
// copies of a value after the voltage.
std::string ramp_file(const std::string& header, int n, int values) {
  std::ostringstream out;
  out << header << "\n";
  for (int i = 0; i < n; ++i) {
    out << -0.1 + 0.01 * i;
    for (int k = 1; k <= values; ++k) out << ", " << (i + 1) * k * 0.5;
    out << "\n";
  }
  return out.str();
}

TEST_F(DataFileTest, ReadsAWoodhullFile) {
  std::string text = "WOODHULL\n-0.1, -5.2, -2.6\n";
  // Commas followed by a tab or by several blanks must separate values just as a comma and one
  // blank do.
  for (int i = 1; i < 21; ++i) text += std::to_string(-0.1 + 0.01 * i) + ",\t-1.0,  -0.5\n";
  // A name of 203 characters has to arrive in data_filename uncut.
  const std::string name = std::string(200, 'w') + ".iv";
  write_file(name, text);
  import(name);
  EXPECT_EQ(state->RAWDATATYPE, RAW_WOOD);
  EXPECT_EQ(state->RAWDATAIV, 1);
  EXPECT_EQ(state->num_data_points, 21);
  // The file gives -0.1 V and the store holds millivolts.
  EXPECT_FLOAT_EQ(state->data_voltage[0], -100.0f);
  EXPECT_FLOAT_EQ(state->data_current[0], -5.2f);
  EXPECT_FLOAT_EQ(state->data_blocked_current[0], -2.6f);
  EXPECT_EQ(state->data_filename, name);
  EXPECT_TRUE(last.is_store_read);
  EXPECT_TRUE(console.empty());
}

TEST_F(DataFileTest, TheHeaderChoosesTheColumns) {
  struct Case {
    const char* header;
    int values;
    std::uint8_t type;
  };
  // The header may be shortened, as WOOD for WOODHULL, or carry further words, as in FLX3 KCl, and
  // still selects its type.
  const Case cases[] = {{"WOOD", 2, RAW_WOOD},
                        {"MVPA", 1, RAW_MVPA},
                        {"FLX3 KCl", 3, RAW_FLX3},
                        {"FLX4", 3, RAW_FLX4},
                        {"MULTWOOD", 4, RAW_MULTWOOD}};
  for (const Case& c : cases) {
    auto s = fresh_state();
    // Six points lie just above the five a curve needs to be accepted.
    write_file("c.iv", ramp_file(c.header, 6, c.values));
    import_into(*s, "c.iv");
    EXPECT_EQ(s->RAWDATATYPE, c.type) << c.header;
    ASSERT_EQ(s->num_data_points, 6) << c.header;
    EXPECT_FLOAT_EQ(s->data_voltage[5], -50.0f);
    // This is 3, so the second, third and fourth values of the line are 6, 9 and 12.
    const float first = 6 * 0.5f;  // line 6, first value
    switch (c.type) {
      case RAW_MVPA:
        EXPECT_FLOAT_EQ(s->data_current[5], first);
        break;
      case RAW_WOOD:
        EXPECT_FLOAT_EQ(s->data_current[5], first);
        EXPECT_FLOAT_EQ(s->data_blocked_current[5], 2 * first);
        break;
      // The blocker concentrations follow the two currents, the internal one before the external
      // one.
      case RAW_MULTWOOD:
        EXPECT_FLOAT_EQ(s->data_blocked_current[5], 2 * first);
        EXPECT_FLOAT_EQ(s->data_conc_internal[5], 3 * first);
        EXPECT_FLOAT_EQ(s->data_conc_external[5], 4 * first);
        break;
      // Both flux types read three fluxes, so FLX3 also fills the third when the file gives it.
      default:
        EXPECT_FLOAT_EQ(s->data_flux1[5], first);
        EXPECT_FLOAT_EQ(s->data_flux3[5], 3 * first);
        break;
    }
  }
}

// SD columns follow the type's own when the header's second word is SD; without it they are
// ignored as before, and a line without its SDs is a point without SD, counted in a warning.
TEST_F(DataFileTest, SdColumnsTravelWithTheCurve) {
  // The two SD columns come after the external concentration: current first, blocked current
  // second. The third point has neither.
  write_file("sd.iv",
             "MULTWOOD SD\n-0.1, -20, -10, 0, 1e-4, 0.5, 0.25\n-0.05, -10, -5, 0, 1e-4, 0.4, 0.2\n"
             "0, 0, 0, 0, 1e-4\n0.05, 10, 5, 0, 1e-4, 0.3, 0.15\n0.1, 20, 10, 0, 1e-4, 0.2, 0.1\n");
  import("sd.iv");
  ASSERT_EQ(state->num_data_points, 5);
  EXPECT_EQ(state->RAWDATATYPE, RAW_MULTWOOD);
  EXPECT_EQ(state->RAWDATASD, 1);
  EXPECT_EQ(state->data_conc_external[0], 1e-4f);
  EXPECT_EQ(state->data_current_sd[0], 0.5f);
  EXPECT_EQ(state->data_blocked_current_sd[1], 0.2f);
  // A missing SD is stored as 0, which stands for no SD and is what the warning counts.
  EXPECT_EQ(state->data_current_sd[2], 0.0f);
  EXPECT_NE(console.find("1 points have no standard deviation above 0"), std::string::npos);

  ASSERT_TRUE(write_measured_curve(*state, "back.iv").is_written);
  const std::string written = read_file("back.iv");
  // The written header must repeat the word SD; without it the next import would ignore the two
  // extra columns.
  EXPECT_EQ(written.rfind("MULTWOOD SD\n-0.1, -20, -10, 0, 1e-04, 0.5, 0.25\n", 0), 0u) << written;
  auto again = fresh_state();
  import_into(*again, "back.iv");
  EXPECT_EQ(again->data_blocked_current_sd[4], 0.1f);

  // A plain header: the extra column is ignored, as readers of the plain format do.
  write_file("plain.iv", "MVPA\n-0.1,1,9\n-0.05,2,9\n0,3,9\n0.05,4,9\n0.1,5,9\n");
  import("plain.iv");
  EXPECT_EQ(state->num_data_points, 5);
  // The same state held SDs from the import before, so this also shows that a plain file resets
  // the flag.
  EXPECT_EQ(state->RAWDATASD, 0);
  EXPECT_EQ(state->data_current[4], 5.0f);
}

TEST_F(DataFileTest, AnUnknownHeaderOrMissingFileChangesNothing) {
  // A good curve goes in first, so that there is something the failed imports could damage.
  write_file("good.iv", ramp_file("MVPA", 8, 1));
  import("good.iv");
  console.clear();
  // Headers are matched with regard to case, so mvpa is an unknown type even though its lines are
  // well formed.
  write_file("lower.iv", ramp_file("mvpa", 12, 1));
  import("lower.iv");
  EXPECT_FALSE(last.is_store_read);
  EXPECT_EQ(console, "Error in read_parameters: Wrong filetype\n\r");
  console.clear();
  import("missing.iv");
  EXPECT_EQ(console, "Error Reading Raw Data IV curve [missing.iv]. \n");
  // The eight points of good.iv, not the twelve of lower.iv, are still in the store.
  EXPECT_EQ(state->num_data_points, 8);
  EXPECT_EQ(state->RAWDATAIV, 1);
  EXPECT_EQ(state->RAWDATATYPE, RAW_MVPA);
  EXPECT_EQ(state->data_filename, "good.iv");
  EXPECT_FALSE(last.is_store_read);
}

TEST_F(DataFileTest, FewerThanFivePointsClearTheMeasuredCurve) {
  write_file("good.iv", ramp_file("MVPA", 8, 1));
  import("good.iv");
  // Four points are one short of the minimum. Unlike an unknown header, this replaces the earlier
  // curve: the points and the measured flag are cleared, while the type from the header stays.
  write_file("four.iv", ramp_file("FLX3", 4, 3));
  import("four.iv");
  EXPECT_EQ(console, "Read Failed");
  EXPECT_EQ(state->RAWDATAIV, 0);
  EXPECT_EQ(state->num_data_points, 0);
  EXPECT_EQ(state->RAWDATATYPE, RAW_FLX3);
  // A lone newline is what the file name holds when no curve is loaded.
  EXPECT_EQ(state->data_filename, "\n");
  // is_store_read tells that the import changed the store, not that it found a usable curve.
  EXPECT_TRUE(last.is_store_read);

  // With no data line at all the type is cleared too, in contrast to the four-point file.
  write_file("none.iv", "WOOD\n");
  import("none.iv");
  EXPECT_EQ(state->RAWDATATYPE, RAW_NONE);
}

TEST_F(DataFileTest, WhichLinesArePoints) {
  struct Case {
    const char* name;
    std::string bad_line;
    int points;  // of 10 good lines, the bad one after the 6th
  };
  // A count of 10 means the inserted line was left out, 11 that it became a point, and 0 that the
  // whole curve was refused. The line padded with 480 blanks must give one point and not a second
  // one from its tail 7.0, 8.0.
  const Case cases[] = {
      {"text with points after it refuses the curve", "end of data", 0},
      {"blank line is passed over", "", 10},
      {"white space only is passed over", " \t\r", 10},
      {"blank before the comma: only the voltage", "0.5 , 3.0", 10},
      {"too few values", "0.5", 10},
      {"not a finite value", "0.5, nan", 10},
      {"beyond single precision", "0.5, 1e50", 10},
      {"a voltage beyond 10 V refuses the file", "-6e36, 1.0", 0},
      {"extra columns are ignored", "0.5, 3.0, 9, 9", 11},
      {"a long line is one line", "0.5, 3.0" + std::string(480, ' ') + "7.0, 8.0", 11},
      {"a number of 500 digits", std::string(500, '1') + ", 2.0", 10},
  };
  for (const Case& c : cases) {
    auto s = fresh_state();
    std::string text = "MVPA\n";
    for (int i = 0; i < 10; ++i) {
      text += std::to_string(-0.1 + 0.01 * i) + ", 1.0\n";
      // The inserted line ends in a carriage return and newline while the others end in a newline,
      // so both line ends occur in one file.
      if (i == 5) text += c.bad_line + "\r\n";
    }
    write_file("lines.iv", text);
    import_into(*s, "lines.iv");
    EXPECT_EQ(s->num_data_points, c.points) << c.name;
    for (int i = 0; i < s->num_data_points; ++i) {
      EXPECT_TRUE(std::isfinite(s->data_current[static_cast<std::size_t>(i)])) << c.name;
    }
  }
}

// Values beyond the limits the parameter file keeps refuse the whole curve, naming the line and
// the column; lines with values that are not numbers are left out and counted.
TEST_F(DataFileTest, ValuesBeyondPhysicalLimitsRefuseTheCurve) {
  struct Case {
    const char* header;
    std::string line;
    const char* message;
  };
  // The current 3.4e38 still fits a float, so it is refused by its limit. The 1e50 further down
  // does not fit and is counted with the values that are not finite.
  const Case cases[] = {
      {"MVPA", "1e27, 1.0", "line 4: the voltage 1e+27 V (column 1) lies outside -10 to 10 V"},
      {"MVPA", "0.01, 3.4e38", "line 4: the current 3.4e+38 pA (column 2)"},
      {"WOOD", "0.01, 1.0, -2e9", "line 4: the blocked current -2e+09 pA (column 3)"},
      {"MULTWOOD", "0.01, 1.0, 0.5, 0, 500",
       "line 4: the external blocker concentration 500 M (column 5) lies outside 0 to 100 M"},
      {"MULTWOOD", "0.01, 1.0, 0.5, -1e-3, 0",
       "line 4: the internal blocker concentration -0.001 M"},
  };
  for (const Case& c : cases) {
    console.clear();
    // Four values are written for every type; the types with fewer columns ignore the rest.
    std::string text = ramp_file(c.header, 8, 4);
    const std::size_t third = text.find('\n', text.find('\n', text.find('\n') + 1) + 1);
    text.insert(third + 1, c.line + "\n");
    write_file("limits.iv", text);
    import("limits.iv");
    // One value out of range refuses the eight good points as well, not just its own line.
    EXPECT_EQ(state->RAWDATAIV, 0) << c.line;
    EXPECT_NE(console.find("limits.iv: " + std::string(c.message)), std::string::npos) << console;
  }

  console.clear();
  std::string text = ramp_file("MVPA", 6, 1);
  text += "0.2, nan\n0.3, inf\n0.4, 1e50\n";
  write_file("nan.iv", text);
  import("nan.iv");
  EXPECT_EQ(state->num_data_points, 6);
  EXPECT_NE(console.find("nan.iv: 3 lines hold a value that is not a finite number"),
            std::string::npos)
      << console;
  EXPECT_NE(console.find("the first at line 8"), std::string::npos) << console;
}

TEST_F(DataFileTest, ReadingStopsAtTheCapacityOfTheStore) {
  std::string text = "MVPA\n";
  // Steps of 1e-5 V keep 20000 voltages between -0.1 and 0.1 V, so that the voltage limit does not
  // refuse the file before the capacity is reached.
  for (int i = 0; i < 20000; ++i) {
    text += std::to_string(-0.1 + 1e-5 * i) + ", " + std::to_string((i + 1) * 0.5) + "\n";
  }
  write_file("big.iv", text);
  import("big.iv");
  // Points past the capacity are dropped and the first 10240 stay; the last one kept has the
  // current 10240 * 0.5 = 5120.
  EXPECT_EQ(state->num_data_points, 10240);
  EXPECT_FLOAT_EQ(state->data_current[10239], 10240 * 0.5f);
}

TEST_F(DataFileTest, BinaryInputNeverOverrunsTheStore) {
  // A fixed seed repeats the same bytes in every run, so a failing trial can be reproduced.
  std::mt19937 random(3);
  for (int trial = 0; trial < 50; ++trial) {
    std::string text = trial % 2 ? "FLX4\n" : "MULTWOOD\n";
    for (int i = 0; i < 4000; ++i) text += static_cast<char>(random() % 256);
    // The text goes straight to the parser, without a file, and into the same state each time, so
    // each trial starts from what the last one left.
    import_iv_text(*state, text, "binary.iv");
    ASSERT_GE(state->num_data_points, 0);
    ASSERT_LE(state->num_data_points, 10240);
  }
}

class ExportTest : public DataFileTest {
 protected:
  // Fills all 500 places whatever the number of points, so that an export which ignored
  // num_simulated_pts would write extra lines. The type decides which of the filled columns are
  // exported.
  void simulate(std::uint8_t type, int points) {
    state->DATATYPE = type;
    state->num_simulated_pts = points;
    for (std::size_t i = 0; i < 500; ++i) {
      // Millivolts: the first two points, -99.9 and -89.9, are exported as -0.099900 and -0.089900
      // V.
      state->x[i] = -99.9 + 10.0 * static_cast<double>(i);
      state->current[i] = 1.25 * static_cast<double>(i);
      state->blocked_current[i] = 0.5;
      state->flux1[i] = 2.0;
      state->flux2[i] = -3.0;
      state->flux3[i] = 4.0;
    }
  }
};

TEST_F(ExportTest, WritesTheHeaderAndOneLinePerSimulatedPoint) {
  struct Case {
    std::uint8_t type;
    const char* expected;
  };
  // CURVE_FLUX2 writes a constant 0.0 in the third flux column although flux3 holds 4.0, so the
  // line keeps the three values of the flux formats.
  const Case cases[] = {
      {CURVE_WOODHULL, "WOODHULL\n-0.099900, 0.000000, 0.500000\n-0.089900, 1.250000, 0.500000\n"},
      {CURVE_CURRENT, "MVPA\n-0.099900, 0.000000\n-0.089900, 1.250000\n"},
      {CURVE_FLUX2,
       "FLX3\n-0.099900, 2.000000, -3.000000, 0.0\n-0.089900, 2.000000, -3.000000, 0.0\n"},
      {CURVE_FLUX3,
       "FLX4\n-0.099900, 2.000000, -3.000000, 4.000000\n"
       "-0.089900, 2.000000, -3.000000, 4.000000\n"},
  };
  for (const Case& c : cases) {
    simulate(c.type, 2);
    // Every case writes to the same name, so the exact comparison also shows that an earlier file
    // is replaced and not added to.
    record(export_iv_curve(*state, "out.iv", 1).messages);
    EXPECT_EQ(read_file("out.iv"), c.expected);
  }
  EXPECT_TRUE(console.empty());
}

TEST_F(ExportTest, AnExportedFileReadsBackAsTheSameCurve) {
  for (std::uint8_t type : {CURVE_WOODHULL, CURVE_CURRENT, CURVE_FLUX2, CURVE_FLUX3}) {
    simulate(type, 21);
    record(export_iv_curve(*state, "back.iv", 1).messages);
    import("back.iv");
    ASSERT_EQ(state->num_data_points, 21);
    EXPECT_EQ(state->RAWDATATYPE, type);  // the simulated and measured codes agree
    // Point 20 lies at -99.9 + 10 * 20 = 100.1 mV, after a trip through volts in the file.
    EXPECT_FLOAT_EQ(state->data_voltage[20], static_cast<float>(-99.9 + 200.0));
    if (type == CURVE_FLUX2 || type == CURVE_FLUX3) {
      EXPECT_EQ(state->data_flux3[20], type == CURVE_FLUX2 ? 0.0f : 4.0f);
    }
  }
}

TEST_F(ExportTest, NoCurveOrNoFileWritesNothing) {
  // The fresh state has no simulated curve, so the export stops with a message before it creates a
  // file.
  record(export_iv_curve(*state, "none.iv", 1).messages);
  EXPECT_FALSE(std::filesystem::exists("none.iv"));
  EXPECT_EQ(console, "No simulated IV curve to export [none.iv]. \n");
  console.clear();
  simulate(CURVE_CURRENT, 5);
  // Now there is a curve but no folder to write to, which gives a different message.
  record(export_iv_curve(*state, "no-dir/x.iv", 1).messages);
  EXPECT_EQ(console, "Error Writing Data IV Curve [no-dir/x.iv]. \n");
}

TEST_F(DataFileTest, AWrittenMeasuredCurveReadsBackAsTheSamePoints) {
  std::mt19937 random(5);
  // Taken as millivolts this is at most 0.2 V either way, well inside the 10 V limit of the
  // import.
  std::uniform_real_distribution<float> value(-200.0f, 200.0f);
  for (std::uint8_t type : {RAW_WOOD, RAW_MVPA, RAW_FLX3, RAW_FLX4, RAW_MULTWOOD}) {
    auto s = fresh_state();
    s->RAWDATATYPE = type;
    s->RAWDATAIV = 1;
    s->num_data_points = 300;
    for (std::size_t i = 0; i < 300; ++i) {
      // All columns are filled whatever the type; the comparisons below look at those the type's
      // format carries.
      for (auto* column :
           {&s->data_voltage, &s->data_current, &s->data_blocked_current, &s->data_flux1,
            &s->data_flux2, &s->data_flux3, &s->data_conc_internal, &s->data_conc_external}) {
        (*column)[i] = value(random);
      }
      // Concentrations lie between 0 and 100 M: 0 to 0.2 M here.
      s->data_conc_internal[i] = std::abs(s->data_conc_internal[i]) * 1e-3f;
      s->data_conc_external[i] = std::abs(s->data_conc_external[i]) * 1e-3f;
    }
    // A value this small would become 0 with six fixed decimals, so it shows that the writer keeps
    // the significant digits.
    s->data_conc_external[7] = 1.2345678e-7f;
    record(write_measured_curve(*s, "m.iv").messages);
    auto back = fresh_state();
    import_into(*back, "m.iv");
    ASSERT_EQ(back->num_data_points, 300);
    EXPECT_EQ(back->RAWDATATYPE, type);
    for (std::size_t i = 0; i < 300; ++i) {
      // Not every millivolt float is volts x 1000 of some float; those differ by one step.
      EXPECT_LE(std::abs(back->data_voltage[i] - s->data_voltage[i]),
                std::abs(s->data_voltage[i]) * 1.2e-7f);
      // The flux formats have no current columns, so their files cannot bring data_current back.
      const bool currents = type == RAW_WOOD || type == RAW_MVPA || type == RAW_MULTWOOD;
      if (currents) {
        // Exact equality, not a tolerance: the written decimals must lead back to the very same
        // float.
        EXPECT_EQ(back->data_current[i], s->data_current[i]);
      }
      if (type == RAW_WOOD || type == RAW_MULTWOOD) {
        EXPECT_EQ(back->data_blocked_current[i], s->data_blocked_current[i]);
      }
      if (type == RAW_MULTWOOD) {
        EXPECT_EQ(back->data_conc_internal[i], s->data_conc_internal[i]);
        EXPECT_EQ(back->data_conc_external[i], s->data_conc_external[i]);
      }
      if (!currents) {
        EXPECT_EQ(back->data_flux1[i], s->data_flux1[i]);
        EXPECT_EQ(back->data_flux3[i], s->data_flux3[i]);
      }
    }
  }
}

// Voltages that came from a file began as volts, so writing and reading them again must give
// identical floats. The random millivolts of the previous test may be one step off.
TEST_F(DataFileTest, AMeasuredCurveReadFromAFileIsWrittenBackExactly) {
  write_file("ramp.iv", ramp_file("WOOD", 201, 2));
  import("ramp.iv");
  record(write_measured_curve(*state, "copy.iv").messages);
  auto back = fresh_state();
  import_into(*back, "copy.iv");
  ASSERT_EQ(back->num_data_points, 201);
  for (std::size_t i = 0; i < 201; ++i) EXPECT_EQ(back->data_voltage[i], state->data_voltage[i]);

  // A state without a measured curve gives a message and no file, as the export of simulated
  // curves does.
  auto empty = fresh_state();
  console.clear();
  record(write_measured_curve(*empty, "empty.iv").messages);
  EXPECT_FALSE(std::filesystem::exists("empty.iv"));
  EXPECT_EQ(console, "No measured IV curve to write [empty.iv]. \n");
}

}  // namespace
}  // namespace kv
