// The barrier fit: the energy profile fitted to one or more measured curves at once with the
// in-process barrier model, by bounded multi-start least squares.
//
// The positions must ascend (outer barrier, well, inner barrier). A free position is bounded by
// its held neighbours as well as by its limits, so that with one position free the order is
// kept by the bounds alone; where neighbouring positions are both free, points out of order have
// no model result, so the optimiser refuses such steps and moves such starts.
#include "model_fit/barrier_fit.h"

#include <ceres/jet.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "barrier_model/barrier_model.h"
#include "barrier_model/steady_state.h"
#include "fit/fit_statistics.h"
#include "fit/least_squares.h"
#include "fit/weighting.h"
#include "model_fit/fit_finish.h"
#include "model_fit/fit_variables.h"
#include "runs/run_request.h"

namespace kv {
namespace {

// The table order is shared by several places: fit_variable_value and fit_variable_limits, the
// slots of the dual numbers and the columns chosen through the free list. Indices 0 to 5 are
// energies and 6 to 8 positions, so a new or moved variable has to be changed in all of them
// together.
constexpr int kVariables = 9;
constexpr int kFirstPosition = 6;  // barrier_dd2; dd3 and dd4 follow

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The model with the nine variables in table order (ga1..3, gb1..3, dd2..4).
barrier::BarrierModel model_of(const std::array<double, kVariables>& v, double valence1,
                               double valence2, double temperature_K) {
  barrier::BarrierModel model;
  // current_gradient repeats this mapping from index to field with dual numbers. If the two
  // differed, the optimiser would get derivatives that do not belong to its residuals.
  model.ion1 = {v[0], v[1], v[2], valence1};
  model.ion2 = {v[3], v[4], v[5], valence2};
  model.positions = {v[6], v[7], v[8]};
  model.temperature_K = temperature_K;
  return model;
}

// Net current of all channels at each voltage; false where the model has no finite result.
bool model_current(const barrier::BarrierModel& model, const barrier::Solutions& solutions,
                   double channels, const std::vector<double>& voltage_mV,
                   std::vector<double>& current_pA) {
  current_pA.resize(voltage_mV.size());
  for (std::size_t i = 0; i < voltage_mV.size(); ++i) {
    // The model gives the current of one channel, and the count scales it: 0.5 pA with 1000
    // channels becomes 500 pA. The finite test comes before the result is stored, so one bad
    // voltage makes the whole curve fail.
    const double net = barrier::solve_steady_state(model, voltage_mV[i], solutions).net_current_pA;
    if (!std::isfinite(net)) return false;
    current_pA[i] = channels * net;
  }
  return true;
}

// Derivatives of the net current of all channels at one voltage with respect to the nine
// variables, carried by dual numbers through the model; false where it has no finite result.
bool current_gradient(const std::array<double, kVariables>& v, double valence1, double valence2,
                      const barrier::Solutions& solutions, double channels, double voltage_mV,
                      double temperature_K, std::array<double, kVariables>& gradient) {
  using Dual = ceres::Jet<double, kVariables>;
  std::array<Dual, kVariables> d;
  // Seeds variable i with a derivative of 1 in slot i and 0 in the others. A single pass through
  // the model then yields the current and its nine partial derivatives, with no step size to
  // choose.
  for (int i = 0; i < kVariables; ++i) d[at(i)] = Dual(v[at(i)], i);
  // The valences, the voltage and the temperature are not fit variables, so they go in without a
  // derivative slot of their own.
  const barrier::IonEnergies<Dual> ion1{d[0], d[1], d[2], valence1};
  const barrier::IonEnergies<Dual> ion2{d[3], d[4], d[5], valence2};
  const barrier::PositionsOf<Dual> positions{d[6], d[7], d[8]};
  const Dual net =
      barrier::steady_state(ion1, ion2, positions, voltage_mV, solutions, temperature_K)
          .net_current_pA;
  // A finite current can still have an infinite or NaN derivative, for example at the edge of a
  // function's domain, so both parts are tested.
  if (!std::isfinite(net.a) || !net.v.allFinite()) return false;
  // The channel count is a constant factor and scales the derivatives as it scales the current.
  // Held variables get their derivative too; the caller picks the columns it needs.
  for (int i = 0; i < kVariables; ++i) gradient[at(i)] = channels * net.v[i];
  return true;
}

struct PairConditions {
  barrier::Solutions solutions;
  // Points into the pairs passed to fit_barrier and owns nothing, so those pairs must outlive the
  // setup.
  const MeasuredCurve* curve = nullptr;
};

// Everything an evaluation needs, taken from the state once.
struct BarrierFitSetup {
  std::array<double, kVariables> held{};  // the state's values; free ones are overwritten
  std::vector<int> free;                  // indices of the free variables
  double valence1 = 0.0, valence2 = 0.0, channels = 1.0;
  double temperature_K = 296.0;
  std::vector<PairConditions> pairs;
  int points = 0;

