/*
 * Works on a finished fit's report, adding what the optimum alone does not tell: goodness of fit,
 * other minima, the intervals around them and trends in the residuals. The steps build on each
 * other through the report. find_distinct_minima must come before add_mirrored_regions, which
 * reads the minima it leaves; clipping belongs after both, since mirrored intervals are built
 * without regard to the limits. judge_trend_against_resolution can only withdraw a verdict already
 * stored in the report.
 */
#include "fit/fit_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "fit/fit_statistics.h"

namespace kv {
namespace {

// One-sided 1 % of the standard normal: fewer runs, or a larger lag-1 correlation, than this
// many standard deviations from chance is a pattern.
constexpr double kPatternZ = 2.326;

// The order matters: position j here is also position j in the solver's best point and in each
// start's end point. The pointers hold only while report.parameters is not resized.
std::vector<const FitParameterReport*> free_parameters(const FitReport& report) {
  std::vector<const FitParameterReport*> free;
  for (const auto& p : report.parameters)
    if (p.is_free) free.push_back(&p);
  return free;
}

// Half the width of a parameter's linear interval, t(0.975, dof) SE: the scale on which two end
// points count as different. Nothing for an undetermined parameter.
std::optional<double> half_width(const FitParameterReport& p, int dof) {
  // For example, 10 degrees of freedom give t = 2.228, so a standard error of 0.5 yields a
  // half-width of about 1.11.
  if (!p.is_determined || !p.standard_error || dof < 1) return std::nullopt;
  const double width = student_t_975(dof) * *p.standard_error;
  return width > 0.0 ? std::optional<double>(width) : std::nullopt;
}

// One coordinate further apart than its scale is enough. Coordinates without a scale are skipped,
// so if none has one, any two points count as the same.
bool differs(const std::vector<double>& a, const std::vector<double>& b,
             const std::vector<std::optional<double>>& scales) {
  for (std::size_t j = 0; j < a.size() && j < b.size() && j < scales.size(); ++j)
    if (scales[j] && std::abs(a[j] - b[j]) > *scales[j]) return true;
  return false;
}

}  // namespace

void add_goodness_of_fit(FitReport& report) {
  auto& s = report.statistics;
  // Only sd weights put the residuals in units of their expected scatter, which the chi-square
  // distribution requires.
  if (report.weighting != FitWeighting::Sd || s.degrees_of_freedom < 1) return;
  s.chi_square = s.sum_of_squares;
  s.chi_square_p_value = chi_square_upper_tail(s.sum_of_squares, s.degrees_of_freedom);
}

void clip_intervals_to_limits(FitReport& report) {
  for (auto& p : report.parameters) {
    if (!p.is_free || !p.ci95) continue;
    // The two limits may be stored in either order.
    const double low = std::min(p.low_limit, p.high_limit);
    const double high = std::max(p.low_limit, p.high_limit);
    auto& ci = *p.ci95;
    // An interval that just touches the limit is marked as cut too. With limits 0 to 10, an
    // interval of -2 to 7 becomes 0 to 7 and is marked low only.
    if (ci[0] <= low) {
      ci[0] = low;
      p.is_ci_cut_low = true;
    }
    if (ci[1] >= high) {
      ci[1] = high;
      p.is_ci_cut_high = true;
    }
    for (auto& piece : p.ci95_pieces) {
      piece[0] = std::clamp(piece[0], low, high);
      piece[1] = std::clamp(piece[1], low, high);
    }
  }
}

void find_distinct_minima(FitReport& report, const LeastSquaresResult& solved,
                          EndResolution resolution) {
  report.distinct_minima.clear();
  const auto free = free_parameters(report);
  if (solved.start_ends.empty() || free.empty()) return;
  std::vector<std::optional<double>> scales;
  for (std::size_t j = 0; j < free.size(); ++j) {
    auto scale = half_width(*free[j], report.statistics.degrees_of_freedom);
    // The tolerance can widen a scale but never creates one: a half-width of 0.01 at a best value
    // of 200 with tolerance 1e-3 becomes 0.2.
    if (scale && j < solved.best.size())
      scale = std::max(*scale, resolution.relative_value_tolerance * std::abs(solved.best[j]));
    scales.push_back(scale);
  }
  const double threshold =
      std::max(profile_threshold(solved.sum_of_squares, report.statistics.degrees_of_freedom),
               solved.sum_of_squares + resolution.sum_tolerance);

  std::vector<const StartEnd*> ends;
  for (const auto& e : solved.start_ends) ends.push_back(&e);
  // Ascending sums make the first end of each new group its lowest, so that end can represent the
  // group.
  std::stable_sort(ends.begin(), ends.end(), [](const StartEnd* a, const StartEnd* b) {
    return a->sum_of_squares < b->sum_of_squares;
  });
  // Groups by their representative, the best group first: its representative is the best point.
  struct Group {
    const std::vector<double>* at;
    double sum_of_squares;
    int starts;
  };
  // The best group starts with no members, so it exists, with a count of 0, even if no end is
  // placed in it.
  std::vector<Group> groups{{&solved.best, solved.sum_of_squares, 0}};
  for (const StartEnd* e : ends) {
    const bool is_indistinct = e->sum_of_squares <= threshold;
    bool placed = false;
    for (auto& g : groups) {
      if (differs(e->x, *g.at, scales)) continue;
      // An end near the best point whose sum the data can tell apart from the best still
      // counts as not reaching it.
      if (&g == &groups.front() && !is_indistinct) break;
      ++g.starts;
      placed = true;
      break;
    }
    // An end above the threshold can join a group away from the best point but never founds one;
    // otherwise it is left out of the counts.
    if (!placed && is_indistinct) groups.push_back({&e->x, e->sum_of_squares, 1});
  }
  report.starts_at_best = groups.front().starts;
  for (std::size_t g = 1; g < groups.size(); ++g)
    report.distinct_minima.push_back({groups[g].sum_of_squares, *groups[g].at, groups[g].starts});
}

void add_mirrored_regions(FitReport& report) {
  if (report.distinct_minima.empty()) return;
  std::size_t k = 0;
  for (auto& p : report.parameters) {
    if (!p.is_free) continue;
    // Counted before the checks below, so that a free parameter without an interval does not shift
    // the later ones against m.values.
    const std::size_t j = k++;
    if (!p.ci95 || !p.is_determined) continue;
    // The widths come from the present interval, which is overwritten below, so a second call
    // would widen it again. Value 2 with interval 1.5 to 2.5 and a minimum at -2 gives pieces -2.5
    // to -1.5 and 1.5 to 2.5, and an overall interval of -2.5 to 2.5.
    const double low_width = p.value - (*p.ci95)[0], high_width = (*p.ci95)[1] - p.value;
    std::vector<std::array<double, 2>> pieces{*p.ci95};
    for (const DistinctMinimum& m : report.distinct_minima)
      if (j < m.values.size())
        pieces.push_back({m.values[j] - low_width, m.values[j] + high_width});
    // Sorted by lower end, a piece can only overlap the last merged one.
    std::sort(pieces.begin(), pieces.end());
    std::vector<std::array<double, 2>> merged{pieces.front()};
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      if (pieces[i][0] <= merged.back()[1])
        merged.back()[1] = std::max(merged.back()[1], pieces[i][1]);
      else
        merged.push_back(pieces[i]);
    }
    p.ci95 = std::array<double, 2>{merged.front()[0], merged.back()[1]};
    p.ci95_pieces = merged.size() > 1 ? merged : std::vector<std::array<double, 2>>{};
  }
}

