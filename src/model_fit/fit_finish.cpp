/*
 * Carries a model fit from its weights to a finished report. The measured points are first laid
 * end to end, curve after curve, to get one weight each and a common scale. The solve then runs in
 * a loop: the caller's builder turns the solution into a run, and the finishing steps add goodness
 * of fit, minima, intervals and the residual pattern. If profiling meets a point that is lower
 * beyond rounding, the optimiser starts again from it and the report is built anew. The loop ends
 * when no such point is found, the user stops or the restart limit is reached.
 */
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

std::optional<BetterPoint> apply_profiles(FitReport& report, const LeastSquaresProblem& problem,
                                          const LeastSquaresResult& solved,
                                          const ModelFitSettings& settings,
                                          const RunControl* control) {
  // The best point, its sum of squares and the evaluation count must come from the same solution,
  // since the profiles are measured against that optimum. The problem and the control are passed
  // by pointer and have to live through the call.
  ProfileSettings profile;
  profile.problem = &problem;
  profile.best = solved.best;
  profile.best_sum_of_squares = solved.sum_of_squares;
  profile.fit_evaluations = solved.evaluations;
  profile.cost_factor = settings.profile_cost_factor;
  profile.threads = settings.threads;
  profile.control = control;
  return add_profile_intervals(report, profile);
}

}  // namespace

CurveWeights weights_of_curves(FitWeighting weighting, const std::vector<FitPair>& pairs) {
  CurveWeights result;
  std::vector<double> measured, sd, counts;
  std::vector<std::string> names;
  std::vector<std::size_t> index_in_curve;
  for (std::size_t c = 0; c < pairs.size(); ++c) {
    const MeasuredCurve& curve = pairs[c].curve;
    for (std::size_t i = 0; i < curve.current_pA.size(); ++i) {
      measured.push_back(curve.current_pA[i]);
      // A missing deviation or replicate count is entered as 0, which keeps these lists as long as
      // the measured one and the indices in step.
      sd.push_back(i < curve.current_sd_pA.size() ? curve.current_sd_pA[i] : 0.0);
      counts.push_back(i < curve.replicates.size() ? curve.replicates[i] : 0.0);
      result.curve_of_point.push_back(static_cast<int>(c));
      index_in_curve.push_back(i);
    }
  }
  // Turns an index into the joined list back into a curve and a point counted from 1, so that a
  // message can name it: index 4 within a curve reads "point 5 of ...".
  const auto name = [&](std::size_t i) {
    const MeasuredCurve& curve = pairs[static_cast<std::size_t>(result.curve_of_point[i])].curve;
    return "point " + std::to_string(index_in_curve[i] + 1) + " of " + curve.name + " (" +
           number(curve.voltage_mV[index_in_curve[i]]) + " mV)";
  };
  PointWeights weights = point_weights(weighting, measured, sd, name);
  result.refusal = std::move(weights.refusal);
  result.weights = std::move(weights.weights);
  result.note = replicate_note(weighting, counts);
  // The largest weighted current in magnitude. Currents of 200 and -50 pA with weights 1 and 10
  // give 500. It later serves as the yardstick for the rounding of residuals.
  for (std::size_t i = 0; i < measured.size(); ++i)
    result.weighted_scale =
        std::max(result.weighted_scale, std::abs(measured[i]) * result.weights[i]);
  return result;
}

std::optional<BetterPoint> finish_model_fit_report(FitReport& report,
                                                   const LeastSquaresProblem& problem,
                                                   const LeastSquaresResult& solved,
                                                   const ModelFitSettings& settings,
                                                   const CurveWeights& weights,
                                                   const RunControl* control) {
  report.weighting = settings.weighting;
  if (weights.note) report.weighting_notes = {*weights.note};
  add_goodness_of_fit(report);
  // A stopped fit skips the search for minima and the profiles, so the user does not wait for
  // further work.
  const bool was_stopped = report.end == FitEnd::StoppedByUser;
  if (!was_stopped) find_distinct_minima(report, solved);
  std::optional<BetterPoint> better;
  if (settings.intervals == IntervalMethod::Profile && !was_stopped &&
      report.statistics.degrees_of_freedom > 0)
    better = apply_profiles(report, problem, solved, settings, control);
  // Looks at the method recorded in the report, not the one asked for, because profiling may have
  // been skipped.
  if (report.interval_method == IntervalMethod::Linear) add_mirrored_regions(report);
  // Follows both kinds of interval, so that whichever the report holds is clipped.
  clip_intervals_to_limits(report);
  report.residual_pattern =
      residual_pattern(solved.residuals, weights.curve_of_point, weights.weighted_scale);
  // Sees nothing but the report, so the residual pattern must be stored first.
  judge_trend_against_resolution(report);
  return better;
}

