// Error models of a fit: how much each measured point counts. Every fit minimises
// sum(w_i^2 r_i^2) with w_i = 1/sigma_i, by scaling each residual (and so each row of the
// Jacobian) by w_i, so that the statistics of the weighted residuals are those of an
// equal-error fit.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fit/least_squares.h"

namespace kv {

// The floor of relative weights, as a fraction of the largest |y| of the fitted points: points
// near the reversal potential would otherwise count without bound.
inline constexpr double kRelativeWeightFloor = 0.01;

// "none", "relative", "sd".
std::string weighting_name(FitWeighting weighting);
std::optional<FitWeighting> weighting_from_name(std::string_view name);
// The error model in words for the report, e.g. "relative: each point weighted by
// 1/max(|I|, 1 % of the largest |I|)²".
std::string weighting_description(FitWeighting weighting);

// Weights w_i = 1/sigma_i of the points `measured`, with `sd` their standard deviations (used
// by Sd only; 0 or missing for a point without one). The refusal in words when a point has no
// usable SD; `point_name(i)` names point i in it.
struct PointWeights {
  std::vector<double> weights;
  std::optional<std::string> refusal;
};
PointWeights point_weights(FitWeighting weighting, const std::vector<double>& measured,
                           const std::vector<double>& sd,
                           const std::function<std::string(std::size_t)>& point_name);

// Below this many replicates, the SD of a mean is too uncertain for 1/SD² weights to give
// intervals that cover as they claim.
inline constexpr int kFewReplicates = 10;

// What the report says of sd weights on averaged replicates, `counts` being the replicates of
// each point (0 where unknown): the counts, and with fewer than kFewReplicates the advice to
// weight relatively or fit the replicates themselves. Nothing for other weights or no counts.
std::optional<std::string> replicate_note(FitWeighting weighting,
                                          const std::vector<double>& counts);

// A model's residuals scaled point by point by the weights.
class WeightedResiduals final : public ResidualFunction {
 public:
  WeightedResiduals(std::unique_ptr<ResidualFunction> inner, const std::vector<double>& weights)
      : inner_(std::move(inner)), weights_(weights) {}
  bool residuals(const std::vector<double>& x, std::vector<double>& out) override;
  // The model's own derivatives, each row scaled by its point's weight.
  bool jacobian(const std::vector<double>& x, std::vector<double>& jacobian,
                std::vector<bool>& filled) override;

 private:
  std::unique_ptr<ResidualFunction> inner_;
  const std::vector<double>& weights_;
};

// Wraps the problem's residuals in the weights (nothing changes when every weight is 1).
void apply_weights(LeastSquaresProblem& problem, const std::vector<double>& weights);

}  // namespace kv
