/*
 * Creates the session's kept fits on first use, resets them, and compares value lists.
 */
#include "commands/kept_fits.h"

#include <algorithm>
#include <cmath>

namespace kv {

KeptFits& kept_fits(Ui& ui) {
  if (!ui.kept_fits) ui.kept_fits = std::make_shared<KeptFits>();
  return *ui.kept_fits;
}

void forget_kept_fits(Ui& ui) { kept_fits(ui) = KeptFits{}; }

bool same_values(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double scale = std::max({std::abs(a[i]), std::abs(b[i]), 1e-300});
    // Negated so that a NaN makes the lists differ; 1000 and 1000.000000002 differ, by 2e-9
    // against 1e-9.
    if (!(std::abs(a[i] - b[i]) <= 1e-12 * scale)) return false;
  }
  return true;
}

}  // namespace kv
