// Expected-output tests of the dopnp executable: it runs in a scratch directory on a run file and
// a charge file written the way the system writes them, and its result files are checked.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using kv::testing::near_rel;
using kv::testing::read_file;
using kv::testing::ScratchDir;
using kv::testing::write_file;

// Drives the dopnp executable from outside, through its files, exit status and standard error.
// RunValues is turned into the text of run.1 and written beside a charge file; run_dopnp then
// starts the program through the shell, and table_of reads the result files back as numbers. File
// names are relative, so each test creates its ScratchDir before writing or running anything.
// Expected values are computed from physical constants written out here rather than taken from the
// solver's library.
constexpr double kThermalVoltage_mV = 1.380649e-23 * 296.15 / 1.602176634e-19 * 1000.0;

// The values of one parameter list that go into run.1.
struct RunValues {
  int intervals = 400;
  // Zero diffusion coefficients select the program's defaults, the same values that
  // ohmic_conductance_pS uses.
  double radius_A = 4.0, length_A = 25.0, cation_D = 0.0, anion_D = 0.0;
  double cation_in_M = 0.1, anion_in_M = 0.1, cation_out_M = 0.1, anion_out_M = 0.1;
  double initial_V = -0.1, final_V = 0.1, step_V = 0.01;
  bool is_iv_mode = true;
  long newton_iterations = 200;
  // This count only goes into run.1. charge_file_text writes 11 points whatever it says, so a test
  // can make the two disagree.
  int num_charge_points = 11;
  std::string charge_file = "charge";
};

// Rewrites exponents in the Fortran double precision form, so 1.000000e-01 becomes 1.000000d-01.
// It changes every letter e in the line, so it must not be given a line with file names: charge
// would become chargd.
std::string e_to_d(std::string line) {
  for (char& c : line) {
    if (c == 'e' || c == 'E') c = 'd';
  }
  return line;
}

// run.1 line by line as the system formats it.
std::string run_file_text(const RunValues& v) {
  char line[8][200];
  std::snprintf(line[0], 200, "%d %le %le %le %le\n", v.intervals, v.radius_A, v.length_A,
                v.cation_D, v.anion_D);
  std::snprintf(line[1], 200, "%le %le\n", 80.0, 296.15);
  std::snprintf(line[2], 200, "%le %le\n", v.cation_in_M, v.anion_in_M);
  std::snprintf(line[3], 200, "%le %le\n", v.cation_out_M, v.anion_out_M);
  if (v.is_iv_mode) {
    std::snprintf(line[4], 200, "%le %le %le\n", v.initial_V, v.final_V, v.step_V);
  } else {
    // Profile mode asks for a single voltage by giving it as both start and end. final_V and
    // step_V are ignored here, and the step is a fixed 1.0.
    std::snprintf(line[4], 200, "%le %le 1.0e0\n", v.initial_V, v.initial_V);
  }
  std::snprintf(line[5], 200, "%le %ld\n", 1e-10, v.newton_iterations);
  std::snprintf(line[6], 200, "%d '%s'\n", v.num_charge_points, v.charge_file.c_str());
  std::snprintf(line[7], 200, "'%s.%d' '%s.%d' '%s.%d'\n", "ivfile", 1, "pxfile", 1, "cxfile", 1);
  std::string text;
  for (int i = 0; i < 8; ++i) text += (i == 1 || i >= 6) ? line[i] : e_to_d(line[i]);
  return text;
}

// The charge profile as the system writes it: 11 points of one charge.
std::string charge_file_text(double charge_e) {
  std::string text;
  char line[64];
  for (int i = 0; i < 11; ++i) {
    std::snprintf(line, sizeof line, "%le %le\n", i * 0.1, charge_e);
    text += line;
  }
  return text;
}

struct Outcome {
  int status;
  std::string error_text;
};

Outcome run_dopnp(const std::string& argument = "run.1") {
  // Standard error goes to a file so that it can be read after the program ends. An empty argument
  // leaves the command with no argument at all, which is how the usage case is run.
  const std::string command = std::string(KV_BIN_DIR) + "/dopnp " + argument + " 2> stderr.txt";
  const int raw = std::system(command.c_str());
  // std::system returns a wait status, not the exit code, so it has to be unpacked. A program
  // ended by a signal is reported as -1.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file("stderr.txt")};
}

