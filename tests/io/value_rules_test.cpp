// The value rules: what a run accepts of each bounded quantity, with 0 keeping its meaning of
// "the solver's default" only for the PNP settings, and fit limits held to the same ranges.
#include "io/value_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kv {
namespace {

TEST(ValueRules, BoundedQuantitiesAcceptTheirRangeAndRefuseTheRest) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* field;
    double value;
    bool accepted;
  };
  const Case cases[] = {
      // grid intervals: 0 and below 10 take the default; beyond 100,000 no grid is built
      {"pnp_int1", 0, true}, {"pnp_int1", 5, true}, {"pnp_int1", 100000, true},
      {"pnp_int1", 100001, false}, {"pnp_int1", 2147483647, false}, {"pnp_int1", -1, false},
      {"pnp_int2", 0, true}, {"pnp_int2", 200, true}, {"pnp_int2", -5, false},
      {"pnp_int2", 1e6, false},
      // PNP temperature, diffusion, permittivity: 0 is the default, negatives are refused
      {"pnp_real4", 0, true}, {"pnp_real4", 296.15, true}, {"pnp_real4", 1e308, false},
      {"pnp_real4", -10, false}, {"pnp_real4", 0.5, false},
      {"pnp_real1", 0, true}, {"pnp_real1", 2e-5, true}, {"pnp_real1", 1e-3, true},
      {"pnp_real1", 1e9, false}, {"pnp_real1", -2e-5, false},
      {"pnp_real3", 0, true}, {"pnp_real3", 80, true}, {"pnp_real3", 0.5, false},
      {"pnp_real3", 201, false}, {"pnp_real3", -80, false},
      {"pnp_real5", 0, true}, {"pnp_real5", 1e-10, true}, {"pnp_real5", -1e-10, false},
      // the main panel's temperature has no default: 0 K is no temperature
      {"temperature", 296, true}, {"temperature", 0, false}, {"temperature", 1001, false},
      {"temperature", nan, false}, {"temperature", inf, false},
      {"woodhull_num_channels", 1, true}, {"woodhull_num_channels", 0, false},
      {"woodhull_num_channels", 1e308, false},
      {"GHK_num_channels", 100, true}, {"GHK_num_channels", 1e308, false},
      {"GHK_ion1_permeability", 0, true}, {"GHK_ion1_permeability", -1, false},
      {"kdzero", 1e-5, true}, {"kdzero", 0, false}, {"kdzero", -1, false},
      {"barrier_ga1", 8, true}, {"barrier_ga1", inf, false}, {"barrier_ga1", 1e4, false},
  };
  for (const Case& c : cases) {
    const auto refusal = value_refusal(c.field, c.value);
    EXPECT_EQ(!refusal.has_value(), c.accepted) << c.field << " " << c.value;
    if (refusal) {
      EXPECT_NE(refusal->find(c.field), std::string::npos) << *refusal;
    }
  }
}

TEST(ValueRules, FitLimitsMustBeValuesARunAccepts) {
  EXPECT_TRUE(limits_refusal("pore_radius", -5, -1));
  EXPECT_TRUE(limits_refusal("pore_radius", 2, 1e6));
  EXPECT_FALSE(limits_refusal("pore_radius", 2, 10));
  EXPECT_TRUE(limits_refusal("woodhull_delta", 0, 2));
  EXPECT_FALSE(limits_refusal("no_such_field", -1e9, 1e9));
}

}  // namespace
}  // namespace kv
