/*
 * Turns a choice of error model into one factor per measured point and applies those factors to a
 * least-squares problem. point_weights yields the factors or a refusal in words. apply_weights
 * then wraps the problem's residual factory, so that what it makes scales residuals and Jacobian
 * rows alike. The factors are held by reference from there on, so the vector must outlive the
 * problem and the residual functions made from it.
 */
#include "fit/weighting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kv {

std::string weighting_name(FitWeighting weighting) {
  switch (weighting) {
    case FitWeighting::Relative:
      return "relative";
    case FitWeighting::Sd:
      return "sd";
    case FitWeighting::None:
      break;
  }
  return "none";
}

// The match is exact and case-sensitive, on the same words that weighting_name returns; other text
// gives nullopt rather than a default.
std::optional<FitWeighting> weighting_from_name(std::string_view name) {
  if (name == "none") return FitWeighting::None;
  if (name == "relative") return FitWeighting::Relative;
  if (name == "sd") return FitWeighting::Sd;
  return std::nullopt;
}

std::string weighting_description(FitWeighting weighting) {
  switch (weighting) {
    case FitWeighting::Relative:
      return "relative: errors proportional to the current, each point weighted by "
             "1/max(|I|, 1 % of the largest |I|)²";
    case FitWeighting::Sd:
      return "sd: each point weighted by 1/SD² of its measured standard deviation";
    case FitWeighting::None:
      break;
  }
  return "none: equal errors at every point";
}

// When a refusal is set the weights are unfinished (still 1, or filled only up to the refused
// point), so callers must test the refusal first.
PointWeights point_weights(FitWeighting weighting, const std::vector<double>& measured,
                           const std::vector<double>& sd,
                           const std::function<std::string(std::size_t)>& point_name) {
  PointWeights result;
  result.weights.assign(measured.size(), 1.0);
  if (weighting == FitWeighting::Relative) {
    double largest = 0.0;
    for (double y : measured) largest = std::max(largest, std::abs(y));
    const double floor = kRelativeWeightFloor * largest;
    // Empty or all-zero data leave the floor at 0, which would divide by zero below. With a
    // largest value of 200 the floor is 2, so a point of 0.5 weighs 1/2 instead of 2.
    if (!(floor > 0.0)) {
      result.refusal = "relative weights need a measured value other than 0";
      return result;
    }
    for (std::size_t i = 0; i < measured.size(); ++i)
      result.weights[i] = 1.0 / std::max(std::abs(measured[i]), floor);
  } else if (weighting == FitWeighting::Sd) {
    for (std::size_t i = 0; i < measured.size(); ++i) {
      // A list of SDs shorter than the data counts as 0 for the remaining points, which refuses
      // the fit.
      const double s = i < sd.size() ? sd[i] : 0.0;
      if (!(s > 0.0) || !std::isfinite(s)) {
        result.refusal = "sd weights need a standard deviation above 0 at every point; " +
                         point_name(i) +
                         " has none (average replicates with `data --average`, or choose "
                         "relative weights)";
        return result;
      }
      result.weights[i] = 1.0 / s;
    }
  }
  return result;
}

std::optional<std::string> replicate_note(FitWeighting weighting,
                                          const std::vector<double>& counts) {
  if (weighting != FitWeighting::Sd) return std::nullopt;
  double fewest = 0.0, most = 0.0;
  for (double n : counts) {
    // Unknown counts (0) are skipped, so 3, 0, 5 reads "n = 3 to 5"; fewest stays 0 only if no
    // count is known.
    if (!(n >= 1.0)) continue;
    fewest = fewest == 0.0 ? n : std::min(fewest, n);
    most = std::max(most, n);
  }
  if (fewest == 0.0) return std::nullopt;
  const auto whole = [](double n) { return std::to_string(static_cast<long long>(std::lround(n))); };
  std::string text = "The SDs are of means of n = " + whole(fewest) +
                     (most > fewest ? " to " + whole(most) : std::string()) + " replicates.";
  if (fewest < kFewReplicates)
    text += " With n below " + std::to_string(kFewReplicates) +
            " each SD is itself uncertain, and 1/SD² weights give intervals that cover less "
            "than they claim: prefer relative weights (--weight relative) or fit the "
            "replicates themselves.";
  return text;
}

bool WeightedResiduals::residuals(const std::vector<double>& x, std::vector<double>& out) {
  if (!inner_->residuals(x, out)) return false;
  const std::size_t n = std::min(out.size(), weights_.size());
  for (std::size_t i = 0; i < n; ++i) out[i] *= weights_[i];
  return true;
}

bool WeightedResiduals::jacobian(const std::vector<double>& x, std::vector<double>& jacobian,
                                 std::vector<bool>& filled) {
  if (!inner_->jacobian(x, jacobian, filled)) return false;
  const std::size_t p = x.size();
  if (p == 0) return true;
  const std::size_t rows = std::min(jacobian.size() / p, weights_.size());
  // The matrix is stored row by row, one row per point. Weights do not depend on x, so the
  // derivative scales exactly as the residual does; columns not marked as filled are left
  // untouched.
  for (std::size_t i = 0; i < rows; ++i)
    for (std::size_t j = 0; j < p; ++j)
      if (filled[j]) jacobian[i * p + j] *= weights_[i];
  return true;
}

void apply_weights(LeastSquaresProblem& problem, const std::vector<double>& weights) {
  if (std::all_of(weights.begin(), weights.end(), [](double w) { return w == 1.0; })) return;
  // The old factory is moved into the new one, so a second call would multiply by weights twice.
  auto make = std::move(problem.make_residuals);
  problem.make_residuals = [make, &weights]() -> std::unique_ptr<ResidualFunction> {
    return std::make_unique<WeightedResiduals>(make(), weights);
  };
}

}  // namespace kv