// Rows of numbers of a result file; each line must be shorter than 79 characters.
std::vector<std::vector<double>> table_of(const std::string& name) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(read_file(name));
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_LT(line.size(), 79u) << name << ": " << line;
    std::istringstream fields(line);
    std::vector<double> row;
    // Reading stops at the first field that is not a number, so stray text shows up as a short
    // row. Callers therefore check the row size before indexing.
    for (double value; fields >> value;) row.push_back(value);
    rows.push_back(row);
  }
  return rows;
}

// Ohmic conductance of the uncharged 4 Å by 25 Å pore in 0.1 M salt at the default D, pS:
// G = F²·(D+ + D-)·c·A/(R·T·L).
double ohmic_conductance_pS() {
  const double faraday = 1.602176634e-19 * 6.02214076e23;
  const double rt = 1.380649e-23 * 6.02214076e23 * 296.15;
  const double area_m2 = 3.14159265358979323846 * 16e-20;
  // 16e-20 m² is the square of the 4 Å radius, 100 mol/m³ is 0.1 M and 25e-10 m is the length. The
  // result is about 303 pS, so 100 mV should drive about 30.3 pA.
  return faraday * faraday * (1.957e-9 + 2.032e-9) * 100.0 * area_m2 / (rt * 25e-10) * 1e12;
}

TEST(DopnpProgram, UnchargedPoreRampGivesOhmicCurrentsAndProfiles) {
  ScratchDir dir;
  write_file("run.1", run_file_text(RunValues{}));
  write_file("charge", charge_file_text(0.0));
  const Outcome outcome = run_dopnp();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.error_text, "");

  const auto iv = table_of("ivfile.1");
  // From -100 to 100 mV in 10 mV steps there are 21 voltages, both ends included. The assertion
  // stops the test before a short table is indexed.
  ASSERT_EQ(iv.size(), 21u);
  const double g_pS = ohmic_conductance_pS();
  for (std::size_t k = 0; k < iv.size(); ++k) {
    ASSERT_EQ(iv[k].size(), 5u);
    const double v_mV = -100.0 + 10.0 * static_cast<double>(k);
    EXPECT_NEAR(iv[k][0], v_mV, 1e-9);
    // The relative tolerance shrinks to zero in the 0 mV row, so the 1e-9 term is what bounds the
    // current there.
    EXPECT_NEAR(iv[k][1], g_pS * v_mV / 1000.0, 1e-3 * std::abs(g_pS * v_mV / 1000.0) + 1e-9);
    // The 0 mV row is checked too, so the chord conductance must be finite and correct even where
    // current and driving voltage both vanish.
    EXPECT_TRUE(near_rel(iv[k][2], g_pS, 1e-3)) << "chord conductance at " << v_mV << " mV";
    // Current = e·(cation flux - anion flux), pA, to the 7 digits written.
    const double from_fluxes = 1.602176634e-19 * (iv[k][3] - iv[k][4]) * 1e12;
    EXPECT_NEAR(from_fluxes, iv[k][1], 1e-6 * std::abs(iv[k][1]) + 1e-9);
  }

  const auto potential = table_of("pxfile.1");
  const auto concentration = table_of("cxfile.1");
  // 400 intervals have 401 nodes, few enough for every node to be written. Row 200 is therefore
  // the exact middle of the pore.
  ASSERT_EQ(potential.size(), 401u);
  ASSERT_EQ(concentration.size(), 401u);
  EXPECT_DOUBLE_EQ(potential.front()[0], 0.0);
  EXPECT_DOUBLE_EQ(potential.back()[0], 25.0);
  EXPECT_NEAR(potential.front()[1], 0.0, 1e-9);
  EXPECT_NEAR(potential.back()[1], -100.0, 1e-4);  // the initial voltage
  EXPECT_NEAR(potential[200][1], -50.0, 1e-4);     // linear in an uncharged pore
  for (const auto& row : concentration) {
    ASSERT_EQ(row.size(), 3u);
    EXPECT_NEAR(row[1], 0.1, 1e-6);
    EXPECT_NEAR(row[2], 0.1, 1e-6);
  }
  EXPECT_FALSE(std::filesystem::exists("ivfile.1.tmp"));
}

