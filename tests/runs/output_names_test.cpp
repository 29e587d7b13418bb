// The file names a parameter list carries name plain files of the working directory only.
#include <gtest/gtest.h>

#include <string>

#include "runs/output_files.h"

namespace kv {
namespace {

TEST(PnpFileNames, PlainNamesOnly) {
  struct Case {
    std::string name;
    bool is_plain;
  };
  // Spaces, hyphens and single dots inside a name pass. The refused rows cover the empty name, two
  // dots in a row anywhere, either slash, either quote and control characters, DEL (0x7f)
  // included.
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
  l.charge_file = "tree.prf";
  l.iv_result_name = "ivfile";
  l.px_result_name = "pxfile";
  l.cx_result_name = "cxfile";
  EXPECT_FALSE(refused_file_name_field(l));
  l.px_result_name = "../px";
  EXPECT_EQ(refused_file_name_field(l), "px_result_name");
  // px_result_name still holds "../px", so two fields are bad at once and the charge file is the
  // one named. Leaving the charge file out of the check brings px_result_name up again.
  l.charge_file = "";
  EXPECT_EQ(refused_file_name_field(l), "charge_file");
  EXPECT_EQ(refused_file_name_field(l, /*with_charge_file=*/false), "px_result_name");

  EXPECT_EQ(pnp_result_file_name("ivfile", 7), "ivfile.7");
}

}  // namespace
}  // namespace kv