double printed_resolution(const std::vector<double>& values) {
  if (values.empty()) return 0.0;
  // Tried from coarse to fine, so the first unit that fits is the largest: 0.25 and 1.5 fail at 1
  // and 0.1 and give 0.01.
  for (int place = 3; place >= -12; --place) {
    const double unit = std::pow(10.0, place);
    const bool is_multiple = std::all_of(values.begin(), values.end(), [&](double v) {
      // A float holds about 7 significant digits: its rounding is no further digit.
      return std::abs(v - std::round(v / unit) * unit) <= std::max(1e-7 * std::abs(v), 1e-9 * unit);
    });
    if (is_multiple) return unit;
  }
  return 0.0;
}

void judge_trend_against_resolution(FitReport& report) {
  if (!report.residual_pattern.is_systematic || report.residuals.empty()) return;
  std::vector<double> measured;
  double ss = 0.0;
  for (const FitResidual& r : report.residuals) {
    measured.push_back(r.measured_pA);
    // Plain differences in pA, not weighted residuals, because they are compared with the step of
    // the measured values. With data written to 0.01, an RMS of 0.004 clears the remark and 0.03
    // keeps it.
    ss += (r.model_pA - r.measured_pA) * (r.model_pA - r.measured_pA);
  }
  const double rms = std::sqrt(ss / static_cast<double>(report.residuals.size()));
  if (rms <= printed_resolution(measured)) report.residual_pattern.is_systematic = false;
}