TEST(DopnpProgram, ProfileModeOnAFineGridOfAChargedPore) {
  ScratchDir dir;
  RunValues values;
  // 1600 intervals give more nodes than the profile files hold, so this run exercises the thinning
  // of the output.
  values.intervals = 1600;
  values.initial_V = -0.05;
  values.is_iv_mode = false;
  write_file("run.1", run_file_text(values));
  write_file("charge", charge_file_text(-4.0));
  const Outcome outcome = run_dopnp();
  EXPECT_EQ(outcome.status, 0) << outcome.error_text;

  const auto iv = table_of("ivfile.1");
  ASSERT_EQ(iv.size(), 1u);
  EXPECT_NEAR(iv[0][0], -50.0, 1e-9);
  // Symmetric pore and salt reverse at 0 mV, found outside the one-voltage ramp.
  EXPECT_TRUE(near_rel(iv[0][2], 1000.0 * iv[0][1] / -50.0, 1e-6));

  const auto potential = table_of("pxfile.1");
  const auto concentration = table_of("cxfile.1");
  ASSERT_EQ(potential.size(), 500u);  // 1601 nodes sampled evenly, both ends kept
  EXPECT_DOUBLE_EQ(potential.back()[0], 25.0);
  EXPECT_NEAR(potential.back()[1], -50.0, 1e-4);
  // Row 250 of 500 lies just past the middle, where the influence of the mouths is weakest.
  // Columns 1 and 2 are cation and anion.
  const auto& middle = concentration[250];
  EXPECT_GT(middle[1], 100.0 * middle[2]);  // the negative wall holds cations, not anions
}

TEST(DopnpProgram, SaltGradientWithOnePermeantIonReversesAtItsNernstPotential) {
  ScratchDir dir;
  RunValues values;
  values.anion_D = 1e-12;  // cm²/s: the anion barely moves
  // The outer bath stays at 0.1 M, so the ratio is ten and the expected reversal is about 58.8 mV,
  // between the 40 and 60 mV rows.
  values.cation_in_M = values.anion_in_M = 0.01;
  values.initial_V = 0.0;
  values.final_V = 0.1;
  values.step_V = 0.02;
  write_file("run.1", run_file_text(values));
  write_file("charge", charge_file_text(0.0));
  EXPECT_EQ(run_dopnp().status, 0);
  const double nernst_mV = kThermalVoltage_mV * std::log(10.0);  // (kT/e)·ln(c_out/c_in)
  const auto iv = table_of("ivfile.1");
  ASSERT_EQ(iv.size(), 6u);
  for (const auto& row : iv) {
    // Vrev = V - I/G_chord, to the 7 digits of the file.
    const double reversal_mV = row[0] - 1000.0 * row[1] / row[2];
    // Rounding to 7 digits causes a relative error in I/G, so the allowed error in mV grows with
    // the distance from the reversal.
    EXPECT_NEAR(reversal_mV, nernst_mV, 1e-3 + 1e-6 * std::abs(row[0] - nernst_mV));
  }
}

TEST(DopnpProgram, ChargeCountDifferingFromTheFileIsNotedOnly) {
  ScratchDir dir;
  RunValues values;
  values.num_charge_points = 21;
  write_file("run.1", run_file_text(values));
  write_file("charge", charge_file_text(0.0));
  const Outcome outcome = run_dopnp();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.error_text.find("charge holds 11"), std::string::npos) << outcome.error_text;
  EXPECT_EQ(table_of("ivfile.1").size(), 21u);
}