  // x holds the free variables alone, in the order of the free list. With free = {1, 6} and x =
  // {3.5, 0.2}, v[1] becomes 3.5 and v[6] becomes 0.2, while the other seven keep their held
  // values. The bounds and the start in the problem must follow the same order.
  std::array<double, kVariables> values_at(const std::vector<double>& x) const {
    auto v = held;
    for (std::size_t k = 0; k < free.size(); ++k) v[at(free[k])] = x[k];
    return v;
  }
};

// Equal neighbours count as ascending. A NaN position fails the comparison and is treated as out
// of order.
bool positions_ascend(const std::array<double, kVariables>& v) {
  return v[kFirstPosition] <= v[kFirstPosition + 1] &&
         v[kFirstPosition + 1] <= v[kFirstPosition + 2];
}

// The setup is shared and only read here, but current_ is a buffer that residuals overwrites. One
// object must therefore not be used by two threads at once, and the problem carries a factory that
// makes a new object on each call.
class BarrierResiduals final : public ResidualFunction {
 public:
  explicit BarrierResiduals(const BarrierFitSetup& setup) : setup_(setup) {}

  // A residual is the model's current minus a constant measurement, so its derivative is that of
  // the current. Rows run through the pairs and then their voltages, exactly as in residuals. The
  // caller must have sized the matrix to points times x.size(), since entries are written by
  // index.
  bool jacobian(const std::vector<double>& x, std::vector<double>& jacobian,
                std::vector<bool>& filled) override {
    const auto v = setup_.values_at(x);
    if (!positions_ascend(v)) return false;
    const std::size_t p = x.size();
    std::size_t row = 0;
    std::array<double, kVariables> gradient{};
    for (const auto& pair : setup_.pairs) {
      for (double voltage_mV : pair.curve->voltage_mV) {
        if (!current_gradient(v, setup_.valence1, setup_.valence2, pair.solutions, setup_.channels,
                              voltage_mV, setup_.temperature_K, gradient))
          return false;
        // Stored row by row, with one column per free variable. With free = {2, 7}, row 3 puts
        // gradient[2] in element 6 and gradient[7] in element 7.
        for (std::size_t k = 0; k < setup_.free.size(); ++k)
          jacobian[row * p + k] = gradient[at(setup_.free[k])];
        ++row;
      }
    }
    // Reports that each of the p columns was computed here.
    filled.assign(p, true);
    return true;
  }

  // out must already have room for all points. On false it may be partly written, so its contents
  // must not be used.
  bool residuals(const std::vector<double>& x, std::vector<double>& out) override {
    const auto v = setup_.values_at(x);
    if (!positions_ascend(v)) return false;
    const auto model = model_of(v, setup_.valence1, setup_.valence2, setup_.temperature_K);
    // The curves lie end to end: after a first curve of 10 points, the second starts at out[10].
    // model_current resizes the buffer to the curve at hand, so its size is the right step.
    std::size_t offset = 0;
    for (const auto& pair : setup_.pairs) {
      if (!model_current(model, pair.solutions, setup_.channels, pair.curve->voltage_mV, current_))
        return false;
      for (std::size_t i = 0; i < current_.size(); ++i)
        out[offset + i] = current_[i] - pair.curve->current_pA[i];
      offset += current_.size();
    }
    return true;
  }

