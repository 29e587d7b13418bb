#include "models/charge_profile.h"

#include <algorithm>

#include "processing/data_processing.h"

namespace kv {

void redistribute_charge_x(ModelState& s) {
  const int n = charge_point_count(s);
  const double spacing = 1.0 / (n - 1);
  for (int i = 0; i < n; ++i) s.chargepoints[i].position = i * spacing;
}

void compute_charge_profile(ModelState& s) {
  const int n = charge_point_count(s);
  for (int i = 0; i < n; ++i) {
    const double p = s.chargepoints[i].position;
    double charge = s.step_baseline;
    if (s.step_startx1 <= p && p <= s.step_endx1) charge += s.step_height1;
    if (s.step_startx2 <= p && p <= s.step_endx2) charge += s.step_height2;
    s.chargepoints[i].charge = charge;
  }
  // The smoothing covers the count of list 1, but never points past the profile just built:
  // those hold charges of an older profile that would leak into its end.
  const int smoothed = std::clamp(s.list(1).num_charge_points, 0, n);
  if (s.smooth_type == 0) {
    smooth_curve(s, s.numsmoothpts, smoothed);
  } else {
    gaussian_smooth_curve(s, s.numsmoothpts, smoothed);
  }
}

}  // namespace kv
