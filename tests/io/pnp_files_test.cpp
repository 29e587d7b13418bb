/*
 * Pins down the text files exchanged with a PNP run: the run file written from a parameter list,
 * the names allowed in it, and the result columns read back as points. Each test that touches the
 * disk declares a ScratchDir first, because the bare relative names that follow resolve inside it.
 * Writing returns an optional error, so an empty value means success, while the readers return an
 * optional result, so an empty value means failure.
 */
#include "io/pnp_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace kv {
namespace {

using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

// The numbers all differ, so two fields swapped in the run file would break the byte comparison.
void set_list(ParamList& l) {
  l.pnp_int1 = 400;
  l.pore_radius = 4.5;   // Å
  l.pore_length = 25.0;  // Å
  l.pnp_real1 = 1.957e-5;
  l.pnp_real2 = 2.032e-5;
  l.pnp_real3 = 1.0;
  l.pnp_real4 = 2.0;
  l.ion1_internal_conc = 0.15;
  l.ion2_internal_conc = 0.14;
  l.ion1_external_conc = 0.015;
  l.ion2_external_conc = 0.0125;
  l.initial_voltage = -0.1;
  l.final_voltage = 0.1;
  l.voltage_step = 0.001;
  l.pnp_real5 = 1e-10;
  l.pnp_int2 = 200;
  l.num_charge_points = 101;
  l.charge_file = "tree.prf";  // an e in a file name stays an e
  l.iv_result_name = "ivfile";
  l.px_result_name = "pxfile";
  l.cx_result_name = "cxfile";
}

TEST(SavePnpParam, WritesTheRunFileByteExactlyInBothModes) {
  ScratchDir dir;
  auto s = testing::fresh_state();
  set_list(s->list(2));

  ASSERT_FALSE(save_pnp_param(*s, "run.2", 2, /*iv_mode=*/true));
  // Numbers take six decimals and a d exponent, so 4.5 becomes 4.500000d+00, except on the second
  // line, which keeps e. Internal concentrations come before external ones. Result names gain the
  // list number as a suffix; the charge file name does not.
  EXPECT_EQ(read_file("run.2"),
            "400 4.500000d+00 2.500000d+01 1.957000d-05 2.032000d-05\n"
            "1.000000e+00 2.000000e+00\n"
            "1.500000d-01 1.400000d-01\n"
            "1.500000d-02 1.250000d-02\n"
            "-1.000000d-01 1.000000d-01 1.000000d-03\n"
            "1.000000d-10 200\n"
            "101 'tree.prf'\n"
            "'ivfile.2' 'pxfile.2' 'cxfile.2'\n");

  // Outside IV mode the voltage line repeats the initial voltage and ends in a fixed 1.0d0, so the
  // final voltage 0.1 and step 0.001 must not appear there.
  s->list(2).initial_voltage = -0.05;
  ASSERT_FALSE(save_pnp_param(*s, "run.2", 2, /*iv_mode=*/false));
  const std::string profile = read_file("run.2");
  EXPECT_NE(profile.find("\n-5.000000d-02 -5.000000d-02 1.0d0\n"), std::string::npos) << profile;
}

TEST(SavePnpParam, ReportsARunFileThatCannotBeCreated) {
  ScratchDir dir;
  auto s = testing::fresh_state();
  // A directory that already holds the name makes creating the file fail whatever the user's
  // permissions.
  std::filesystem::create_directory("run.1");
  const auto error = save_pnp_param(*s, "run.1", 1, true);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->file, "run.1");
  EXPECT_FALSE(error->reason.empty());
}

TEST(PnpFileNames, PlainNamesOnly) {
  struct Case {
    std::string name;
    bool is_plain;
  };
  // Two dots are refused anywhere in a name, not just as a path step. Quotes matter because the
  // run file puts names between single quotes.
  const Case cases[] = {
      {"ivfile", true},       {"my file.dat", true},  {"a.b-c_d", true},    {"", false},
      {"..", false},          {"../ivfile", false},   {"ivfile..x", false}, {"dir/ivfile", false},
      {"/etc/passwd", false}, {"dir\\ivfile", false}, {"it's", false},      {"say\"x\"", false},
      {"line\nbreak", false}, {"tab\there", false},   {"del\x7f", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_plain_file_name(c.name), c.is_plain) << c.name;
  }

  ParamList l;
  set_list(l);
  EXPECT_FALSE(refused_file_name_field(l));
  l.px_result_name = "../px";
  EXPECT_EQ(refused_file_name_field(l), "px_result_name");
  l.charge_file = "";
  // Both names are bad now, and the charge file is reported first; the result is one field, not a
  // list.
  EXPECT_EQ(refused_file_name_field(l), "charge_file");
  EXPECT_EQ(refused_file_name_field(l, /*with_charge_file=*/false), "px_result_name");

  EXPECT_EQ(pnp_result_file_name("ivfile", 7), "ivfile.7");
}

