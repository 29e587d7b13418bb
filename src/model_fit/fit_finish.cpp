#include "model_fit/fit_finish.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fit/fit_analysis.h"
#include "fit/profile_intervals.h"
#include "fit/weighting.h"

namespace kv {
namespace {

std::string number(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", x);
  return buffer;
}

std::vector<FitParameterReport*> free_parameters(FitReport& report) {
  std::vector<FitParameterReport*> free;
  for (auto& p : report.parameters)
    if (p.is_free) free.push_back(&p);
  return free;
}

void apply_profiles(FitReport& report, const LeastSquaresProblem& problem,
                    const LeastSquaresResult& solved, const ModelFitSettings& settings,
                    const RunControl* control) {
  auto free = free_parameters(report);
  ProfileRequest request;
  request.problem = &problem;
  request.best = solved.best;
  request.best_sum_of_squares = solved.sum_of_squares;
  for (const DistinctMinimum& m : report.distinct_minima) request.other_minima.push_back(m.values);
  request.degrees_of_freedom = report.statistics.degrees_of_freedom;
  for (const auto* p : free) request.standard_errors.push_back(p->standard_error);
  request.evaluation_budget = static_cast<long long>(std::max(settings.profile_cost_factor, 1)) *
                              std::max(solved.evaluations, 100);
  request.threads = settings.threads;
  request.control = control;
  const ProfileResult profiles = profile_intervals(request);
  report.evaluations += static_cast<int>(std::min<long long>(profiles.evaluations, 1 << 30));
  std::vector<std::string> linear;
  for (std::size_t k = 0; k < free.size() && k < profiles.intervals.size(); ++k) {
    const ProfileInterval& interval = profiles.intervals[k];
    FitParameterReport& p = *free[k];
    if (!interval.is_complete || interval.pieces.empty()) {
      linear.push_back(p.name);
      continue;
    }
    p.ci95 = std::array<double, 2>{interval.pieces.front()[0], interval.pieces.back()[1]};
    p.ci95_pieces =
        interval.pieces.size() > 1 ? interval.pieces : std::vector<std::array<double, 2>>{};
    p.is_ci_cut_low = interval.is_cut_low;
    p.is_ci_cut_high = interval.is_cut_high;
  }
  report.interval_method = IntervalMethod::Profile;
  if (!linear.empty()) {
    std::string names;
    for (std::size_t i = 0; i < linear.size(); ++i)
      names += (i ? (i + 1 == linear.size() ? " and " : ", ") : "") + linear[i];
    report.interval_notes.push_back("The profile of " + names +
                                    " did not end within its share of " +
                                    std::to_string(std::max(settings.profile_cost_factor, 1)) +
                                    " times the fit's evaluations: linear interval shown.");
  }
  if (profiles.better_point) {
    std::string at;
    for (std::size_t k = 0; k < free.size() && k < profiles.better_point->size(); ++k)
      at += (k ? ", " : "") + free[k]->name + " " + number((*profiles.better_point)[k]);
    report.interval_notes.push_back(
        "Profiling met a lower sum of squares (" + number(profiles.better_sum_of_squares) +
        ") at " + at +
        ": the fit had not reached the best point; fit again from there or with "
        "more starts.");
  }
}

}  // namespace

CurveWeights weights_of_curves(FitWeighting weighting, const std::vector<FitPair>& pairs) {
  CurveWeights result;
  std::vector<double> measured, sd;
  std::vector<std::string> names;
  std::vector<std::size_t> index_in_curve;
  for (std::size_t c = 0; c < pairs.size(); ++c) {
    const MeasuredCurve& curve = pairs[c].curve;
    for (std::size_t i = 0; i < curve.current_pA.size(); ++i) {
      measured.push_back(curve.current_pA[i]);
      sd.push_back(i < curve.current_sd_pA.size() ? curve.current_sd_pA[i] : 0.0);
      result.curve_of_point.push_back(static_cast<int>(c));
      index_in_curve.push_back(i);
    }
  }
  const auto name = [&](std::size_t i) {
    const MeasuredCurve& curve = pairs[static_cast<std::size_t>(result.curve_of_point[i])].curve;
    return "point " + std::to_string(index_in_curve[i] + 1) + " of " + curve.name + " (" +
           number(curve.voltage_mV[index_in_curve[i]]) + " mV)";
  };
  PointWeights weights = point_weights(weighting, measured, sd, name);
  result.refusal = std::move(weights.refusal);
  result.weights = std::move(weights.weights);
  for (std::size_t i = 0; i < measured.size(); ++i)
    result.weighted_scale =
        std::max(result.weighted_scale, std::abs(measured[i]) * result.weights[i]);
  return result;
}

void finish_model_fit_report(FitReport& report, const LeastSquaresProblem& problem,
                             const LeastSquaresResult& solved, const ModelFitSettings& settings,
                             const CurveWeights& weights, const RunControl* control) {
  report.weighting = settings.weighting;
  add_goodness_of_fit(report);
  const bool was_stopped = report.end == FitEnd::StoppedByUser;
  if (!was_stopped) find_distinct_minima(report, solved);
  if (settings.intervals == IntervalMethod::Profile && !was_stopped &&
      report.statistics.degrees_of_freedom > 0)
    apply_profiles(report, problem, solved, settings, control);
  clip_intervals_to_limits(report);
  report.residual_pattern =
      residual_pattern(solved.residuals, weights.curve_of_point, weights.weighted_scale);
}

}  // namespace kv
