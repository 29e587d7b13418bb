// The last steps every least-squares model fit shares once its parameters are in the report:
// goodness of fit, profile or linear intervals kept inside the limits, distinct minima among
// the starts' end points, and patterns in the residuals.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit/least_squares.h"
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
};
CurveWeights weights_of_curves(FitWeighting weighting, const std::vector<FitPair>& pairs);

// `report.parameters` hold the fit's values and linear statistics; `problem` is the weighted
// problem that was solved and `solved` its result.
void finish_model_fit_report(FitReport& report, const LeastSquaresProblem& problem,
                             const LeastSquaresResult& solved, const ModelFitSettings& settings,
                             const CurveWeights& weights, const RunControl* control);

}  // namespace kv
