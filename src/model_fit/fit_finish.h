// The last steps every least-squares model fit shares once its parameters are in the report:
// goodness of fit, profile or linear intervals kept inside the limits, distinct minima among
// the starts' end points, and patterns in the residuals.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fit/least_squares.h"
#include "fit/profile_report.h"
#include "model_fit/model_fit.h"
#include "state/run_control.h"

namespace kv {

// The weights of the fit's points, curve after curve; the refusal in words when the curves
// cannot be weighted so.
struct CurveWeights {
  std::vector<double> weights;
  std::vector<int> curve_of_point;
  double weighted_scale = 0.0;  // largest |measured x weight|
  std::optional<std::string> refusal;
  std::optional<std::string> note;  // on the replicates behind sd weights
};
CurveWeights weights_of_curves(FitWeighting weighting, const std::vector<FitPair>& pairs);

// `report.parameters` hold the fit's values and linear statistics; `problem` is the weighted
// problem that was solved and `solved` its result. Returns the point below the optimum that
// profiling met, if any.
std::optional<BetterPoint> finish_model_fit_report(FitReport& report,
                                                   const LeastSquaresProblem& problem,
                                                   const LeastSquaresResult& solved,
                                                   const ModelFitSettings& settings,
                                                   const CurveWeights& weights,
                                                   const RunControl* control);

// The run of a model fit from a solution: values, the report's parameters with their linear
// statistics, the residuals and the model curves; a run without parameters is final (refused).
using BuildModelFitRun = std::function<ModelFitRun(const LeastSquaresResult&)>;

// Solves `problem` from the settings' starts, builds the run and finishes its report. Where
// profiling meets a lower sum of squares than the optimum, the fit goes on from that point with
// one start and is reported again, at most kMaxFitRestarts times; the report counts the
// restarts, and a fit that profiling still improves after the last one does not count as
// converged.
ModelFitRun solve_and_finish_model_fit(const LeastSquaresProblem& problem,
                                       const ModelFitSettings& settings,
                                       const CurveWeights& weights, const RunControl* control,
                                       const BuildModelFitRun& build);

}  // namespace kv
