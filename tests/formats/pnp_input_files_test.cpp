// The PNP run file and charge profile: what the program writes, the solver reads back as the
// same values, in both ramp forms.
#include "formats/pnp_input_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::pnp {
namespace {

// Turns a filled RunFile and a list of charge points into text, parses that text back and compares
// the result with what went in, using exact equality. sample_run supplies the values and
// expect_same compares them, once for the ramp and once for the form with a single voltage. The
// last test checks the exponent rewriting on a plain string.
RunFile sample_run() {
  RunFile run;
  run.grid_intervals = 250;
  run.pore_radius = 6.0;
  run.pore_length = 30.0;
  run.cation_diffusion_cm2_s = 1.33e-5;
  run.anion_diffusion_cm2_s = 2.032e-5;
  run.relative_permittivity = 60.0;
  run.temperature_K = 310.0;
  run.ion1_internal_conc = 0.15;
  run.ion2_internal_conc = 0.03;
  run.ion1_external_conc = 0.02;
  run.ion2_external_conc = 0.12;
  run.initial_voltage = 0.08;
  run.final_voltage = -0.06;
  run.voltage_step = 0.01;
  run.newton_tolerance = 1e-10;
  run.max_newton_iterations = 150;
  run.num_charge_points = 4;
  run.charge_file = "wall";
  run.iv_file = "iv.3";
  run.px_file = "px.3";
  run.cx_file = "cx.3";
  return run;
}

void expect_same(const RunFile& read, const RunFile& written) {
  EXPECT_EQ(read.grid_intervals, written.grid_intervals);
  EXPECT_EQ(read.max_newton_iterations, written.max_newton_iterations);
  EXPECT_EQ(read.num_charge_points, written.num_charge_points);
  // Pointers to members let one loop compare the doubles. A double added to RunFile goes unchecked
  // until it is listed here.
  const double RunFile::*fields[] = {&RunFile::pore_radius,
                                     &RunFile::pore_length,
                                     &RunFile::cation_diffusion_cm2_s,
                                     &RunFile::anion_diffusion_cm2_s,
                                     &RunFile::relative_permittivity,
                                     &RunFile::temperature_K,
                                     &RunFile::ion1_internal_conc,
                                     &RunFile::ion2_internal_conc,
                                     &RunFile::ion1_external_conc,
                                     &RunFile::ion2_external_conc,
                                     &RunFile::initial_voltage,
                                     &RunFile::final_voltage,
                                     &RunFile::voltage_step,
                                     &RunFile::newton_tolerance};
  // Exact equality holds because the sample values are short: 2.032e-5 has four significant
  // digits, so its printed form parses to the same double. A sample value with more than seven
  // digits could fail here.
  for (const auto field : fields) EXPECT_EQ(read.*field, written.*field);  // 7 digits suffice
  EXPECT_EQ(read.charge_file, written.charge_file);
  EXPECT_EQ(read.iv_file, written.iv_file);
  EXPECT_EQ(read.px_file, written.px_file);
  EXPECT_EQ(read.cx_file, written.cx_file);
}

TEST(PnpRunFile, TheSolverReadsBackWhatTheProgramWrites) {
  const RunFile run = sample_run();
  expect_same(read_run_text(run_file_text(run, false), "run.3"), run);

  // Profile form: equal ends at the initial voltage and a step of 1.
  RunFile single = run;
  // The writer is still given run, with its final voltage of -0.06 and step of 0.01, so it has to
  // replace both itself.
  single.final_voltage = run.initial_voltage;
  single.voltage_step = 1.0;
  const std::string text = run_file_text(run, true);
  // The round trip alone would accept another spelling of the same numbers, so the text is checked
  // too: 0.08 is written as 8.000000d-02, twice.
  EXPECT_NE(text.find("8.000000d-02 8.000000d-02 1.0d0\n"), std::string::npos) << text;
  expect_same(read_run_text(text, "run.3"), single);
}

TEST(PnpChargeFile, TheSolverReadsBackWhatTheProgramWrites) {
  const std::vector<ChargePoint> points{{0.0, -1.0}, {0.3, -3.25}, {0.6, 0.5}, {1.0, -0.5}};
  std::vector<std::string> notes;
  const auto read = read_charge_text(charge_file_text(points), "wall", notes);
  // A wrong count ends the test here, before the loop can index past the end of read.
  ASSERT_EQ(read.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(read[i].position, points[i].position);
    EXPECT_EQ(read[i].charge, points[i].charge);
  }
  EXPECT_TRUE(notes.empty());
}

TEST(ChangeEToD, ReplacesBothCases) {
  std::string line = "1.5e-01 2E+03 free";
  change_e_to_d(line);
  // The replacement knows nothing of numbers: the letters in "free" change as well, and a capital
  // E becomes a small d.
  EXPECT_EQ(line, "1.5d-01 2d+03 frdd");
}

}  // namespace
}  // namespace kv::pnp
