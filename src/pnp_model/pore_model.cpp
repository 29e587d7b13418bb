// The pore model: defaults of the solver settings and the wall charge on the grid.
#include "pnp_model/pore_model.h"

#include <algorithm>
#include <utility>

namespace kv::pnp {
namespace {

// A bath concentration of 0 is held at this tiny value (mol/m³) so that the logarithm of every
// concentration exists; its ions carry no measurable current.
constexpr double kSmallestConcentration = 1e-27;

// A setting of exactly 0 takes the solver's default; any other value is the caller's to check
// (the value rules refuse negatives before a run), never replaced here in silence.
double or_default(double value, double fallback) { return value == 0.0 ? fallback : value; }

}  // namespace

ChargeProfile::ChargeProfile(std::vector<ChargePoint> points) : points_(std::move(points)) {
  cumulative_.assign(points_.size(), 0.0);
  for (std::size_t j = 1; j < points_.size(); ++j) {
    const double width = points_[j].position - points_[j - 1].position;
    cumulative_[j] = cumulative_[j - 1] + 0.5 * width * (points_[j].charge + points_[j - 1].charge);
  }
}

double ChargeProfile::at(double s) const {
  if (s <= points_.front().position) return points_.front().charge;
  if (s >= points_.back().position) return points_.back().charge;
  const auto next = std::upper_bound(points_.begin(), points_.end(), s,
                                     [](double x, const ChargePoint& p) { return x < p.position; });
  const auto& b = *next;
  const auto& a = *(next - 1);
  return a.charge + (b.charge - a.charge) * (s - a.position) / (b.position - a.position);
}

double ChargeProfile::antiderivative(double s) const {
  const auto& first = points_.front();
  const auto& last = points_.back();
  if (s <= first.position) return first.charge * (s - first.position);
  if (s >= last.position) return cumulative_.back() + last.charge * (s - last.position);
  const auto next = std::upper_bound(points_.begin(), points_.end(), s,
                                     [](double x, const ChargePoint& p) { return x < p.position; });
  const std::size_t j = static_cast<std::size_t>(next - points_.begin()) - 1;
  const auto& a = points_[j];
  const auto& b = points_[j + 1];
  const double t = s - a.position;
  const double slope = (b.charge - a.charge) / (b.position - a.position);
  return cumulative_[j] + a.charge * t + 0.5 * slope * t * t;
}

double ChargeProfile::integral(double s0, double s1) const {
  return antiderivative(s1) - antiderivative(s0);
}

PoreModel make_pore_model(const PnpInputs& in) {
  PoreModel pore;
  pore.intervals = in.grid_intervals < 10 ? 400 : static_cast<int>(in.grid_intervals);
  const double radius_m = in.pore_radius_A * 1e-10;
  pore.length_m = in.pore_length_A * 1e-10;
  pore.area_m2 = kPi * radius_m * radius_m;
  pore.cation_D_m2_s = or_default(in.cation_diffusion_cm2_s, 1.957e-5) * 1e-4;  // to m²/s
  pore.anion_D_m2_s = or_default(in.anion_diffusion_cm2_s, 2.032e-5) * 1e-4;
  pore.relative_permittivity = or_default(in.relative_permittivity, 80.0);
  pore.temperature_K = or_default(in.temperature_K, 296.15);
  // Below about 1e-14 rounding alone moves the unknowns by more than the tolerance.
  pore.tolerance = std::max(or_default(in.tolerance, 1e-10), 1e-14);
  pore.max_iterations = in.max_iterations > 0 ? in.max_iterations : 200;

  const auto bath = [](double molar) { return std::max(molar * 1000.0, kSmallestConcentration); };
  pore.cation_out = bath(in.cation_external_M);
  pore.anion_out = bath(in.anion_external_M);
  pore.cation_in = bath(in.cation_internal_M);
  pore.anion_in = bath(in.anion_internal_M);

  // q(s) elementary charges spread over the pore volume give the density q·e/(A·L); divided by
  // F that is q/(N_A·A·L) mol/m³. Each node takes the mean over its cell [s - h/2, s + h/2].
  const ChargeProfile charge(in.wall_charge);
  const int n = pore.intervals;
  const double per_charge = 1.0 / (kAvogadro * pore.area_m2 * pore.length_m);  // mol/m³ per e
  pore.fixed_charge.assign(static_cast<std::size_t>(n) + 1, 0.0);
  for (int i = 1; i < n; ++i) {
    const double s0 = (i - 0.5) / n;
    const double s1 = (i + 0.5) / n;
    pore.fixed_charge[static_cast<std::size_t>(i)] = charge.integral(s0, s1) * n * per_charge;
  }
  return pore;
}

}  // namespace kv::pnp
