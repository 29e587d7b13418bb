// Putting a run's curve into the simulated-curve store.
#include "io/result_store.h"

#include <algorithm>

#include "state/curve_rules.h"

namespace kv {

ResultPoints result_points(const std::vector<double>& x, const std::vector<double>& value1,
                           const std::vector<double>* value2) {
  ResultPoints points;
  // The shortest of x, value1 and the store sets the count: 10 x values with 8 in value1 give 8
  // points.
  const std::size_t n = std::min({x.size(), value1.size(), points.x.size()});
  for (std::size_t i = 0; i < n; ++i) {
    points.x[i] = x[i];
    points.value1[i] = value1[i];
    // A short value2 does not shorten the curve; its missing entries stay zero.
    if (value2 != nullptr && i < value2->size()) points.value2[i] = (*value2)[i];
  }
  points.n = static_cast<int>(n);
  return points;
}

int store_current_results(ModelState& s, const ResultPoints& results, double scale,
                          std::uint8_t type) {
  // This has to come before the loop, which overwrites the curve being kept.
  keep_previous_curve(s, KeepForm::Current);
  const int n = results.n;
  // n must not be negative, as the cast would make it a huge bound. Entries from n on keep old
  // values, and num_simulated_pts marks where the curve ends.
  for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
    s.x[j] = results.x[j];                     // mV
    s.current[j] = scale * results.value1[j];  // pA
  }
  s.num_simulated_pts = n;
  s.DATATYPE = type;
  return n;
}

// Unlike the current form, this one takes no scale, so the fluxes must arrive in their final unit.
int store_flux_results(ModelState& s, const ResultPoints& results) {
  keep_previous_curve(s, KeepForm::Flux);
  const int n = results.n;
  for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
    s.x[j] = results.x[j];           // mV
    s.flux1[j] = results.value1[j];  // million ions/s
    s.flux2[j] = results.value2[j];
  }
  s.num_simulated_pts = n;
  s.DATATYPE = CURVE_FLUX2;
  return n;
}

}  // namespace kv