TEST(ChangeEToD, ReplacesBothCases) {
  // The replacement works on characters, not numbers, so text holding file names must not pass
  // through it.
  std::string line = "1.5e-01 2E+03 free";
  change_e_to_d(line);
  EXPECT_EQ(line, "1.5d-01 2d+03 frdd");
}

// The first column is the line index, so a point's x equals its position; the tail must bring its
// own leading space and newline.
std::string lines_of(int count, const std::string& tail) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(i) + tail;
  return text;
}

TEST(ReadPnpResults, ColumnsScalingAndCapacities) {
  ScratchDir dir;
  // Voltage, current, conductance, cation and anion flux; 60 lines: more than the 50 the
  // conductance view holds.
  write_file("ivfile.1", lines_of(60, " -2.5e+00 1.25e+02 3.0e+06 -4.0e+06\n"));
  const auto iv = read_pnp_iv_results("ivfile.1");
  ASSERT_TRUE(iv);
  EXPECT_EQ(iv->n, 60);
  EXPECT_DOUBLE_EQ(iv->x[59], 59.0);
  EXPECT_DOUBLE_EQ(iv->value1[0], -2.5);

  // Same file, but columns four and five, scaled by 1e-6: 3.0e+06 becomes 3.0, sign kept.
  const auto flux = read_pnp_flux_results("ivfile.1");
  ASSERT_TRUE(flux);
  EXPECT_EQ(flux->n, 60);
  EXPECT_DOUBLE_EQ(flux->value1[3], 3.0);  // million ions/s
  EXPECT_DOUBLE_EQ(flux->value2[3], -4.0);

  const auto conductance = read_pnp_conductances("ivfile.1");
  ASSERT_TRUE(conductance);
  EXPECT_EQ(conductance->n, kMaxConductancePoints);
  EXPECT_DOUBLE_EQ(conductance->value1[49], 125.0);

  // A file longer than the capacity is cut there, not refused.
  write_file("pxfile.1", lines_of(600, " -1.0e+01\n"));
  const auto px = read_pnp_potential_profile("pxfile.1");
  ASSERT_TRUE(px);
  EXPECT_EQ(px->n, kMaxProfilePoints);

  write_file("cxfile.1", "0.0 0.15 0.14\n1.0 0.2\nnan-free text\n2.0 0.3 0.1\n");
  const auto cx = read_pnp_concentration_profile("cxfile.1");
  ASSERT_TRUE(cx);
  ASSERT_EQ(cx->n, 2);  // the short line and the text line are passed over
  EXPECT_DOUBLE_EQ(cx->x[1], 2.0);
  EXPECT_DOUBLE_EQ(cx->value1[1], 0.3);
  EXPECT_DOUBLE_EQ(cx->value2[1], 0.1);

  EXPECT_FALSE(read_pnp_iv_results("missing.1"));
  EXPECT_FALSE(read_pnp_concentration_profile("missing.1"));
}

TEST(ReadPnpResults, ALineWithoutTheFluxColumnsStillGivesACurrent) {
  ScratchDir dir;
  // Current needs two columns, conductance three and flux five, hence 3, 2 and 1 points.
  write_file("ivfile.1", "-1.0e+01 -1.0e+00\n0.0e+00 0.0e+00 5.0 1.0 2.0\n1.0e+01 1.0e+00 5.0\n");
  EXPECT_EQ(read_pnp_iv_results("ivfile.1")->n, 3);
  EXPECT_EQ(read_pnp_conductances("ivfile.1")->n, 2);
  EXPECT_EQ(read_pnp_flux_results("ivfile.1")->n, 1);
}

TEST(ReadPnpResults, PointsThatAreNotFiniteAreNoPoints) {
  ScratchDir dir;
  // A non-finite number in either column drops its line, leaving -10 and 20.
  write_file("ivfile.1",
             "-1.0e+01 -1.0e+00\n0.0e+00 nan\n1.0e+01 inf\n-inf 1.0\n2.0e+01 2.0e+00\n");
  const auto iv = read_pnp_iv_results("ivfile.1");
  ASSERT_EQ(iv->n, 2);
  EXPECT_EQ(iv->x[1], 20.0);
}

}  // namespace
}  // namespace kv
