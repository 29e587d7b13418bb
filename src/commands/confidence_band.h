// The 95 % confidence band of a fitted barrier or PNP curve: at each voltage the model current
// at the fitted values, plus and minus t(0.975, dof) times its standard error, propagated from
// the covariance of the free variables (their correlations and standard errors) through the
// current's derivatives (first order).
#pragma once

#include <optional>
#include <vector>

#include "model_fit/fit_variables.h"
#include "model_fit/model_fit.h"
#include "state/model_state.h"

namespace kv {

struct ConfidenceBand {
  std::vector<double> voltage_mV;
  std::vector<double> low_pA, high_pA;
};

// The band of each pair's fitted curve, in the pairs' order: `state` holds the model as fitted
// from (its held values); `values` are every variable's fitted values in table order. Nothing
// when the report has no covariance (a failed fit, no degrees of freedom, no standard error).
std::optional<std::vector<ConfidenceBand>> confidence_bands(const ModelState& state,
                                                            FitModel model,
                                                            const std::vector<FitPair>& pairs,
                                                            const std::vector<double>& values,
                                                            const FitReport& report);

}  // namespace kv
