// The report of a Woodhull fit's vertex: the Jacobian of the residuals by finite differences
// through the model function, then the least-squares statistics every fit shares.
#include "model_fit/woodhull_report.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "fit/fit_statistics.h"

namespace kv {
namespace {

std::size_t table_slot(int i) { return static_cast<std::size_t>(i); }

// Relative step of the differences: the truncation error of a central difference, O(h^2), and
// the rounding of the model current, O(1e-16 / h), both stay below 1e-9 of the derivative.
constexpr double kRelativeStep = 1e-5;
// A parameter at or near 0 is stepped relative to this fraction of its range instead.
constexpr double kRangeFraction = 1e-3;
// A free parameter within this fraction of its range of a limit has ended on it.
constexpr double kOnLimitFraction = 1e-6;
// The simplex stops short of a limit that holds it back, by its tolerance: within this fraction
// of its range, a parameter that the residuals would still push beyond the limit is on it too.
constexpr double kPressedFraction = 1e-3;

int point_count(const ModelState& s) { return std::clamp(s.numfitpts, 0, kMaxFitPoints); }

// Model minus measured blocked current of every fit point for column k, pA.
std::vector<double> residuals_of(ModelState& s, int k) {
  woodhull_func(s, k);
  std::vector<double> residuals(table_slot(point_count(s)));
  for (std::size_t i = 0; i < residuals.size(); ++i) {
    residuals[i] = s.fitarray[2][i] - s.fitarray[1][i];
  }
  return residuals;
}

double difference_step(double x, double low, double high) {
  const double typical = std::max(std::abs(x), kRangeFraction * std::abs(high - low));
  return kRelativeStep * (typical > 0.0 ? typical : 1.0);
}

// d residual_i / d parameter, n x rows.size() row-major, of column k for the parameters in the
// table rows `rows`, differenced in column t.
std::vector<double> residual_jacobian(ModelState& s, int k, int t, const std::vector<int>& rows) {
  const int n = point_count(s);
  const int p = s.nvar;
  const int columns = static_cast<int>(rows.size());
  std::vector<double> jacobian(table_slot(n) * table_slot(columns));
  for (int j = 0; j < columns; ++j) {
    const int row = rows[table_slot(j)];
    const double x = s.vertex[table_slot(row)][table_slot(k)];
    const auto [low, high] = s.hiloparameter[table_slot(row)];
    const double h = difference_step(x, low, high);
    double forward = x + h, backward = x - h;
    // At an enforced limit the difference stays on the side the fit may reach.
    if (s.FITLIMITS) {
      if (forward > high && backward >= low) {
        forward = x;
      } else if (backward < low && forward <= high) {
        backward = x;
      }
    }
    // The model takes the magnitude of Kd: a step below 0 would fold back onto the other side.
    if (row == 1 && backward < 0.0) backward = std::max(x, 0.0);

    const auto residuals_at = [&](double value) {
      for (int r = 1; r <= p; ++r) s.vertex[table_slot(r)][table_slot(t)] = s.vertex[table_slot(r)][table_slot(k)];
      s.vertex[table_slot(row)][table_slot(t)] = value;
      return residuals_of(s, t);
    };
    const std::vector<double> plus = residuals_at(forward);
    const std::vector<double> minus = residuals_at(backward);
    for (int i = 0; i < n; ++i) {
      jacobian[table_slot(i) * table_slot(columns) + table_slot(j)] =
          (plus[table_slot(i)] - minus[table_slot(i)]) / (forward - backward);
    }
  }
  return jacobian;
}

// Where the sum of squares would take parameter j alone from x: the Gauss-Newton step
// -sum(r J_j) / sum(J_j^2) along that parameter.
double newton_target(double x, int j, int p, const std::vector<double>& residuals,
                     const std::vector<double>& jacobian) {
  double gradient = 0.0, curvature = 0.0;
  for (std::size_t i = 0; i < residuals.size(); ++i) {
    const double d = jacobian[i * table_slot(p) + table_slot(j)];
    gradient += residuals[i] * d;
    curvature += d * d;
  }
  return curvature > 0.0 ? x - gradient / curvature : x;
}

// A dissociation constant is searched over decades: on a limit means near it in decades, and
// a lower limit of 0 lies this many decades below the upper one.
constexpr double kDecadesBelowZeroLimit = 12.0;

double log_scale(double x, double high) {
  const double floor = high * std::pow(10.0, -kDecadesBelowZeroLimit);
  return std::log10(std::max(x, floor));
}

bool is_on_limit(double x, double target, double low, double high, bool is_logarithmic) {
  if (is_logarithmic && high > 0.0) {
    x = log_scale(x, high);
    target = log_scale(target, high);
    low = log_scale(low, high);
    high = std::log10(high);
  }
  const double range = std::abs(high - low);
  if (x <= low + kOnLimitFraction * range || x >= high - kOnLimitFraction * range) return true;
  const bool is_pressed_low = x <= low + kPressedFraction * range && target < low;
  const bool is_pressed_high = x >= high - kPressedFraction * range && target > high;
  return is_pressed_low || is_pressed_high;
}

}  // namespace

FitReport woodhull_vertex_report(ModelState& s, int k, const WoodhullFitValues& seeds,
                                 const std::vector<double>* weights,
                                 const std::vector<std::string>& held) {
  FitReport report;
  report.model = "woodhull";
  const std::vector<WoodhullFreeParameter> parameters = woodhull_free_parameters(s, seeds);
  const int p = std::min(s.nvar, static_cast<int>(parameters.size()));
  std::vector<int> free_rows;
  for (int j = 0; j < p; ++j)
    if (!is_held(held, parameters[table_slot(j)].name)) free_rows.push_back(j + 1);
  const auto q = free_rows.size();

  const int t = s.ndim + 1;
  std::vector<double> trial_column(table_slot(p) + 1);
  for (int r = 0; r <= p; ++r) trial_column[table_slot(r)] = s.vertex[table_slot(r)][table_slot(t)];
  std::vector<double> jacobian = residual_jacobian(s, k, t, free_rows);
  for (int r = 0; r <= p; ++r) s.vertex[table_slot(r)][table_slot(t)] = trial_column[table_slot(r)];

  std::vector<double> residuals = residuals_of(s, k);
  for (std::size_t i = 0; i < residuals.size(); ++i) {
    report.residuals.push_back({0, s.fitarray[0][i], s.fitarray[1][i], s.fitarray[2][i]});
  }
  if (weights != nullptr && weights->size() == residuals.size()) {
    for (std::size_t i = 0; i < residuals.size(); ++i) {
      residuals[i] *= (*weights)[i];
      for (std::size_t j = 0; j < q; ++j) jacobian[i * q + j] *= (*weights)[i];
    }
  }

  std::vector<double> values;
  for (int row : free_rows) values.push_back(s.vertex[table_slot(row)][table_slot(k)]);
  const StatisticsResult statistics = compute_fit_statistics(residuals, jacobian, values);
  report.statistics = statistics.statistics;

  std::size_t free_index = 0;
  for (int j = 0; j < p; ++j) {
    const WoodhullFreeParameter& parameter = parameters[table_slot(j)];
    FitParameterReport entry;
    entry.name = parameter.name;
    entry.unit = parameter.unit;
    entry.label = parameter.label;
    entry.value = s.vertex[table_slot(j + 1)][table_slot(k)];
    entry.low_limit = parameter.low;
    entry.high_limit = parameter.high;
    entry.is_free = !is_held(held, parameter.name);
    if (!entry.is_free) {
      report.parameters.push_back(entry);
      continue;
    }
    const std::size_t f = free_index++;
    const bool is_logarithmic = entry.unit == "M";
    entry.is_on_limit =
        s.FITLIMITS != 0 &&
        is_on_limit(entry.value,
                    newton_target(entry.value, static_cast<int>(f), static_cast<int>(q), residuals,
                                  jacobian),
                    parameter.low, parameter.high, is_logarithmic);
    if (f < statistics.parameters.size()) {
      const ParameterStatistics& stats = statistics.parameters[f];
      entry.is_determined = stats.is_determined;
      entry.standard_error = stats.standard_error;
      entry.ci95 = stats.ci95;
      judge_determination(entry);
    }
    report.parameters.push_back(entry);
  }
  return report;
}

}  // namespace kv
