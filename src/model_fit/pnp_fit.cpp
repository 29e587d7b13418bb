// The PNP fit: the least-squares problem over the free variables, and its report.
#include "model_fit/pnp_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "fit/fit_statistics.h"
#include "fit/least_squares.h"
#include "fit/weighting.h"
#include "model_fit/fit_finish.h"
#include "model_fit/fit_variables.h"
#include "model_fit/pnp_fit_model.h"
#include "state/capacities.h"

namespace kv {
namespace {

// The charge steps' start and end positions (fractions of the pore): they act only at the grid
// points of the charge profile.
bool is_position(int i) {
  // The unit in the variable table decides, so a new position variable is recognised without a
  // change here.
  return pnp_fit_variables()[static_cast<std::size_t>(i)].unit == "fraction";
}

// Residuals (model - measured) of one start, which keeps each curve's last solutions as the warm
// start of its next evaluation, and a solver per voltage whose factors give the derivatives at
// the points the optimiser linearises at (right after their residuals), and only there.
class PnpResiduals final : public ResidualFunction {
 public:
  // The evaluation is built on the same model and keeps its own solvers, so each object made by
  // make_residuals has working state of its own while the model is only read.
  explicit PnpResiduals(const PnpFitModel& model) : model_(model), evaluation_(model) {}

  bool residuals(const std::vector<double>& x, std::vector<double>& out) override {
    // Cleared before the solve, so that after a failed evaluation jacobian cannot take the
    // solver's leftovers for a result at x.
    evaluated_at_.clear();
    // Trial steps all lie near the point last linearised: each starts from its solutions rather
    // than from those of the previous trial.
    if (!base_.empty()) warm_ = base_;
    const auto current = evaluation_.currents(x, warm_);
    if (!current) return false;
    evaluated_at_ = x;
    const std::vector<double>& measured = model_.measured();
    out.resize(current->size());
    // The model's currents come back in the order of measured(), curve after curve and in each
    // curve's own point order, so the two are subtracted by index.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = (*current)[i] - measured[i];
    return true;
  }

  bool jacobian(const std::vector<double>& x, std::vector<double>& jacobian,
                std::vector<bool>& filled) override {
    // The derivatives use the solutions and factors of the last evaluation. If that was at another
    // point, or failed, the currents are solved again at x first. The comparison is exact, since
    // any difference in x means other solutions.
    if (evaluated_at_.empty() || x != evaluated_at_) {
      if (!evaluation_.currents(x, warm_)) return false;
      evaluated_at_ = x;
    }
    // Only a linearisation moves the base. Trial steps change warm_ but not base_, so a rejected
    // step leaves no trace in the next trial's start.
    base_ = warm_;
    evaluation_.jacobian(jacobian);
    // Every column is reported as filled, edges and radius included, so none is left to be found
    // by differences.
    filled.assign(x.size(), true);
    return true;
  }

