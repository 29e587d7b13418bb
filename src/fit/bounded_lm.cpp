// Levenberg-Marquardt as a trust region: the step minimises |J d + r|² + d'D d / radius with D
// the diagonal of J'J (bounded away from 0 and infinity), over the coordinates not pressed
// against a limit by the gradient, is projected onto the limits, and is
// accepted when the cost falls by at least a thousandth of what the linear model promised. The
// radius grows after good steps and shrinks, ever faster, after refused ones (including points
// without a model result).
#include "fit/bounded_lm.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

namespace kv {
namespace {

constexpr double kInitialRadius = 1e4;
constexpr double kLargestRadius = 1e16;
constexpr double kSmallestRadius = 1e-32;
constexpr double kSmallestDiagonal = 1e-6;
constexpr double kLargestDiagonal = 1e32;
constexpr double kSmallestRelativeDecrease = 1e-3;

double half_sum_of_squares(const std::vector<double>& r) {
  double ss = 0.0;
  for (double v : r) ss += v * v;
  return 0.5 * ss;
}

}  // namespace

LmResult bounded_levenberg_marquardt(const LmModel& model, const std::vector<double>& lower,
                                     const std::vector<double>& upper, const std::vector<int>& held,
                                     const LmSettings& settings, std::vector<double>& x) {
  LmResult result;
  const std::size_t p = x.size();
  std::vector<std::size_t> free;
  for (std::size_t j = 0; j < p; ++j) {
    x[j] = std::clamp(x[j], lower[j], upper[j]);
    if (std::find(held.begin(), held.end(), static_cast<int>(j)) == held.end()) free.push_back(j);
  }
  const auto q = static_cast<Eigen::Index>(free.size());
  std::vector<double> r, trial_r, jacobian;
  if (!model.residuals(x, r)) return result;
  const auto n = static_cast<Eigen::Index>(r.size());
  double cost = half_sum_of_squares(r);

  Eigen::MatrixXd J(n, q);
  Eigen::VectorXd residual(n), gradient(q);
  // The Jacobian's free columns at x, and the gradient J'r; false when there is no Jacobian.
  const auto linearise = [&] {
    if (!model.jacobian(x, r, jacobian) || jacobian.size() != r.size() * p) return false;
    for (Eigen::Index i = 0; i < n; ++i) {
      residual[i] = r[static_cast<std::size_t>(i)];
      for (Eigen::Index k = 0; k < q; ++k)
        J(i, k) = jacobian[static_cast<std::size_t>(i) * p + free[static_cast<std::size_t>(k)]];
    }
    gradient = J.transpose() * residual;
    return gradient.allFinite();
  };
  // Largest move of a free coordinate along the gradient, projected onto the limits.
  const auto projected_gradient = [&] {
    double largest = 0.0;
    for (Eigen::Index k = 0; k < q; ++k) {
      const std::size_t j = free[static_cast<std::size_t>(k)];
      const double moved = std::clamp(x[j] - gradient[k], lower[j], upper[j]);
      largest = std::max(largest, std::abs(x[j] - moved));
    }
    return largest;
  };

  if (!linearise()) return result;
  double radius = kInitialRadius, decrease_factor = 2.0;
  std::vector<double> trial(p);
  while (true) {
    if (projected_gradient() <= settings.gradient_tolerance) {
      result.end = LmEnd::Converged;
      return result;
    }
    if (model.stop_requested && model.stop_requested()) {
      result.end = LmEnd::Stopped;
      return result;
    }
    if (result.iterations >= settings.max_iterations) {
      result.end = LmEnd::IterationCap;
      return result;
    }
    ++result.iterations;

    // Coordinates on a limit that the gradient presses against it stay there for this step;
    // the step of the others is the one that allows for that.
    std::vector<Eigen::Index> moving;
    for (Eigen::Index k = 0; k < q; ++k) {
      const std::size_t j = free[static_cast<std::size_t>(k)];
      const bool is_pressed =
          (x[j] <= lower[j] && gradient[k] > 0.0) || (x[j] >= upper[j] && gradient[k] < 0.0);
      if (!is_pressed) moving.push_back(k);
    }
    const auto m = static_cast<Eigen::Index>(moving.size());
    Eigen::MatrixXd augmented = Eigen::MatrixXd::Zero(n + m, m);
    for (Eigen::Index c = 0; c < m; ++c) {
      augmented.col(c).head(n) = J.col(moving[static_cast<std::size_t>(c)]);
      const double d =
          std::clamp(augmented.col(c).head(n).squaredNorm(), kSmallestDiagonal, kLargestDiagonal);
      augmented(n + c, c) = std::sqrt(d / radius);
    }
    Eigen::VectorXd right = Eigen::VectorXd::Zero(n + m);
    right.head(n) = -residual;
    const Eigen::VectorXd reduced = augmented.colPivHouseholderQr().solve(right);
    Eigen::VectorXd step = Eigen::VectorXd::Zero(q);
    for (Eigen::Index c = 0; c < m; ++c) step[moving[static_cast<std::size_t>(c)]] = reduced[c];

    trial = x;
    Eigen::VectorXd taken(q);
    double step_norm = 0.0, x_norm = 0.0;
    for (Eigen::Index k = 0; k < q; ++k) {
      const std::size_t j = free[static_cast<std::size_t>(k)];
      trial[j] = std::clamp(x[j] + step[k], lower[j], upper[j]);
      taken[k] = trial[j] - x[j];
      step_norm += taken[k] * taken[k];
    }
    for (double v : x) x_norm += v * v;
    step_norm = std::sqrt(step_norm);
    x_norm = std::sqrt(x_norm);
    if (!std::isfinite(step_norm)) return result;
    if (step_norm <= (x_norm + settings.parameter_tolerance) * settings.parameter_tolerance) {
      result.end = LmEnd::Converged;
      return result;
    }

    const bool has_result = model.residuals(trial, trial_r);
    const double trial_cost = has_result ? half_sum_of_squares(trial_r) : HUGE_VAL;
    const double promised = cost - 0.5 * (residual + J * taken).squaredNorm();
    const double ratio = has_result && promised > 0.0 ? (cost - trial_cost) / promised : -1.0;
    if (has_result && std::abs(cost - trial_cost) <= settings.function_tolerance * cost) {
      if (trial_cost < cost) x = trial;
      result.end = LmEnd::Converged;
      return result;
    }
    if (ratio > kSmallestRelativeDecrease) {
      x = trial;
      r.swap(trial_r);
      cost = trial_cost;
      if (!linearise()) return result;
      radius = std::min(kLargestRadius,
                        radius / std::max(1.0 / 3.0, 1.0 - std::pow(2.0 * ratio - 1.0, 3)));
      decrease_factor = 2.0;
    } else {
      radius /= decrease_factor;
      decrease_factor *= 2.0;
      if (radius < kSmallestRadius) {
        result.end = LmEnd::Converged;
        return result;
      }
    }
  }
}

}  // namespace kv
