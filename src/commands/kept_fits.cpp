#include "commands/kept_fits.h"

#include <algorithm>
#include <cmath>

namespace kv {

KeptFits& kept_fits() {
  static KeptFits fits;
  return fits;
}

void forget_kept_fits() { kept_fits() = KeptFits{}; }

bool same_values(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double scale = std::max({std::abs(a[i]), std::abs(b[i]), 1e-300});
    if (!(std::abs(a[i] - b[i]) <= 1e-12 * scale)) return false;
  }
  return true;
}

}  // namespace kv
