/*
 * Turns walked profiles into the confidence intervals and notes of a fit report. The free
 * parameters are gathered in report order, one request is run for all of them, and the results are
 * matched back by position. The settings' problem and best point must therefore list the free
 * parameters in that same order. A parameter whose profile gives nothing usable keeps the interval
 * it came with.
 */
#include "fit/profile_report.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "fit/profile_intervals.h"

namespace kv {
namespace {

std::string profile_number(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", x);
  return buffer;
}

}  // namespace

std::optional<BetterPoint> add_profile_intervals(FitReport& report,
                                                 const ProfileSettings& settings) {
  std::vector<FitParameterReport*> free;
  for (auto& p : report.parameters)
    if (p.is_free) free.push_back(&p);
  const int cost_factor = std::max(settings.cost_factor, 1);
  ProfileRequest request;
  request.problem = settings.problem;
  request.best = settings.best;
  request.best_sum_of_squares = settings.best_sum_of_squares;
  for (const DistinctMinimum& m : report.distinct_minima) request.other_minima.push_back(m.values);
  request.degrees_of_freedom = report.statistics.degrees_of_freedom;
  for (const auto* p : free) request.standard_errors.push_back(p->standard_error);
  // At least 100 evaluations are counted, and the product is formed in 64 bits. A fit of 30
  // evaluations at factor 20 gets 20 x 100 = 2000, which four free parameters share as 500 each.
  request.evaluation_budget =
      static_cast<long long>(cost_factor) * std::max(settings.fit_evaluations, 100);
  request.threads = settings.threads;
  request.control = settings.control;
  const ProfileResult profiles = profile_intervals(request);
  // Capped at 2^30 before the cast, so that the 64-bit count fits an int.
  report.evaluations += static_cast<int>(std::min<long long>(profiles.evaluations, 1 << 30));
  std::vector<std::string> linear;
  for (std::size_t k = 0; k < free.size() && k < profiles.intervals.size(); ++k) {
    const ProfileInterval& interval = profiles.intervals[k];
    FitParameterReport& p = *free[k];
    // The data do not determine it: no interval, whatever the walk met.
    if (!p.is_determined) {
      p.ci95.reset();
      continue;
    }
    if (!interval.is_complete || interval.pieces.empty()) {
      linear.push_back(p.name);
      continue;
    }
    // The pieces are ascending and disjoint, so [1, 2] and [5, 6] give the hull [1, 6]. The gap
    // shows only in ci95_pieces, which stays empty for a single piece.
    p.ci95 = std::array<double, 2>{interval.pieces.front()[0], interval.pieces.back()[1]};
    p.ci95_pieces =
        interval.pieces.size() > 1 ? interval.pieces : std::vector<std::array<double, 2>>{};
    p.is_ci_cut_low = interval.is_cut_low;
    p.is_ci_cut_high = interval.is_cut_high;
  }
  report.interval_method = IntervalMethod::Profile;
  if (!linear.empty()) {
    // Three names join as "a, b and c".
    std::string names;
    for (std::size_t i = 0; i < linear.size(); ++i)
      names += (i ? (i + 1 == linear.size() ? " and " : ", ") : "") + linear[i];
    report.interval_notes.push_back(
        "The profile of " + names + " did not end within its share of " +
        std::to_string(cost_factor) + " times the fit's evaluations: linear interval shown.");
  }
  if (profiles.better_point) {
    std::string at;
    for (std::size_t k = 0; k < free.size() && k < profiles.better_point->size(); ++k)
      at += (k ? ", " : "") + free[k]->name + " " + profile_number((*profiles.better_point)[k]);
    report.interval_notes.push_back(
        "Profiling met a lower sum of squares (" + profile_number(profiles.better_sum_of_squares) +
        ") at " + at +
        ": the fit had not reached the best point; fit again from there or with "
        "more starts.");
    return BetterPoint{*profiles.better_point, profiles.better_sum_of_squares};
  }
  return std::nullopt;
}

}  // namespace kv
