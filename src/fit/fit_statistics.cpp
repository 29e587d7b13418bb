// Fit statistics from the Jacobian at the optimum: the linearised covariance s^2 (J^T J)^-1
// (Bates and Watts, Nonlinear Regression Analysis, ch. 2), computed by a singular value
// decomposition of the column-scaled Jacobian so that directions the data cannot see are found
// and set aside instead of being inverted.
#include "fit/fit_statistics.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

namespace kv {
namespace {

// A singular value of the column-scaled Jacobian below this fraction of the largest marks a
// direction of parameter space that the residuals do not change along.
constexpr double kRankTolerance = 1e-8;
// A parameter whose share of such a direction exceeds this is undetermined.
constexpr double kNullComponent = 0.1;
// A column this small beside the largest (each times its parameter's magnitude) is no effect
// at all: finite differences of an analytic model leave about 1e-11.
constexpr double kNoEffect = 1e-9;
constexpr double kPoorRelativeError = 0.5;

using Matrix = Eigen::MatrixXd;

// Regularised incomplete beta function I_x(a, b) by its continued fraction (modified Lentz),
// Abramowitz and Stegun 26.5.8.
double beta_continued_fraction(double a, double b, double x) {
  constexpr double tiny = 1e-300;
  double c = 1.0, d = 1.0 - (a + b) * x / (a + 1.0);
  if (std::abs(d) < tiny) d = tiny;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= 300; ++m) {
    const double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((a + m2 - 1.0) * (a + m2));
    d = 1.0 + aa * d;
    c = 1.0 + aa / c;
    if (std::abs(d) < tiny) d = tiny;
    if (std::abs(c) < tiny) c = tiny;
    d = 1.0 / d;
    h *= d * c;
    aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0));
    d = 1.0 + aa * d;
    c = 1.0 + aa / c;
    if (std::abs(d) < tiny) d = tiny;
    if (std::abs(c) < tiny) c = tiny;
    d = 1.0 / d;
    const double step = d * c;
    h *= step;
    if (std::abs(step - 1.0) < 1e-15) break;
  }
  return h;
}

double incomplete_beta(double a, double b, double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                a * std::log(x) + b * std::log1p(-x));
  if (x < (a + 1.0) / (a + b + 2.0)) return front * beta_continued_fraction(a, b, x) / a;
  return 1.0 - front * beta_continued_fraction(b, a, 1.0 - x) / b;
}

// Student's t: upper tail probability P(T > t) for t >= 0, = I_{v/(v+t^2)}(v/2, 1/2) / 2.
double t_upper_tail(double t, double dof) {
  return 0.5 * incomplete_beta(0.5 * dof, 0.5, dof / (dof + t * t));
}

double t_density(double t, double dof) {
  const double log_norm = std::lgamma(0.5 * (dof + 1.0)) - std::lgamma(0.5 * dof) -
                          0.5 * std::log(dof * std::numbers::pi);
  return std::exp(log_norm - 0.5 * (dof + 1.0) * std::log1p(t * t / dof));
}

// Regularised lower incomplete gamma P(a, x) by its series, for x < a + 1.
double gamma_series(double a, double x) {
  double term = 1.0 / a, sum = term;
  for (int n = 1; n < 1000; ++n) {
    term *= x / (a + n);
    sum += term;
    if (std::abs(term) < 1e-16 * std::abs(sum)) break;
  }
  return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}

// Regularised upper incomplete gamma Q(a, x) by its continued fraction (modified Lentz), for
// x >= a + 1.
double gamma_continued_fraction(double a, double x) {
  constexpr double tiny = 1e-300;
  double b = x + 1.0 - a, c = 1.0 / tiny, d = 1.0 / b, h = d;
  for (int i = 1; i < 1000; ++i) {
    const double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    if (std::abs(d) < tiny) d = tiny;
    c = b + an / c;
    if (std::abs(c) < tiny) c = tiny;
    d = 1.0 / d;
    const double step = d * c;
    h *= step;
    if (std::abs(step - 1.0) < 1e-16) break;
  }
  return std::exp(-x + a * std::log(x) - std::lgamma(a)) * h;
}

}  // namespace

