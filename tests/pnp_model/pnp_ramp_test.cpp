// The PNP ramp as a library call: progress and stop through a run control, and a warm start
// that saves work without moving any number.
#include "pnp_model/pnp_ramp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "test_support.h"

namespace kv::pnp {
namespace {

using kv::testing::near_rel;

// A charged pore in 0.1 M salt over -100 .. +100 mV in 10 mV steps: 21 voltages.
PnpInputs charged_pore() {
  PnpInputs in;
  in.grid_intervals = 200;
  in.pore_radius_A = 4.0;
  in.pore_length_A = 25.0;
  in.cation_internal_M = in.anion_internal_M = 0.1;
  in.cation_external_M = in.anion_external_M = 0.1;
  in.initial_voltage_V = -0.1;
  in.final_voltage_V = 0.1;
  in.voltage_step_V = 0.01;
  in.wall_charge = {{0.0, -2.0}, {1.0, -2.0}};
  return in;
}

TEST(SolvePnp, ReportsEachVoltageDoneWithTheCallersListAndStopsWhenAsked) {
  std::vector<RunProgress> reports;
  RunControl control([&reports](const RunProgress& p) { reports.push_back(p); });
  const PnpResult full = solve_pnp(charged_pore(), nullptr, &control, {.list = 2, .lists = 3});
  ASSERT_EQ(full.iv.size(), 21u);
  ASSERT_EQ(reports.size(), 21u);
  for (std::size_t k = 0; k < reports.size(); ++k) {
    EXPECT_EQ(reports[k].done, static_cast<int>(k) + 1);
    EXPECT_EQ(reports[k].total, 21);
    EXPECT_EQ(reports[k].list, 2);
    EXPECT_EQ(reports[k].lists, 3);
  }

  RunControl* self = nullptr;
  int seen = 0;
  RunControl watched([&](const RunProgress& p) {
    seen = p.done;
    if (p.done == 5) self->request_stop();
  });
  self = &watched;
  const PnpResult stopped = solve_pnp(charged_pore(), nullptr, &watched);
  EXPECT_TRUE(stopped.is_stopped);
  EXPECT_EQ(seen, 5);  // no voltage solved after the stop
  EXPECT_TRUE(stopped.iv.empty());
  EXPECT_TRUE(stopped.profile.empty());
}

TEST(SolvePnp, AWarmStartMovesNoNumber) {
  // Within 1e-9 relative; values crossing zero (the current at 0 mV, the potential at the
  // pore's end) within 1e-9 of their scale, about 100 pA and 100 mV.
  constexpr double kScale_pA = 100.0, kScale_mV = 100.0;
  const PnpInputs inputs = charged_pore();
  const PnpResult cold = solve_pnp(inputs);
  ASSERT_TRUE(cold.first_state);

  // A fit's next call: the same pore started from the last solution, and a neighbouring pore.
  PnpInputs coarser = inputs;
  coarser.grid_intervals = 100;
  const PnpResult other_grid = solve_pnp(coarser);
  for (const PoreState* start : {&*cold.first_state, &*other_grid.first_state}) {
    const PnpResult warm = solve_pnp(inputs, start);
    ASSERT_EQ(warm.iv.size(), cold.iv.size());
    for (std::size_t k = 0; k < cold.iv.size(); ++k) {
      EXPECT_EQ(warm.iv[k].voltage_mV, cold.iv[k].voltage_mV);
      EXPECT_TRUE(near_rel(warm.iv[k].current_pA, cold.iv[k].current_pA, 1e-9, kScale_pA));
      EXPECT_TRUE(near_rel(warm.iv[k].conductance_pS, cold.iv[k].conductance_pS, 1e-9));
    }
    ASSERT_EQ(warm.profile.size(), cold.profile.size());
    for (std::size_t i = 0; i < cold.profile.size(); ++i) {
      EXPECT_TRUE(
          near_rel(warm.profile[i].potential_mV, cold.profile[i].potential_mV, 1e-9, kScale_mV));
      EXPECT_TRUE(near_rel(warm.profile[i].cation_M, cold.profile[i].cation_M, 1e-9));
    }
  }
}

// A uniformly charged pore between equal baths is symmetric: I(-V) = -I(V), the reversal
// voltage is 0 and the chord conductance is even in V. The ramp's current at 0 mV is rounding
// noise of either sign, which must not mislead the reversal search (the conductances would then
// be taken about a wrong reversal voltage).
TEST(SolvePnp, ASymmetricPoreReversesAtZeroWithEvenConductances) {
  for (const long intervals : {100L, 200L, 400L}) {
    for (const double charge : {-1.0, -4.0}) {
      PnpInputs inputs = charged_pore();
      inputs.grid_intervals = intervals;
      inputs.wall_charge = {{0.0, charge}, {1.0, charge}};
      const PnpResult result = solve_pnp(inputs);
      SCOPED_TRACE(::testing::Message() << intervals << " intervals, " << charge << " e");
      ASSERT_EQ(result.iv.size(), 21u);
      ASSERT_TRUE(result.reversal_mV);
      EXPECT_LT(std::abs(*result.reversal_mV), 1e-6);
      for (std::size_t k = 0; k < 10; ++k) {
        const PnpIvPoint& low = result.iv[k];
        const PnpIvPoint& high = result.iv[20 - k];
        EXPECT_TRUE(near_rel(-low.current_pA, high.current_pA, 1e-8)) << low.voltage_mV;
        EXPECT_TRUE(near_rel(low.conductance_pS, high.conductance_pS, 1e-8)) << low.voltage_mV;
      }
    }
  }
}

}  // namespace
}  // namespace kv::pnp
