/*
 * Picks the parameter lists that take part in a run, copies and clears curves in the stores, and
 * decides from the type codes which curves may be drawn together or fitted. The functions keep no
 * data of their own and work on the state or codes passed in. The simulated point count is clamped
 * to 0..500 before it bounds a loop over the arrays.
 */
#include "state/curve_rules.h"

#include <algorithm>
#include <cmath>

namespace kv {

int first_used_fitlist(const ModelState& state) {
  for (int k = 1; k <= kNumParamLists; ++k) {
    if (state.use_paramlist[static_cast<std::size_t>(k)] != 0) return k;
  }
  // The fallback keeps the result a valid index for list() in charge_point_count.
  return 1;
}

std::vector<ListInUse> lists_in_use(const ModelState& state) {
  std::vector<ListInUse> lists;
  for (int k = 1; k <= kNumParamLists; ++k) {
    if (state.use_paramlist[static_cast<std::size_t>(k)] != 0) lists.push_back({k, state.list(k)});
  }
  return lists;
}

int charge_point_count(const ModelState& state) {
  // A stored count of 0 gives 2, and 900 gives 500.
  return std::clamp(state.list(first_used_fitlist(state)).num_charge_points, 2, kMaxChargePoints);
}

// Columns that the form leaves out, and entries past n, keep their older values, so readers must
// go by last_num_simulated_pts.
void keep_previous_curve(ModelState& s, KeepForm form) {
  const int n = std::clamp(s.num_simulated_pts, 0, kMaxSimulatedPoints);
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    s.last_x[i] = s.x[i];
    if (form != KeepForm::Flux) {
      s.last_current[i] = s.current[i];
      // Zeros replace the blocked column of other curve types, so that values from an earlier
      // Woodhull run are not carried along.
      s.last_blocked_current[i] = s.DATATYPE == CURVE_WOODHULL ? s.blocked_current[i] : 0.0;
    }
    if (form != KeepForm::Current) {
      s.last_flux1[i] = s.flux1[i];
      s.last_flux2[i] = s.flux2[i];
    }
    if (form == KeepForm::Full) {
      s.last_flux3[i] = s.DATATYPE == CURVE_FLUX3 ? s.flux3[i] : 0.0;
    }
  }
  s.last_num_simulated_pts = n;
  s.LASTDATATYPE = s.DATATYPE;
}

void erase_measured_curve(ModelState& s) {
  s.data_voltage.fill(0.0f);
  s.data_current.fill(0.0f);
  s.data_flux1.fill(0.0f);
  s.data_flux2.fill(0.0f);
  s.data_flux3.fill(0.0f);
  // With RAWDATAIV at 0, holds_curve reports no curve, and bring_list_curve then parks nothing for
  // this list.
  s.RAWDATAIV = 0;
  s.RAWDATASD = 0;
  s.RAWDATACOUNT = 0;
  s.data_filename = "\n";
  s.num_data_points = 0;
}

// Codes in neither group, such as RAW_NONE or CURVE_NONE, give false.
bool is_incompatible_kind(std::uint8_t raw_type, std::uint8_t sim_type) {
  const bool raw_current = raw_type == RAW_WOOD || raw_type == RAW_MVPA;
  const bool raw_flux = raw_type == RAW_FLX3 || raw_type == RAW_FLX4;
  const bool sim_current = sim_type == CURVE_WOODHULL || sim_type == CURVE_CURRENT;
  const bool sim_flux = sim_type == CURVE_FLUX2 || sim_type == CURVE_FLUX3;
  return (raw_current && sim_flux) || (raw_flux && sim_current);
}

bool may_draw_previous_current(const ModelState& s) {
  const auto is_current = [](std::uint8_t t) { return t == CURVE_WOODHULL || t == CURVE_CURRENT; };
  return is_current(s.LASTDATATYPE) && is_current(s.DATATYPE);
}

bool may_draw_previous_flux(const ModelState& s) {
  return s.DATATYPE == CURVE_FLUX2 || s.DATATYPE == CURVE_FLUX3;
}

bool is_fittable_measured_curve(const ModelState& s) {
  return s.RAWDATATYPE == RAW_WOOD || s.RAWDATATYPE == RAW_MULTWOOD;
}

int first_non_finite_point(const ModelState& s) {
  const int n = std::clamp(s.num_simulated_pts, 0, kMaxSimulatedPoints);
  for (int i = 0; i < n; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // All six columns are checked whatever DATATYPE is, so a NaN left in an unused column counts
    // too.
    for (const SimArray* column :
         {&s.x, &s.current, &s.blocked_current, &s.flux1, &s.flux2, &s.flux3}) {
      if (!std::isfinite((*column)[at])) return i;
    }
  }
  return -1;
}

}  // namespace kv