TEST(DopnpProgram, VoltagesWithoutConvergedSolutionAreNamedAndLeftOut) {
  ScratchDir dir;
  RunValues values;
  values.newton_iterations = 1;  // too few for any charged pore
  // With the default 10 mV step this gives exactly the three voltages looked for in the error
  // text.
  values.initial_V = -0.01;
  values.final_V = 0.01;
  write_file("run.1", run_file_text(values));
  write_file("charge", charge_file_text(-4.0));
  // A leftover profile is planted to show that a failed run removes old results instead of leaving
  // them to pass for new ones.
  write_file("pxfile.1", "stale profile of an earlier run\n");
  const Outcome outcome = run_dopnp();
  EXPECT_NE(outcome.status, 0);
  for (const char* voltage : {"-1.000000e+01 mV", "0.000000e+00 mV", "1.000000e+01 mV"}) {
    EXPECT_NE(outcome.error_text.find(voltage), std::string::npos) << outcome.error_text;
  }
  for (const char* name : {"ivfile.1", "pxfile.1", "cxfile.1"}) {
    EXPECT_FALSE(std::filesystem::exists(name)) << name;
  }
}

TEST(DopnpProgram, BadInputLeavesNoResultFiles) {
  struct Case {
    const char* what;
    std::string run_text, charge_text, argument, expected;
  };
  RunValues missing_charge;
  missing_charge.charge_file = "absent";
  RunValues flat;
  flat.radius_A = 0.0;
  std::string non_numeric = run_file_text(RunValues{});
  non_numeric.replace(non_numeric.find("1.000000d-01 1.000000d-01\n"), 26, "0.1 salt\n");
  const std::string good_run = run_file_text(RunValues{});
  const std::string good_charge = charge_file_text(0.0);
  for (const Case& c : {
           Case{"no run file", good_run, good_charge, "run.7", "run.7"},
           Case{"no charge file", run_file_text(missing_charge), good_charge, "run.1", "absent"},
           Case{"non-numeric run line", non_numeric, good_charge, "run.1", "run.1 line 3"},
           Case{"non-numeric charge line", good_run, "0.0e0 1.0e0\n0.1e0 one\n", "run.1",
                "charge line 2"},
           Case{"empty charge file", good_run, "", "run.1", "charge"},
           Case{"radius 0", run_file_text(flat), good_charge, "run.1", "run.1 line 1"},
           Case{"no argument", good_run, good_charge, "", "usage"},
       }) {
    ScratchDir dir;
    write_file("run.1", c.run_text);
    write_file("charge", c.charge_text);
    write_file("ivfile.1", "stale result of an earlier run\n");
    const Outcome outcome = run_dopnp(c.argument);
    EXPECT_NE(outcome.status, 0) << c.what;
    EXPECT_NE(outcome.error_text.find(c.expected), std::string::npos)
        << c.what << ": " << outcome.error_text;
    for (const char* name : {"pxfile.1", "cxfile.1", "ivfile.1.tmp"}) {
      EXPECT_FALSE(std::filesystem::exists(name)) << c.what << ": " << name;
    }
    // With run.7 or no argument the program never learns the result names, so nothing is asserted
    // about the old ivfile.1 in those cases.
    if (c.argument == "run.1") {  // the names are known: an earlier result is removed
      EXPECT_FALSE(std::filesystem::exists("ivfile.1")) << c.what;
    }
  }
}

TEST(DopnpProgram, ResultNamesThatWouldOverwriteItsInputsAreRefusedAndTheInputsKept) {
  for (const std::string names :
       {"'run.1' 'pxfile.1' 'cxfile.1'", "'ivfile.1' 'charge' 'cxfile.1'"}) {
    ScratchDir dir;
    std::string run = run_file_text(RunValues{});
    // The 32 characters are the three quoted names with their blanks. One replacement aims the
    // first result at run.1, the other aims the second at the charge file.
    run.replace(run.find("'ivfile.1' 'pxfile.1' 'cxfile.1'"), 32, names);
    write_file("run.1", run);
    write_file("charge", charge_file_text(0.0));
    const Outcome outcome = run_dopnp();
    EXPECT_EQ(outcome.status, 2) << names;
    EXPECT_NE(outcome.error_text.find("would overwrite"), std::string::npos) << outcome.error_text;
    // The inputs are compared in full, so even a truncated or partly rewritten file would be
    // noticed.
    EXPECT_EQ(read_file("run.1"), run);
    EXPECT_EQ(read_file("charge"), charge_file_text(0.0));
  }
}

}  // namespace
