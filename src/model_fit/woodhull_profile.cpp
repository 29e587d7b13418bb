#include "model_fit/woodhull_profile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "fit/least_squares.h"
#include "fit/profile_report.h"
#include "fit/weighting.h"
#include "model_fit/woodhull_fit.h"

namespace kv {
namespace {

std::size_t row_of(std::size_t j) { return j + 1; }

// A lower limit of 0 for a constant profiled on a logarithmic scale: this many decades below
// its upper limit.
constexpr double kLogDecadesBelowZeroLimit = 12.0;

// Model minus measured blocked current of every fit point (pA) at the free parameters x, on a
// copy of the state of its own: woodhull_func writes the trial column and the fit arrays.
class WoodhullResiduals final : public ResidualFunction {
 public:
  // `is_logarithmic`: the parameters given as their decimal logarithm.
  WoodhullResiduals(const ModelState& state, std::vector<bool> is_logarithmic)
      : state_(std::make_unique<ModelState>(state)), is_logarithmic_(std::move(is_logarithmic)) {}

  bool residuals(const std::vector<double>& x, std::vector<double>& out) override {
    ModelState& s = *state_;
    for (std::size_t j = 0; j < x.size(); ++j) {
      s.vertex[row_of(j)][0] =
          j < is_logarithmic_.size() && is_logarithmic_[j] ? std::pow(10.0, x[j]) : x[j];
    }
    woodhull_func(s, 0);
    const auto n = static_cast<std::size_t>(std::clamp(s.numfitpts, 0, kMaxFitPoints));
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = s.fitarray[2][i] - s.fitarray[1][i];
    return std::all_of(out.begin(), out.end(), [](double r) { return std::isfinite(r); });
  }

 private:
  std::unique_ptr<ModelState> state_;
  std::vector<bool> is_logarithmic_;
};

}  // namespace

void add_woodhull_profiles(const ModelState& state, int k, const std::vector<double>& weights,
                           FitReport& report, int cost_factor, const RunControl* control) {
  const auto p = static_cast<std::size_t>(std::max(state.nvar, 0));
  const auto column = static_cast<std::size_t>(k);
  // A dissociation constant is profiled on a logarithmic scale: its limits span decades, and
  // steps on the scale of its range would jump over the whole region at once.
  FitReport profiled = report;
  std::vector<FitParameterReport*> free;
  for (auto& parameter : profiled.parameters)
    if (parameter.is_free) free.push_back(&parameter);
  if (free.size() != p) return;
  std::vector<bool> is_logarithmic(p, false);
  LeastSquaresProblem problem;
  problem.residual_count = std::clamp(state.numfitpts, 0, kMaxFitPoints);
  std::vector<double> best;
  for (std::size_t j = 0; j < p; ++j) {
    FitParameterReport& f = *free[j];
    f.ci95.reset();  // set again only where the profile ends
    auto [low, high] = state.hiloparameter[row_of(j)];
    double value = std::clamp(state.vertex[row_of(j)][column], low, high);
    if (f.unit == "M" && high > 0.0 && value > 0.0) {
      is_logarithmic[j] = true;
      low = low > 0.0 ? std::log10(low) : std::log10(high) - kLogDecadesBelowZeroLimit;
      high = std::log10(high);
      if (f.standard_error) f.standard_error = *f.standard_error / (value * std::log(10.0));
      value = std::log10(value);
      f.name = "log10(" + f.name + ")";
    }
    problem.lower.push_back(low);
    problem.upper.push_back(high);
    best.push_back(value);
  }
  problem.initial = best;
  problem.make_residuals = [&state, is_logarithmic] {
    return std::make_unique<WoodhullResiduals>(state, is_logarithmic);
  };
  apply_weights(problem, weights);

  ProfileSettings settings;
  settings.problem = &problem;
  settings.best = best;
  settings.best_sum_of_squares = report.statistics.sum_of_squares;
  settings.fit_evaluations = report.evaluations;
  settings.cost_factor = cost_factor;
  settings.control = control;
  add_profile_intervals(profiled, settings);

  // The intervals back on the parameters' own scales.
  const auto own_scale = [](double x) { return std::pow(10.0, x); };
  std::size_t j = 0;
  for (std::size_t i = 0; i < report.parameters.size(); ++i) {
    FitParameterReport& to = report.parameters[i];
    const FitParameterReport& from = profiled.parameters[i];
    if (!to.is_free) continue;
    const bool is_log = is_logarithmic[j++];
    if (!from.ci95) continue;
    const auto scale = [&](std::array<double, 2> piece) {
      return is_log ? std::array<double, 2>{own_scale(piece[0]), own_scale(piece[1])} : piece;
    };
    to.ci95 = scale(*from.ci95);
    to.ci95_pieces.clear();
    for (const auto& piece : from.ci95_pieces) to.ci95_pieces.push_back(scale(piece));
    to.is_ci_cut_low = from.is_ci_cut_low;
    to.is_ci_cut_high = from.is_ci_cut_high;
  }
  report.interval_method = profiled.interval_method;
  report.interval_notes = profiled.interval_notes;
  // A profile that fell back names the parameter itself; a better point met keeps the log10 of
  // its constants, as its values are given.
  for (std::string& note : report.interval_notes) {
    if (note.rfind("The profile of ", 0) != 0) continue;
    for (std::size_t at = note.find("log10("); at != std::string::npos; at = note.find("log10(")) {
      const std::size_t close = note.find(')', at);
      if (close == std::string::npos) break;
      note = note.substr(0, at) + note.substr(at + 6, close - at - 6) + note.substr(close + 1);
    }
  }
  report.evaluations = profiled.evaluations;
}

}  // namespace kv