ResidualPattern residual_pattern(const std::vector<double>& residuals,
                                 const std::vector<int>& curve_of_point, double data_scale) {
  ResidualPattern pattern;
  const std::size_t n = residuals.size();
  if (n < 8 || curve_of_point.size() != n) return pattern;
  double ss = 0.0;
  for (double r : residuals) ss += r * r;
  const double rms = std::sqrt(ss / static_cast<double>(n));
  // Written as a negation so that a NaN also returns here. It also keeps a zero ss from reaching
  // the division below.
  if (!(rms > 1e-9 * data_scale)) return pattern;

  double expected = 0.0, variance = 0.0, lag_sum = 0.0;
  int runs = 0, pairs = 0;
  std::size_t begin = 0;
  // Each stretch of equal curve numbers is handled alone, so a curve's points must be adjacent; no
  // run or lag pair crosses from one curve to the next.
  while (begin < n) {
    std::size_t end = begin;
    while (end < n && curve_of_point[end] == curve_of_point[begin]) ++end;
    double positive = 0.0, negative = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
      (residuals[i] >= 0.0 ? positive : negative) += 1.0;
      if (i > begin) {
        if ((residuals[i] >= 0.0) != (residuals[i - 1] >= 0.0)) ++runs;
        lag_sum += residuals[i] * residuals[i - 1];
        ++pairs;
      }
    }
    // Sign changes number one less than the runs, so each stretch adds its last run here.
    ++runs;
    const double m = positive + negative;
    if (m >= 2.0) {
      // Mean and variance of the run count for signs in random order, summed over the curves. Five
      // positive and five negative residuals give product 50, mean 6 and variance 2.22; only 2
      // runs then give z of about -2.7, which is a pattern.
      const double product = 2.0 * positive * negative;
      expected += 1.0 + product / m;
      variance += product * (product - m) / (m * m * (m - 1.0));
    } else {
      expected += 1.0;
    }
    begin = end;
  }
  pattern.runs = runs;
  pattern.expected_runs = expected;
  pattern.runs_z = variance > 0.0 ? (runs - expected) / std::sqrt(variance) : 0.0;
  pattern.lag1_correlation = lag_sum / ss;
  const bool few_runs = variance > 0.0 && pattern.runs_z < -kPatternZ;
  // The bound shrinks with the number of pairs: 100 pairs need a correlation above 0.23. Both
  // tests are one-sided, so rapidly alternating signs are not flagged.
  const bool correlated = pairs > 0 && pattern.lag1_correlation > kPatternZ / std::sqrt(pairs);
  pattern.is_systematic = few_runs || correlated;
  return pattern;
}

}  // namespace kv
