// The parameter file's species block: written only for lists that need it, read back exactly,
// refused with its line named when a species breaks a rule; and the species rules themselves.
#include <gtest/gtest.h>

#include <string>

#include "io/param_file.h"
#include "io/mixture_block.h"
#include "io/mixture_rules.h"
#include "test_support.h"

namespace kv {
namespace {

using testing::fresh_state;

std::string file_text(const ModelState& s) {
  testing::ScratchDir dir;
  EXPECT_TRUE(save_param_file(s, "p.def").is_written);
  return testing::read_file("p.def");
}

PoreSpecies ion(const char* name, int valence, double d_cm2_s, double in_M, double out_M) {
  return {NameText(name), valence, d_cm2_s, in_M, out_M};
}

std::string without_block(const std::string& text) {
  return text.substr(0, text.find(std::string(kSpeciesBlockHeader)));
}

TEST(SpeciesBlock, IsWrittenAfterTheNinthListAndReadBackExactly) {
  auto plain = fresh_state();
  const std::string two_ions = file_text(*plain);
  EXPECT_EQ(two_ions.find(kSpeciesBlockHeader), std::string::npos);

  auto source = fresh_state();
  source->list(1).pnp_species = {NameText("Na+"), NameText("Cl-"),
                                 {ion("Ca2+", 2, 7.92e-6, 1e-4, 2e-3), ion("SO4--", -2, 1.065e-5,
                                                                           0.0, 1e-3)}};
  source->list(3).pnp_species = {NameText("K+"), NameText("anion"), {}};
  const std::string text = file_text(*source);
  // The nine blocks stand as in a file without species; the block follows them.
  EXPECT_EQ(without_block(text), two_ions);
  EXPECT_EQ(text.substr(two_ions.size()),
            "[ PNP Species ]\n"
            "1 Na+ Cl-\n"
            "1 Ca2+ 2 7.920000e-06 1.000000e-04 2.000000e-03\n"
            "1 SO4-- -2 1.065000e-05 0.000000e+00 1.000000e-03\n"
            "3 K+ anion\n");

  // Lists the file reads but its block does not name hold their two ions afterwards.
  auto read = fresh_state();
  read->list(2).pnp_species.further.push_back(ion("Mg2+", 2, 7e-6, 1e-3, 1e-3));
  const ParamFileRead outcome = load_param_text(*read, text, "p.def");
  ASSERT_TRUE(outcome.is_read) << outcome.reason;
  EXPECT_TRUE(read->list(2).pnp_species.is_default());
  ASSERT_EQ(read->list(1).pnp_species.further.size(), 2u);
  const PoreSpecies& ca = read->list(1).pnp_species.further[0];
  EXPECT_EQ(ca.name, "Ca2+");
  EXPECT_EQ(ca.valence, 2);
  EXPECT_EQ(ca.diffusion_cm2_s, 7.92e-6);
  EXPECT_EQ(read->list(1).pnp_species.further[1].valence, -2);
  EXPECT_EQ(read->list(3).pnp_species.cation_name, "K+");
  // What the reader completes (default file names, a step of 0 read as 1 V) aside, the file
  // is written again as it was read.
  const std::string again = file_text(*read);
  EXPECT_EQ(again.substr(again.find(kSpeciesBlockHeader)), text.substr(two_ions.size()));
  auto second = fresh_state();
  ASSERT_TRUE(load_param_text(*second, again, "again.def").is_read);
  EXPECT_EQ(file_text(*second), again);
}

TEST(SpeciesBlock, ALineBreakingARuleRefusesTheFileNamingTheLine) {
  const std::string nine_lists = file_text(*fresh_state());
  const std::string header = "[ PNP Species ]\n1 Na+ Cl-\n";
  // The file's 286 lines, the header (287) and the names of list 1 (288) come first.
  const struct {
    const char* lines;
    const char* says;
    int line = 289;
  } cases[] = {
      {"1 Ca2+ 0 7.9e-6 1e-3 1e-3\n", "valence must not be 0"},
      {"1 Ca2+ 4 7.9e-6 1e-3 1e-3\n", "whole number from -3 to 3"},
      {"1 Ca2+ 1.5 7.9e-6 1e-3 1e-3\n", "whole number from -3 to 3"},
      {"1 Ca2+ 2 0 1e-3 1e-3\n", "greater than 0"},
      {"1 Ca2+ 2 2e-3 1e-3 1e-3\n", "at most 0.001"},
      {"1 Ca2+ 2 7.9e-6 -1e-3 1e-3\n", "0 or more"},
      {"1 Ca2+ 2 7.9e-6 1e-3 200\n", "at most 100"},
      {"1 Ca2+ 2 7.9e-6 1e-3 nan\n", "whole number from -3 to 3"},
      {"1 Na+ 2 7.9e-6 1e-3 1e-3\n", "named Na+"},
      {"1 A 2 1e-5 0 0\n1 B 2 1e-5 0 0\n1 C 2 1e-5 0 0\n1 D 2 1e-5 0 0\n1 E 2 1e-5 0 0\n",
       "at most 6 species", 293},
      {"2 Ca2+ 2 7.9e-6 1e-3 1e-3\n", "after the line naming its cation"},
      {"10 Ca2+ Cl-\n", "list number from 1 to 9"},
      {"1 Ca2+ 2 7.9e-6 1e-3\n", "list number from 1 to 9"},
  };
  for (const auto& c : cases) {
    auto s = fresh_state();
    const ParamFileRead read = load_param_text(*s, nine_lists + header + c.lines, "p.def");
    EXPECT_FALSE(read.is_read) << c.lines;
    EXPECT_NE(read.reason.find("line " + std::to_string(c.line) + ":"), std::string::npos)
        << read.reason;
    EXPECT_NE(read.reason.find(c.says), std::string::npos) << read.reason;
    EXPECT_TRUE(s->list(1).pnp_species.is_default());
  }
}

TEST(SpeciesRules, UnbalancedBathsOfAListAreWarnedOfSideBySide) {
  ParamList l;
  l.ion1_internal_conc = 0.1, l.ion2_internal_conc = 0.1002;  // Cl- balances 0.1 mM Ca2+
  l.ion1_external_conc = 0.1, l.ion2_external_conc = 0.1;     // 2 mM Ca2+ without its Cl-
  l.pnp_species.further.push_back({NameText("Ca2+"), 2, 7.92e-6, 1e-4, 2e-3});
  const auto warnings = electroneutrality_warnings(l, 4);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("external bath of list 4"), std::string::npos) << warnings[0];
  l.ion2_external_conc = 0.104;
  EXPECT_TRUE(electroneutrality_warnings(l, 4).empty());
  l.ion2_external_conc = 0.104 * 1.0099;  // within 1 %
  EXPECT_TRUE(electroneutrality_warnings(l, 4).empty());
}

}  // namespace
}  // namespace kv