double chi_square_upper_tail(double chi2, int dof) {
  if (dof < 1 || !(chi2 >= 0.0)) return std::numeric_limits<double>::quiet_NaN();
  const double a = 0.5 * dof, x = 0.5 * chi2;
  if (x == 0.0) return 1.0;
  if (x < a + 1.0) return 1.0 - gamma_series(a, x);
  return gamma_continued_fraction(a, x);
}

double profile_threshold(double best_sum_of_squares, int dof) {
  if (dof < 1) return std::numeric_limits<double>::infinity();
  const double t = student_t_975(dof);
  return best_sum_of_squares * (1.0 + t * t / dof);
}

double student_t_975(int dof) {
  if (dof < 1) return std::numeric_limits<double>::quiet_NaN();
  if (dof == 1) return std::tan(0.475 * std::numbers::pi);  // Cauchy
  const double v = dof;
  if (dof == 2) return std::sqrt(2.0 / (0.05 * 1.95) - 2.0);  // closed form for 2 dof
  // Cornish-Fisher expansion about the normal quantile, then Newton steps on the tail
  // probability (which converge from below: the distribution function is concave for t > 0).
  const double z = 1.959963984540054;
  const double z3 = z * z * z, z5 = z3 * z * z;
  double t = z + (z3 + z) / (4.0 * v) + (5.0 * z5 + 16.0 * z3 + 3.0 * z) / (96.0 * v * v);
  for (int i = 0; i < 50; ++i) {
    const double step = (t_upper_tail(t, v) - 0.025) / t_density(t, v);
    t += step;
    if (std::abs(step) < 1e-13 * t) break;
  }
  return t;
}

