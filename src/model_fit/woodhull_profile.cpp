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
  // `rows`: the table row of each free parameter; `is_logarithmic`: the parameters given as
  // their decimal logarithm. The other rows keep their values in column 0 of `state`.
  WoodhullResiduals(const ModelState& state, std::vector<std::size_t> rows,
                    std::vector<bool> is_logarithmic)
      : state_(std::make_unique<ModelState>(state)),
        rows_(std::move(rows)),
        is_logarithmic_(std::move(is_logarithmic)) {}

  bool residuals(const std::vector<double>& x, std::vector<double>& out) override {
    ModelState& s = *state_;
    for (std::size_t j = 0; j < x.size() && j < rows_.size(); ++j) {
      s.vertex[rows_[j]][0] =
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
  std::vector<std::size_t> rows_;
  std::vector<bool> is_logarithmic_;
};

}  // namespace

std::optional<std::vector<double>> add_woodhull_profiles(const ModelState& state, int k,
                                                         const std::vector<double>& weights,
                                                         FitReport& report, int cost_factor,
                                                         const RunControl* control) {
  const auto column = static_cast<std::size_t>(k);
  // A dissociation constant is profiled on a logarithmic scale: its limits span decades, and
  // steps on the scale of its range would jump over the whole region at once.
  FitReport profiled = report;
  std::vector<FitParameterReport*> free;
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < profiled.parameters.size(); ++i) {
    if (!profiled.parameters[i].is_free) continue;
    free.push_back(&profiled.parameters[i]);
    rows.push_back(row_of(i));
  }
  const std::size_t p = free.size();
  if (profiled.parameters.size() != static_cast<std::size_t>(std::max(state.nvar, 0)))
    return std::nullopt;
  // Every row in column 0, where the residuals take the held ones from.
  auto base = std::make_unique<ModelState>(state);
  for (std::size_t row = 1; row <= profiled.parameters.size(); ++row)
    base->vertex[row][0] = state.vertex[row][column];
  std::vector<bool> is_logarithmic(p, false);
  LeastSquaresProblem problem;
  problem.residual_count = std::clamp(state.numfitpts, 0, kMaxFitPoints);
  std::vector<double> best;
  for (std::size_t j = 0; j < p; ++j) {
    FitParameterReport& f = *free[j];
    f.ci95.reset();  // set again only where the profile ends
    auto [low, high] = state.hiloparameter[rows[j]];
    double value = std::clamp(state.vertex[rows[j]][column], low, high);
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
  const ModelState& with_held = *base;
  problem.make_residuals = [&with_held, rows, is_logarithmic] {
    return std::make_unique<WoodhullResiduals>(with_held, rows, is_logarithmic);
  };
  apply_weights(problem, weights);

  ProfileSettings settings;
  settings.problem = &problem;
  settings.best = best;
  settings.best_sum_of_squares = report.statistics.sum_of_squares;
  settings.fit_evaluations = report.evaluations;
  settings.cost_factor = cost_factor;
  settings.control = control;
  const std::optional<BetterPoint> better = add_profile_intervals(profiled, settings);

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
  if (!better) return std::nullopt;
  std::vector<double> values;
  for (std::size_t row = 1; row <= report.parameters.size(); ++row)
    values.push_back(state.vertex[row][column]);
  for (std::size_t j = 0; j < p && j < better->x.size(); ++j)
    values[rows[j] - 1] = is_logarithmic[j] ? own_scale(better->x[j]) : better->x[j];
  return values;
}

}  // namespace kv
