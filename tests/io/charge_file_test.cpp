/*
 * Checks that save_charge_file writes position and charge of each point, one pair per line in
 * exponent form, and creates nothing when the folder is missing.
 */
#include "io/charge_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace kv {
namespace {

using testing::fresh_state;
using testing::read_file;
using testing::ScratchDir;

TEST(ChargeFile, WritesThePointsOfTheFirstListInUse) {
  ScratchDir dir;
  auto s = fresh_state();
  // List 1 is not in use, so its count of 50 must not decide how many points are written; list 3
  // gives 3.
  s->list(1).num_charge_points = 50;
  s->list(3).num_charge_points = 3;
  s->use_paramlist[3] = 1;
  for (std::size_t i = 0; i < 3; ++i) {
    s->chargepoints[i] = {0.5 * static_cast<double>(i), -1.0 + 0.25 * static_cast<double>(i)};
  }
  save_charge_file(*s, "pore-pnp.prf");
  EXPECT_EQ(read_file("pore-pnp.prf"),
            "0.000000e+00 -1.000000e+00\n5.000000e-01 -7.500000e-01\n1.000000e+00 -5.000000e-01\n");
}

TEST(ChargeFile, AFileThatCannotBeCreatedIsSkippedSilently) {
  ScratchDir dir;
  auto s = fresh_state();
  save_charge_file(*s, "no-dir/charge");
  EXPECT_FALSE(std::filesystem::exists("no-dir"));
}

}  // namespace
}  // namespace kv