namespace {

// The starts' solution taken on by a further start from a better point: its optimum, with the
// starts' ends kept (the restart is not one of the starts asked for) and every evaluation counted.
LeastSquaresResult went_on(LeastSquaresResult starts, LeastSquaresResult restart) {
  // The records of the starts move into the restart first and move back below if the earlier
  // optimum is kept. Evaluations add up either way: 200 and then 50 give 250.
  restart.starts = starts.starts;
  restart.starts_finished = starts.starts_finished;
  restart.start_sums_of_squares = std::move(starts.start_sums_of_squares);
  restart.start_ends = std::move(starts.start_ends);
  restart.evaluations += starts.evaluations;
  // The negated comparison keeps the earlier optimum on a tie and also when the new sum is NaN.
  if (restart.best.empty() || !(restart.sum_of_squares < starts.sum_of_squares)) {
    // Stopped before the restart had a point, or no lower than before: the earlier optimum.
    starts.start_sums_of_squares = std::move(restart.start_sums_of_squares);
    starts.start_ends = std::move(restart.start_ends);
    starts.evaluations = restart.evaluations;
    // The stop must survive although the earlier solution is returned; otherwise the loop would
    // not see it.
    if (restart.end == FitEnd::StoppedByUser) starts.end = FitEnd::StoppedByUser;
    return starts;
  }
  return restart;
}

// A point met by profiling is taken as better only where its sum of squares is lower by more
// than the rounding of the residuals: on noise-free data both sums are rounding noise (1e-20),
// and going on from such a "better" point would only spend the restarts.
bool is_lower_beyond_rounding(double better_ss, double best_ss, int residual_count,
                              double weighted_scale) {
  // The first term of the margin is relative to the best sum, the second absolute. With a scale of
  // 1000, 100 residuals and a best sum of 1, they are 1e-9 and 1e-12. On noise-free data the first
  // term nearly vanishes and the second decides.
  const double rounding = 1e-10 * weighted_scale;
  const double margin = 1e-9 * best_ss + residual_count * rounding * rounding;
  return better_ss < best_ss - margin;
}

}  // namespace

ModelFitRun solve_and_finish_model_fit(const LeastSquaresProblem& problem,
                                       const ModelFitSettings& settings,
                                       const CurveWeights& weights, const RunControl* control,
                                       const BuildModelFitRun& build) {
  LeastSquaresOptions options;
  options.starts = settings.starts;
  options.rng_seed = settings.rng_seed;
  options.threads = settings.threads;
  options.max_iterations = settings.max_iterations;
  options.control = control;
  LeastSquaresResult solved = solve_least_squares(problem, options);
  for (int restarts = 0;; ++restarts) {
    ModelFitRun run = build(solved);
    // Without parameters there is no solution to analyse, so the builder's own message stands.
    if (run.report.parameters.empty()) return run;
    const auto better =
        finish_model_fit_report(run.report, problem, solved, settings, weights, control);
    run.report.restarts = restarts;
    if (!better || run.report.end == FitEnd::StoppedByUser) return run;
    if (!is_lower_beyond_rounding(better->sum_of_squares, solved.sum_of_squares,
                                  problem.residual_count, weights.weighted_scale))
      return run;
    // Reached only with a point that is truly lower, so a fit that converged may no longer be
    // reported as such. Other ends are kept.
    if (restarts == kMaxFitRestarts) {
      run.report.is_restart_capped = true;
      if (run.report.end == FitEnd::Converged) run.report.end = FitEnd::IterationCap;
      return run;
    }
    // Copies the problem and changes the start alone, so the bounds, weights and residuals stay
    // the same and the sums of squares remain comparable.
    LeastSquaresProblem from_better = problem;
    from_better.initial = better->x;
    LeastSquaresOptions once = options;
    once.starts = 1;
    solved = went_on(std::move(solved), solve_least_squares(from_better, once));
  }
}

}  // namespace kv