 private:
  const BarrierFitSetup& setup_;
  std::vector<double> current_;
};

// Limits of a free variable; a free position is also kept between its held neighbours.
std::array<double, 2> bounds_of(const ModelState& state, const std::vector<bool>& free, int i) {
  auto [low, high] = fit_variable_limits(state, FitModel::Barrier, i);
  if (i < kFirstPosition) return {low, high};
  // Reads list 1, as fit_barrier does for the held values, so the bounds and the model see the
  // same neighbours.
  const auto position = [&](int j) { return fit_variable_value(state, FitModel::Barrier, j, 1); };
  // Searches downwards past free positions to the nearest held one. With barrier_dd2 held at 0.1
  // and the other two free, barrier_dd4 skips barrier_dd3 and gets a low bound of at least 0.1.
  // When the held positions ascend, the nearest one is the tightest, so the search can stop there.
  for (int j = i - 1; j >= kFirstPosition; --j)
    if (!free[at(j)]) {
      low = std::max(low, position(j));
      break;
    }
  // The same upwards for the high bound. A held neighbour outside the variable's limits can leave
  // low above high, for example limits 0.5 to 0.9 below a position held at 0.4; fit_barrier
  // refuses that.
  for (int j = i + 1; j < kVariables; ++j)
    if (!free[at(j)]) {
      high = std::min(high, position(j));
      break;
    }
  return {low, high};
}

// For refusals before the solver runs: the run carries a message but no parameters, values or
// curves.
ModelFitRun refused(std::string text) {
  ModelFitRun run;
  run.report.model = "barrier";
  run.report.end = FitEnd::Failed;
  run.report.messages.popup("! Error", std::move(text));
  return run;
}

// The run of the barrier fit at a solution: the report's parameters and linear statistics, the
// residuals and the model curves (the report is finished by the caller).
ModelFitRun barrier_run(const ModelState& state, const BarrierFitSetup& setup,
                        const std::vector<bool>& free, const LeastSquaresResult& solved) {
  ModelFitRun run;
  FitReport& report = run.report;
  report.model = "barrier";
  report.end = solved.end;
  report.starts = solved.starts;
  report.starts_finished = solved.starts_finished;
  report.starts_at_best = solved.starts_at_best;
  report.evaluations = solved.evaluations;
  // An empty solution means that no start gave a finite result. With no free variable both sizes
  // are 0, and the run goes on to report the model at the held values.
  if (solved.best.size() != setup.free.size()) {
    // A stop by the user before the first usable point stays a stop; any other end without a
    // solution becomes a failure.
    report.end = solved.end == FitEnd::StoppedByUser ? FitEnd::StoppedByUser : FitEnd::Failed;
    if (report.end == FitEnd::Failed) {
      report.failure_reason =
          "the barrier model has no finite result at any start inside the fit limits; the "
          "positions must ascend";
      report.messages.popup("! Error",
                            "The barrier model has no finite result at any start inside the fit "
                            "limits; the positions must ascend.");
    }
    // The parameters are still empty here, which tells solve_and_finish_model_fit to return the
    // run as it is.
    return run;
  }
  if (solved.end == FitEnd::Failed)
    report.failure_reason =
        "the optimiser could not leave its best start: the barrier model has no finite result "
        "at the points around it (check the positions and the limits)";

  const auto values = setup.values_at(solved.best);
  run.values.assign(values.begin(), values.end());
  const StatisticsResult statistics =
      compute_fit_statistics(solved.residuals, solved.jacobian, solved.best);
  report.statistics = statistics.statistics;
  // Counts free variables: the statistics have one entry for each of them, in table order, so a
  // held variable must not advance k.
  std::size_t k = 0;
  const auto variables = barrier_fit_variables();
  for (int i = 0; i < kVariables; ++i) {
    FitParameterReport p;
    p.name = variables[at(i)].name;
    p.unit = variables[at(i)].unit;
    p.label = variables[at(i)].label;
    p.value = values[at(i)];
    // These are the variable's own limits, not the bounds narrowed by held positions, so
    // is_on_limit speaks of the fit limits alone.
    const auto [low, high] = fit_variable_limits(state, FitModel::Barrier, i);
    p.low_limit = low;
    p.high_limit = high;
    p.is_free = free[at(i)];
    if (p.is_free) {
      // The margin scales with the width of the limits, because an optimiser may end a rounding
      // error short of a bound. For limits 0 to 10 it is 1e-5, so 9.999995 counts as on the limit.
      const double tolerance = 1e-6 * (high - low);
      p.is_on_limit = p.value <= low + tolerance || p.value >= high - tolerance;
      const auto& s = statistics.parameters[k++];
      p.is_determined = s.is_determined;
      p.standard_error = s.standard_error;
      p.ci95 = s.ci95;
      // Takes the parameter as a whole, so it runs after the limits, the error and the interval
      // have been filled in.
      judge_determination(p);
    }
    report.parameters.push_back(std::move(p));
  }

  // The curves are computed again from the model itself, so the report holds measured and model
  // currents in pA without the fit's weights.
  const auto model = model_of(values, setup.valence1, setup.valence2, setup.temperature_K);
  for (std::size_t c = 0; c < setup.pairs.size(); ++c) {
    const auto& pair = setup.pairs[c];
    std::vector<double> current;
    model_current(model, pair.solutions, setup.channels, pair.curve->voltage_mV, current);
    for (std::size_t i = 0; i < current.size(); ++i)
      report.residuals.push_back(
          {static_cast<int>(c), pair.curve->voltage_mV[i], pair.curve->current_pA[i], current[i]});
    // Moves the vector away, so it has to follow the loop that reads it.
    run.model_current_pA.push_back(std::move(current));
  }
  return run;
}

}  // namespace

// Goes through the same model_of and model_current as the fit's residuals, so the same values and
// concentrations give the same curve.
std::optional<std::vector<double>> barrier_model_current(const ModelState& state, int list,
                                                         const std::vector<double>& voltage_mV) {
  std::array<double, kVariables> v{};
  for (int i = 0; i < kVariables; ++i)
    v[at(i)] = fit_variable_value(state, FitModel::Barrier, i, list);
  const auto model = model_of(v, whole_valence(state.barrier_valence1),
                              whole_valence(state.barrier_valence2), state.temperature);
  std::vector<double> current;
  if (!model_current(model, barrier_solutions(state.list(list)), state.barrier_num_channels, voltage_mV,
                     current))
    return std::nullopt;
  return current;
}

// One voltage without a finite result discards all rows. No voltages give an empty table, which is
// not the same as nothing. The rows cover all nine variables, whatever a fit would hold.
std::optional<std::vector<std::array<double, 9>>> barrier_model_current_derivatives(
    const ModelState& state, int list, const std::vector<double>& voltage_mV) {
  std::array<double, kVariables> v{};
  for (int i = 0; i < kVariables; ++i)
    v[at(i)] = fit_variable_value(state, FitModel::Barrier, i, list);
  std::vector<std::array<double, kVariables>> rows(voltage_mV.size());
  for (std::size_t i = 0; i < voltage_mV.size(); ++i) {
    if (!current_gradient(v, whole_valence(state.barrier_valence1),
                          whole_valence(state.barrier_valence2), barrier_solutions(state.list(list)),
                          state.barrier_num_channels, voltage_mV[i], state.temperature, rows[i]))
      return std::nullopt;
  }
  return rows;
}

ModelFitRun fit_barrier(const ModelState& state, const std::vector<FitPair>& pairs,
                        const ModelFitSettings& settings, const RunControl* control) {
  if (pairs.empty()) return refused("The barrier fit needs a measured curve.");
  // Tested before whole_valence is applied below, so a fractional valence is refused and not
  // fitted as a different whole one.
  if (auto fractional = fractional_barrier_valence(state.barrier_valence1, state.barrier_valence2))
    return refused("The barrier fit was not run: " + *fractional + ".");
  BarrierFitSetup setup;
  // The held values come from list 1 for all curves; the pairs differ in their concentrations and
  // measurements.
  for (int i = 0; i < kVariables; ++i)
    setup.held[at(i)] = fit_variable_value(state, FitModel::Barrier, i, 1);
  setup.valence1 = whole_valence(state.barrier_valence1);
  setup.temperature_K = state.temperature;
  setup.valence2 = whole_valence(state.barrier_valence2);
  setup.channels = state.barrier_num_channels;
  for (const auto& pair : pairs) {
    // Must come before state.list is asked for this list.
    if (pair.list < 1 || pair.list > kNumParamLists)
      return refused("Parameter list " + std::to_string(pair.list) + " does not exist (1 to " +
                     std::to_string(kNumParamLists) + ").");
    // The lengths must agree because the residuals read the measured current at the index of each
    // voltage.
    if (pair.curve.voltage_mV.empty() ||
        pair.curve.voltage_mV.size() != pair.curve.current_pA.size())
      return refused("The measured curve " + pair.curve.name + " holds no points to fit.");
    // The loop variable is a reference, so this address lies in the caller's vector. Looping over
    // copies would leave the pointer dangling after each pass.
    setup.pairs.push_back({barrier_solutions(state.list(pair.list)), &pair.curve});
    setup.points += static_cast<int>(pair.curve.voltage_mV.size());
  }

  std::vector<bool> free = settings.free;
  // A list shorter than nine is filled up with held variables, and a longer one is cut.
  free.resize(at(kVariables), false);
  LeastSquaresProblem problem;
  problem.residual_count = setup.points;
  for (int i = 0; i < kVariables; ++i) {
    if (!free[at(i)]) continue;
    const auto [low, high] = bounds_of(state, free, i);
    // Written as a negation so that a NaN bound is refused too. Equal bounds pass and pin the
    // variable.
    if (!(low <= high))
      return refused(std::string(barrier_fit_variables()[at(i)].name) +
                     " has no room between its limits and the held positions beside it.");
    // These four lists grow together, so entry k of each belongs to the same variable, as
    // values_at expects.
    setup.free.push_back(i);
    problem.lower.push_back(low);
    problem.upper.push_back(high);
    problem.initial.push_back(setup.held[at(i)]);
  }
  // Refused here only when nothing is free. With a free variable the order is left to the bounds
  // and the optimiser, and barrier_run reports the case in which no start has a result.
  if (!positions_ascend(setup.values_at(problem.initial)) && setup.free.empty())
    return refused("The barrier positions barrier_dd2, barrier_dd3, barrier_dd4 must ascend.");
  // Holds a reference to the local setup, which is sound because the solve below ends before this
  // function returns.
  problem.make_residuals = [&setup] { return std::make_unique<BarrierResiduals>(setup); };
  // Weights follow the pairs and then their points, the order in which residuals fills its output.
  // A refusal has to be handled before the weights are applied.
  const CurveWeights weights = weights_of_curves(settings.weighting, pairs);
  if (weights.refusal) return refused("The barrier fit was not run: " + *weights.refusal + ".");
  apply_weights(problem, weights.weights);

  // The builder may run several times, once for each solution reached by a restart, so it makes a
  // fresh run each time and leaves the setup unchanged.
  return solve_and_finish_model_fit(
      problem, settings, weights, control,
      [&](const LeastSquaresResult& solved) { return barrier_run(state, setup, free, solved); });
}

}  // namespace kv