 private:
  const PnpFitModel& model_;
  PnpEvaluation evaluation_;
  std::vector<PnpWarmStart> warm_, base_;
  std::vector<double> evaluated_at_;
};

// What makes the curves unusable, in words; nothing when they can be fitted.
std::optional<std::string> curves_problem(const std::vector<FitPair>& pairs) {
  // These checks come before any use of the pairs: fit_pnp reads state.list(pair.list) and the
  // first pair's list straight afterwards, and needs a valid list number and at least one pair.
  if (pairs.empty()) return "There is no measured curve to fit.";
  for (const FitPair& pair : pairs) {
    const std::string& name = pair.curve.name;
    if (pair.list < 1 || pair.list > kNumParamLists) {
      return "Curve " + name + " is paired with parameter list " + std::to_string(pair.list) +
             "; the lists are 1 to " + std::to_string(kNumParamLists) + ".";
    }
    if (pair.curve.voltage_mV.empty() ||
        pair.curve.voltage_mV.size() != pair.curve.current_pA.size()) {
      return "Curve " + name + " has no points, or not a current for every voltage.";
    }
    const auto finite = [](double v) { return std::isfinite(v); };
    if (!std::all_of(pair.curve.voltage_mV.begin(), pair.curve.voltage_mV.end(), finite) ||
        !std::all_of(pair.curve.current_pA.begin(), pair.curve.current_pA.end(), finite)) {
      return "Curve " + name + " holds a voltage or current that is not a number.";
    }
  }
  return std::nullopt;
}

// The run goes back without parameters, which marks it as final for the code that finishes and
// restarts fits.
ModelFitRun pnp_refused(std::string reason) {
  ModelFitRun run;
  run.report.model = "pnp";
  run.report.messages.popup("! Error", reason + "\nThe PNP fit was not run.");
  return run;
}

// The tolerance follows the width of the limits: for limits 2 and 12 a value within 0.00001 of
// either counts as on it. With equal limits the range is 0 and only an exact match counts, which a
// fixed value gives.
bool is_at(double value, double limit, double range) {
  return std::abs(value - limit) <= 1e-6 * range;
}

}  // namespace

ModelFitRun fit_pnp(const ModelState& state, const std::vector<FitPair>& pairs,
                    const ModelFitSettings& settings, const RunControl* control) {
  if (auto problem = curves_problem(pairs)) return pnp_refused(*problem);
  for (const FitPair& pair : pairs) {
    if (state.list(pair.list).pnp_species.further.empty()) continue;
    return pnp_refused("Parameter list " + std::to_string(pair.list) +
                       " holds species besides its cation and anion, which the PNP fit does not "
                       "compute yet: fit with a list of two ions.");
  }
  const auto variables = pnp_fit_variables();
  const int count = static_cast<int>(variables.size());

  // The first pair's list supplies the starting radius. If the radius is held, this value is only
  // the one reported: the model computes each curve with its own list's radius.
  std::vector<double> start = fit_variable_values(state, FitModel::Pnp, pairs.front().list);
  std::vector<int> free_indices;
  LeastSquaresProblem problem;
  for (int i = 0; i < count; ++i) {
    // Flags missing at the end of settings.free count as held.
    if (static_cast<std::size_t>(i) >= settings.free.size() || !settings.free[i]) continue;
    const auto [low, high] = fit_variable_limits(state, FitModel::Pnp, i);
    // Written as a negation so that a limit that is not a number is refused too; equal limits
    // pass.
    if (!(low <= high)) {
      return pnp_refused("The limits of " + std::string(variables[i].name) + " are reversed (low " +
                         std::to_string(low) + ", high " + std::to_string(high) +
                         "): correct them on the fit-limits panel.");
    }
    auto& value = start[static_cast<std::size_t>(i)];
    // The start is moved into its limits through a reference, so `start` and problem.initial
    // agree: with limits 0 to 1, a stored 1.2 starts at 1.
    value = std::clamp(value, low, high);
    free_indices.push_back(i);
    problem.lower.push_back(low);
    problem.upper.push_back(high);
    problem.initial.push_back(value);
  }
  if (free_indices.empty()) {
    return pnp_refused("Every variable of the PNP fit is held: free at least one.");
  }

  std::vector<std::array<double, 2>> free_limits;
  for (std::size_t j = 0; j < free_indices.size(); ++j)
    free_limits.push_back({problem.lower[j], problem.upper[j]});
  // The free limits go to the model because edge derivatives probe one grid spacing to each side
  // and must not leave them.
  const PnpFitModel model(state, pairs, start, free_indices, free_limits);
  problem.residual_count = static_cast<int>(model.measured().size());
  // The factory holds a reference to the model, and so does each object it makes. The model must
  // therefore outlive the solve and also finish_model_fit_report, which is given the same problem.
  problem.make_residuals = [&model] { return std::make_unique<PnpResiduals>(model); };
  const CurveWeights weights = weights_of_curves(settings.weighting, pairs);
  if (weights.refusal) return refused("Curve weights: " + *weights.refusal + ".");
  // From here on the problem's residuals are weighted, so anything read from the result has to be
  // divided by the weights to get back to pA.
  apply_weights(problem, weights.weights);

  LeastSquaresOptions options;
  options.starts = settings.starts;
  options.rng_seed = settings.rng_seed;
  options.threads = settings.threads;
  options.max_iterations = settings.max_iterations;
  options.control = control;
  const LeastSquaresResult result = solve_least_squares(problem, options);

  ModelFitRun run;
  FitReport& report = run.report;
  report.model = "pnp";
  report.end = result.end;
  report.starts = result.starts;
  report.starts_finished = result.starts_finished;
  report.starts_at_best = result.starts_at_best;
  report.evaluations = result.evaluations;
  report.weighting = settings.weighting;
  // A usable result has one value per free variable; any other size means there is no point to
  // report, and the starting values are returned without parameters.
  if (result.best.size() != free_indices.size()) {
    // Stopped before any start had a model result, or no start found one.
    report.end = result.end == FitEnd::StoppedByUser ? FitEnd::StoppedByUser : FitEnd::Failed;
    if (report.end == FitEnd::Failed) {
      report.failure_reason =
          "the PNP model has no solution at any point the fit tried (check the pore, the baths "
          "and the limits of the paired lists)";
      report.messages.popup("! Error",
                            "The PNP model has no solution at any point the fit tried: check the "
                            "pore, the baths and the limits of the paired lists.");
    }
    run.values = start;
    return run;
  }

  // Here a best point does exist although the solve failed, so the report goes on with its values
  // and carries the reason beside them.
  if (result.end == FitEnd::Failed)
    report.failure_reason =
        "the optimiser could not leave its best start: the PNP model has no solution at the "
        "points around it";
  // The values pass through values_at, so crossed edges are reported as the model used them and
  // not as the optimiser held them.
  run.values = model.values_at(result.best);
  const StatisticsResult statistics =
      compute_fit_statistics(result.residuals, result.jacobian, result.best);
  report.statistics = statistics.statistics;
  for (int i = 0; i < count; ++i) {
    const auto [low, high] = fit_variable_limits(state, FitModel::Pnp, i);
    FitParameterReport parameter;
    parameter.name = std::string(variables[i].name);
    parameter.unit = std::string(variables[i].unit);
    parameter.label = std::string(variables[i].label);
    parameter.value = run.values[static_cast<std::size_t>(i)];
    parameter.low_limit = low;
    parameter.high_limit = high;
    // j is the variable's place among the free ones, which is how the statistics are ordered. With
    // indices 1 and 4 free, variable 4 gives j = 1, and variable 2 gives j = 2, the size of the
    // list, and so is held.
    const auto j = std::find(free_indices.begin(), free_indices.end(), i) - free_indices.begin();
    parameter.is_free = j < static_cast<std::ptrdiff_t>(free_indices.size());
    if (parameter.is_free) {
      const ParameterStatistics& p = statistics.parameters[static_cast<std::size_t>(j)];
      const double range = high - low;
      parameter.is_on_limit =
          is_at(parameter.value, low, range) || is_at(parameter.value, high, range);
      parameter.is_determined = p.is_determined;
      parameter.standard_error = p.standard_error;
      parameter.ci95 = p.ci95;
      judge_determination(parameter);
    }
    report.parameters.push_back(std::move(parameter));
  }

  // Runs on across curves, since the residuals form one sequence in the order of the pairs and
  // their points.
  std::size_t point = 0;
  for (std::size_t c = 0; c < pairs.size(); ++c) {
    const MeasuredCurve& curve = pairs[c].curve;
    std::vector<double> model_pA;
    for (std::size_t k = 0; k < curve.voltage_mV.size(); ++k, ++point) {
      // The model current is recovered from the weighted residual instead of being solved again: a
      // measured 10 pA with weight 0.5 and residual 1 gives 10 + 1 / 0.5 = 12 pA.
      const double modelled =
          curve.current_pA[k] + result.residuals[point] / weights.weights[point];
      model_pA.push_back(modelled);
      report.residuals.push_back(
          {static_cast<int>(c), curve.voltage_mV[k], curve.current_pA[k], modelled});
    }
    run.model_current_pA.push_back(std::move(model_pA));
  }
  finish_model_fit_report(report, problem, result, settings, weights, control);
  // Held edges are not estimated, so the note on the grid appears only when at least one edge was
  // free.
  if (std::any_of(free_indices.begin(), free_indices.end(), is_position)) {
    char spacing[32];
    std::snprintf(spacing, sizeof spacing, "%g", model.charge_spacing());
    report.messages.console(std::string("Charge step edges act only at the grid points of the "
                                        "charge profile, ") +
                            spacing +
                            " of the pore apart: a fitted edge stands for the grid points it "
                            "covers, and its standard error is taken over one grid spacing.\n");
  }
  return run;
}

}  // namespace kv
