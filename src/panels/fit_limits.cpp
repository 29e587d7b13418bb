#include "panels/fit_limits.h"

#include <cstddef>

namespace kv {
namespace {

constexpr int kPnpLimitPairs = 8;
constexpr int kBarrierLimitPairs = 9;

struct LimitBinding {
  Ctl control;
  double ModelState::*member;
};

constexpr LimitBinding kWoodhullLimits[] = {
    {Ctl::LimKdZeroMin, &ModelState::woodhull_kdzero_min},
    {Ctl::LimKdZeroMax, &ModelState::woodhull_kdzero_max},
    {Ctl::LimKdZero2Min, &ModelState::woodhull_kdzero2_min},
    {Ctl::LimKdZero2Max, &ModelState::woodhull_kdzero2_max},
    {Ctl::LimZDeltaMin, &ModelState::woodhull_zdelta_min},
    {Ctl::LimZDeltaMax, &ModelState::woodhull_zdelta_max},
    {Ctl::LimZMin, &ModelState::woodhull_z_min},
    {Ctl::LimZMax, &ModelState::woodhull_z_max},
    {Ctl::LimDeltaMin, &ModelState::woodhull_delta_min},
    {Ctl::LimDeltaMax, &ModelState::woodhull_delta_max},
    {Ctl::LimScaleMin, &ModelState::woodhull_scale_min},
    {Ctl::LimScaleMax, &ModelState::woodhull_scale_max},
};

void set_pair_dimmed(Panels& panels, Ctl low, Ctl high, bool dimmed) {
  panels.set_dimmed(low, dimmed);
  panels.set_dimmed(high, dimmed);
}

}  // namespace

void update_fit_panel(const ModelState& s, Panels& panels) {
  for (const auto& b : kWoodhullLimits) panels.set_number(b.control, s.*b.member);
  for (int k = 1; k <= kPnpLimitPairs; ++k) {
    const auto& row = s.fitlimits_pnp[static_cast<std::size_t>(k)];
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
  set_pair_dimmed(panels, Ctl::LimKdZeroMin, Ctl::LimKdZeroMax, false);
  set_pair_dimmed(panels, Ctl::LimKdZero2Min, Ctl::LimKdZero2Max, !permeant);
  set_pair_dimmed(panels, Ctl::LimZDeltaMin, Ctl::LimZDeltaMax, permeant);
  set_pair_dimmed(panels, Ctl::LimZMin, Ctl::LimZMax, !permeant);
  set_pair_dimmed(panels, Ctl::LimDeltaMin, Ctl::LimDeltaMax, !permeant);
}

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
