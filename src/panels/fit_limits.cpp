/*
 * Moves the fit limits between the fit-limits panel and the model state, and dims the Woodhull
 * fields that the block side doesn't use. Writing covers all three models, while reading back here
 * covers only the PNP and barrier rows.
 */
#include "panels/fit_limits.h"

#include <cstddef>

#include "panels/bindings.h"

namespace kv {
namespace {

// Pairs are numbered from 1, as the control lookups expect, so row 0 of either limit array is
// neither shown nor read.
constexpr int kPnpLimitPairs = 8;
constexpr int kBarrierLimitPairs = 9;

void set_pair_dimmed(Panels& panels, Ctl low, Ctl high, bool dimmed) {
  panels.set_dimmed(low, dimmed);
  panels.set_dimmed(high, dimmed);
}

}  // namespace

// Dimming follows the block side held in the state, so this has to run again after that side
// changes for the fields to match.
void update_fit_panel(const ModelState& s, Panels& panels) {
  SetWoodhullLimits(s, panels);
  for (int k = 1; k <= kPnpLimitPairs; ++k) {
    const auto& row = s.fitlimits_pnp[static_cast<std::size_t>(k)];
    // Element 0 belongs to the control looked up with false and element 1 to the one looked up
    // with true; update_fit_array uses the same pairing, and changing one alone would swap the
    // limits.
    panels.set_number(pnp_limit_control(k, false), row[0]);
    panels.set_number(pnp_limit_control(k, true), row[1]);
  }
  for (int k = 1; k <= kBarrierLimitPairs; ++k) {
    const auto& row = s.fitlimits_barrier[static_cast<std::size_t>(k)];
    panels.set_number(barrier_limit_control(k, false), row[0]);
    panels.set_number(barrier_limit_control(k, true), row[1]);
  }

  // A permeant blocker is fitted by Kd, Kd2, z and delta; block from one side by Kd and z*delta.
  const bool permeant = s.woodhull_internal_external == PERMEANT_BLOCK;
  // Kd is fitted in both cases, so its pair is never dimmed. The other four switch together: a
  // permeant blocker enables Kd2, z and delta and dims z*delta, any other block side does the
  // reverse.
  set_pair_dimmed(panels, Ctl::LimKdZeroMin, Ctl::LimKdZeroMax, false);
  set_pair_dimmed(panels, Ctl::LimKdZero2Min, Ctl::LimKdZero2Max, !permeant);
  set_pair_dimmed(panels, Ctl::LimZDeltaMin, Ctl::LimZDeltaMax, permeant);
  set_pair_dimmed(panels, Ctl::LimZMin, Ctl::LimZMax, !permeant);
  set_pair_dimmed(panels, Ctl::LimDeltaMin, Ctl::LimDeltaMax, !permeant);
}

// Stores the numbers as the fields give them, with no check that the lower limit is below the
// upper.
void update_fit_array(ModelState& s, Panels& panels) {
  for (int k = 1; k <= kPnpLimitPairs; ++k) {
    auto& row = s.fitlimits_pnp[static_cast<std::size_t>(k)];
    row[0] = panels.get_number(pnp_limit_control(k, false));
    row[1] = panels.get_number(pnp_limit_control(k, true));
  }
  for (int k = 1; k <= kBarrierLimitPairs; ++k) {
    auto& row = s.fitlimits_barrier[static_cast<std::size_t>(k)];
    row[0] = panels.get_number(barrier_limit_control(k, false));
    row[1] = panels.get_number(barrier_limit_control(k, true));
  }
}

}  // namespace kv