StatisticsResult compute_fit_statistics(const std::vector<double>& residuals,
                                        const std::vector<double>& jacobian,
                                        const std::vector<double>& values) {
  StatisticsResult result;
  const int n = static_cast<int>(residuals.size());
  const int p = static_cast<int>(values.size());
  auto& stats = result.statistics;
  stats.points = n;
  stats.free_parameters = p;
  stats.degrees_of_freedom = n - p;
  for (double r : residuals) stats.sum_of_squares += r * r;
  if (stats.degrees_of_freedom > 0)
    stats.residual_sd = std::sqrt(stats.sum_of_squares / stats.degrees_of_freedom);
  result.parameters.assign(static_cast<std::size_t>(p), ParameterStatistics{});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  stats.correlation.assign(static_cast<std::size_t>(p),
                           std::vector<double>(static_cast<std::size_t>(p), nan));
  if (p == 0) return result;
  // Without a Jacobian (a stopped fit) nothing is known of the errors.
  if (jacobian.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(p)) return result;

  const Matrix J =
      Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
          jacobian.data(), n, p);
  Eigen::VectorXd norms = J.colwise().norm().transpose();
  // A column without effect: its norm times its parameter's magnitude is compared with the
  // largest such product, so that the comparison is between effects of like relative changes.
  double largest_effect = 0.0;
  for (int j = 0; j < p; ++j)
    largest_effect = std::max(largest_effect, norms(j) * std::max(std::abs(values[j]), 1e-3));
  std::vector<bool> determined(static_cast<std::size_t>(p), true);
  for (int j = 0; j < p; ++j) {
    const double effect = norms(j) * std::max(std::abs(values[j]), 1e-3);
    if (!(norms(j) > 0.0) || !(effect > kNoEffect * largest_effect) || !std::isfinite(norms(j)))
      determined[static_cast<std::size_t>(j)] = false;
  }

  // Sets aside the parameters that make up null directions of the scaled Jacobian until what
  // remains has full rank.
  std::vector<int> kept;
  Eigen::JacobiSVD<Matrix> svd;
  Matrix scaled;
  for (;;) {
    kept.clear();
    for (int j = 0; j < p; ++j)
      if (determined[static_cast<std::size_t>(j)]) kept.push_back(j);
    if (kept.empty()) break;
    scaled.resize(n, static_cast<Eigen::Index>(kept.size()));
    for (std::size_t k = 0; k < kept.size(); ++k)
      scaled.col(static_cast<Eigen::Index>(k)) = J.col(kept[k]) / norms(kept[k]);
    svd.compute(scaled, Eigen::ComputeThinV);
    const auto& sigma = svd.singularValues();
    const Eigen::Index m = static_cast<Eigen::Index>(kept.size());
    const Eigen::Index available = sigma.size();
    bool removed = false;
    for (Eigen::Index k = 0; k < m; ++k) {
      const bool is_null = k >= available || sigma(k) <= kRankTolerance * sigma(0);
      if (!is_null) continue;
      if (k >= available) {
        // More parameters than points: the missing directions are those orthogonal to V's
        // columns; mark the parameters that V's columns cover least.
        const Eigen::VectorXd coverage = svd.matrixV().rowwise().squaredNorm();
        Eigen::Index worst;
        coverage.minCoeff(&worst);
        determined[static_cast<std::size_t>(kept[static_cast<std::size_t>(worst)])] = false;
        removed = true;
        break;
      }
      const Eigen::VectorXd direction = svd.matrixV().col(k);
      Eigen::Index largest;
      direction.cwiseAbs().maxCoeff(&largest);
      for (Eigen::Index i = 0; i < m; ++i)
        if (std::abs(direction(i)) > kNullComponent || i == largest)
          determined[static_cast<std::size_t>(kept[static_cast<std::size_t>(i)])] = false;
      removed = true;
    }
    if (!removed) break;
  }
  stats.jacobian_rank = static_cast<int>(kept.size());
  for (int j = 0; j < p; ++j)
    result.parameters[static_cast<std::size_t>(j)].is_determined =
        determined[static_cast<std::size_t>(j)];
  if (kept.empty()) return result;

  // (J_s^T J_s)^-1 = V S^-2 V^T, unscaled by the column norms.
  const auto& V = svd.matrixV();
  const Eigen::VectorXd inverse_sigma2 = svd.singularValues().array().square().inverse();
  const Matrix scaled_inverse = V * inverse_sigma2.asDiagonal() * V.transpose();
  const std::size_t m = kept.size();
  for (std::size_t a = 0; a < m; ++a) {
    for (std::size_t b = 0; b < m; ++b) {
      const double cab =
          0.5 * (scaled_inverse(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(b)) +
                 scaled_inverse(static_cast<Eigen::Index>(b), static_cast<Eigen::Index>(a)));
      const double caa = scaled_inverse(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(a));
      const double cbb = scaled_inverse(static_cast<Eigen::Index>(b), static_cast<Eigen::Index>(b));
      stats.correlation[static_cast<std::size_t>(kept[a])][static_cast<std::size_t>(kept[b])] =
          a == b ? 1.0 : cab / std::sqrt(caa * cbb);
    }
  }
  if (!stats.residual_sd) return result;
  const double s = *stats.residual_sd;
  const double t = student_t_975(stats.degrees_of_freedom);
  for (std::size_t a = 0; a < m; ++a) {
    const int j = kept[a];
    auto& par = result.parameters[static_cast<std::size_t>(j)];
    const double variance_scaled =
        scaled_inverse(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(a));
    const double se = s * std::sqrt(variance_scaled) / norms(j);
    const double value = values[static_cast<std::size_t>(j)];
    par.standard_error = se;
    par.ci95 = std::array<double, 2>{value - t * se, value + t * se};
    par.is_poorly_determined = se > kPoorRelativeError * std::abs(value);
  }
  return result;
}

}  // namespace kv
