#include "model_fit/fit_finish.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fit/fit_analysis.h"
#include "fit/profile_report.h"
#include "fit/weighting.h"

namespace kv {
namespace {

std::string number(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", x);
  return buffer;
}

void apply_profiles(FitReport& report, const LeastSquaresProblem& problem,
                    const LeastSquaresResult& solved, const ModelFitSettings& settings,
                    const RunControl* control) {
  ProfileSettings profile;
  profile.problem = &problem;
  profile.best = solved.best;
  profile.best_sum_of_squares = solved.sum_of_squares;
  profile.fit_evaluations = solved.evaluations;
  profile.cost_factor = settings.profile_cost_factor;
  profile.threads = settings.threads;
  profile.control = control;
  add_profile_intervals(report, profile);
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
