// The PNP fit's model evaluations.
#include "model_fit/pnp_fit_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <utility>

#include "model_fit/fit_variables.h"
#include "model_fit/pnp_fit.h"
#include "runs/pnp_run.h"

namespace kv {
namespace {

// Table order of the PNP fit variables.
enum PnpVariable {
  // The order must equal that of kPnpVariables, because these names index the same value vectors
  // and are compared with the free indices. kHeight2 has to stay last: values_at sizes its array
  // as kHeight2 + 1, which is 8.
  kBaseline,
  kPoreRadius,
  kStartx1,
  kEndx1,
  kHeight1,
  kStartx2,
  kEndx2,
  kHeight2,
};

// Needs a full vector of values, not just the free ones. The radius is left out because it is no
// part of the step description.
StepDescription steps_of(const std::vector<double>& v) {
  return {v[kBaseline], v[kStartx1], v[kEndx1], v[kHeight1], v[kStartx2], v[kEndx2], v[kHeight2]};
}

}  // namespace

// Holds what stays the same through a fit of one curve. The wall charge is emptied because each
// evaluation supplies its own, and the voltages are sorted so that a solve can go on from its
// lower neighbour.
PnpCurveSetup pnp_curve_setup(const ModelState& state, int list,
                              const std::vector<double>& voltage_mV) {
  PnpCurveSetup setup;
  setup.inputs = pnp_inputs_for_list(state, list);
  setup.inputs.wall_charge.clear();
  setup.order.resize(voltage_mV.size());
  std::iota(setup.order.begin(), setup.order.end(), std::size_t{0});
  // order[k] is the measured index of the k-th lowest voltage: 50, -50 and 0 mV give order 1, 2, 0
  // and voltages of -0.05, 0 and 0.05 V. Writing results to order[k] restores the measured order.
  // Repeated voltages keep their sequence.
  std::stable_sort(setup.order.begin(), setup.order.end(),
                   [&](std::size_t a, std::size_t b) { return voltage_mV[a] < voltage_mV[b]; });
  for (std::size_t i : setup.order) setup.voltages_V.push_back(voltage_mV[i] / 1000.0);
  return setup;
}

// Solves one curve from the lowest voltage up and returns its currents in measured order. One
// voltage without a solution makes the whole curve fail, and `warm` then keeps its earlier content
// because it is replaced only at the end.
std::optional<std::vector<double>> pnp_curve_current(const PnpCurveSetup& setup,
                                                     const std::vector<ChargePoint>& wall_charge,
                                                     double pore_radius_A, PnpWarmStart& warm,
                                                     PnpCurrentDerivatives* derivatives) {
  pnp::PnpInputs inputs = setup.inputs;
  inputs.wall_charge = wall_charge;
  inputs.pore_radius_A = pore_radius_A;
  const pnp::PoreModel pore = pnp::make_pore_model(inputs);
  pnp::PnpSolver solver(pore);
  const std::size_t count = setup.voltages_V.size();
  const std::size_t nodes = static_cast<std::size_t>(pore.intervals) + 1;
  // Earlier solutions fit only if there is one per voltage and they have as many nodes as this
  // pore; otherwise they are ignored and the curve starts cold.
  const bool is_warm = warm.size() == count && count > 0 && warm.front().potential.size() == nodes;
  PnpWarmStart solved(count);
  std::vector<double> current_pA(count);
  // The fixed charge per unit of each parameter; a larger radius spreads the same charge over
  // a larger cross-section (the density falls as 1/R²) and carries the current through it (×R²).
  std::vector<std::vector<double>> d_fixed_charge;
  if (derivatives) {
    for (const auto& per_unit : derivatives->wall_charge_per_unit) {
      pnp::PnpInputs unit = inputs;
      unit.wall_charge = per_unit;
      d_fixed_charge.push_back(pnp::make_pore_model(unit).fixed_charge);
    }
    if (derivatives->radius) {
      // The radius comes last, after the wall charge parameters, so that d.back() below is its
      // entry. As the density goes as 1/R², its derivative is -2/R times itself: at 5 Å the factor
      // is -0.4.
      d_fixed_charge.push_back(pore.fixed_charge);
      for (double& q : d_fixed_charge.back()) q *= -2.0 / pore_radius_A;
    }
    derivatives->d_current_pA.assign(d_fixed_charge.size(), std::vector<double>(count));
  }
  for (std::size_t k = 0; k < count; ++k) {
    const double voltage_V = setup.voltages_V[k];
    std::optional<pnp::PoreState> state;
    if (is_warm) {
      // Newton works on a copy, so an attempt that does not converge leaves the stored solution as
      // it was.
      pnp::PoreState trial = warm[k];
      if (solver.newton_solve(trial, voltage_V) == pnp::SolveOutcome::Converged) {
        state = std::move(trial);
      }
    }
    // The fallbacks run from the nearest start to the most general: the earlier solution at this
    // voltage, then the solution at the next lower voltage, then a cold solve. The lowest voltage
    // has no neighbour and goes straight to the cold solve.
    if (!state && k > 0) state = solver.solve_from(solved[k - 1], voltage_V);
    if (!state) state = solver.solve_cold(voltage_V);
    if (!state) return std::nullopt;
    const double current = solver.converged_currents().current_pA;
    if (!std::isfinite(current)) return std::nullopt;
    current_pA[setup.order[k]] = current;
    if (!d_fixed_charge.empty()) {
      std::vector<double> d(d_fixed_charge.size());
      // Taken inside the loop, while the solver still stands at this voltage, since one solver
      // serves all voltages here.
      solver.current_sensitivities(*state, d_fixed_charge.data(), d.size(), d.data());
      // The direct effect of the radius through the area: the current goes as R², which adds 2I/R.
      // At 5 Å and 10 pA this is 4 pA per Å, on top of the effect through the charge density.
      if (derivatives->radius) d.back() += 2.0 * current / pore_radius_A;
      for (std::size_t j = 0; j < d.size(); ++j) derivatives->d_current_pA[j][setup.order[k]] = d[j];
    }
    solved[k] = std::move(*state);
  }
  warm = std::move(solved);
  return current_pA;
}

// Only the first charge_point_count points are handed over, as a view of the state's array and not
// the whole of it.
pnp::PnpInputs pnp_inputs_for_list(const ModelState& state, int list) {
  const auto points = static_cast<std::size_t>(charge_point_count(state));
  return pnp_inputs(state.list(list), {state.chargepoints.data(), points});
}

// Computes from the step description and not from the stored charge points. The empty warm start
// makes the lowest voltage solve cold and the others go on from it.
std::optional<std::vector<double>> pnp_model_current(const ModelState& state, int list,
                                                     const std::vector<double>& voltage_mV) {
  const std::vector<ChargePoint> profile = charge_profile_from_steps(
      step_description(state), charge_point_count(state), charge_smoothing(state));
  PnpWarmStart cold;
  return pnp_curve_current(pnp_curve_setup(state, list, voltage_mV), profile,
                           state.list(list).pore_radius, cold);
}

// The setups, grid charges and list radii are filled together, one entry per pair, and are read by
// the same curve index. The measured currents are joined in pair order, which fixes the order of
// all residuals and Jacobian rows.
PnpFitModel::PnpFitModel(const ModelState& state, const std::vector<FitPair>& pairs,
                         std::vector<double> start_values, std::vector<int> free_indices,
                         std::vector<std::array<double, 2>> free_limits)
    : start_values_(std::move(start_values)),
      free_indices_(std::move(free_indices)),
      free_limits_(std::move(free_limits)),
      charge_points_(charge_point_count(state)),
      smoothing_(charge_smoothing(state)) {
  is_radius_free_ = std::find(free_indices_.begin(), free_indices_.end(), int{kPoreRadius}) !=
                    free_indices_.end();
  const std::vector<double> positions = even_charge_positions(charge_points_);
  for (const FitPair& pair : pairs) {
    setups_.push_back(pnp_curve_setup(state, pair.list, pair.curve.voltage_mV));
    grid_charges_.emplace_back(setups_.back().inputs, positions);
    list_radius_A_.push_back(state.list(pair.list).pore_radius);
    measured_.insert(measured_.end(), pair.curve.current_pA.begin(), pair.curve.current_pA.end());
  }
}

// Turns the optimiser's free values into a full set in table order: held variables keep their
// start, free ones take x[j], and the step edges are then put in order.
std::vector<double> PnpFitModel::values_at(const std::vector<double>& x) const {
  std::vector<double> values = start_values_;
  std::array<bool, kHeight2 + 1> is_free{};
  for (std::size_t j = 0; j < free_indices_.size(); ++j) {
    values[static_cast<std::size_t>(free_indices_[j])] = x[j];
    is_free[static_cast<std::size_t>(free_indices_[j])] = true;
  }
  // A step's end never comes before its start: free edges that crossed meet where they crossed
  // (both free: at their middle; one free: at the held one), so the objective stays continuous
  // and every reported step is ordered. Held edges stay as the user gave them.
  for (const auto& [start, end] : {std::pair{kStartx1, kEndx1}, std::pair{kStartx2, kEndx2}}) {
    double& a = values[start];
    double& b = values[end];
    // Edges that meet are left alone. With start 0.6 and end 0.4, both free edges become 0.5; with
    // only the start free, it becomes 0.4 and the held end stays.
    if (b >= a || (!is_free[start] && !is_free[end])) continue;
    if (is_free[start] && is_free[end]) {
      a = b = 0.5 * (a + b);
    } else if (is_free[start]) {
      a = b;
    } else {
      b = a;
    }
  }
  return values;
}

double PnpFitModel::radius_of(std::size_t c, const std::vector<double>& values) const {
  // A fitted radius is one pore's, shared by every curve; a held one stays each list's own.
  return is_radius_free_ ? values[kPoreRadius] : list_radius_A_[c];
}

// Only the charges are kept, by index, so they belong to the same evenly spaced points that the
// grid charges were built on.
std::vector<double> PnpFitModel::charges_at(const std::vector<double>& values) const {
  const std::vector<ChargePoint> profile =
      charge_profile_from_steps(steps_of(values), charge_points_, smoothing_);
  std::vector<double> charges(profile.size());
  for (std::size_t k = 0; k < profile.size(); ++k) charges[k] = profile[k].charge;
  return charges;
}

// Gives one charge profile per free variable except the radius, in the order of the free indices.
// The Jacobian relies on this when it matches profiles to columns.
std::vector<std::vector<double>> PnpFitModel::charges_per_unit(const std::vector<double>& x) const {
  const std::vector<double> values = values_at(x);
  // Per unit of a variable the charges are linear in, at fixed edges.
  const auto per_unit = [&](int variable) {
    // With one of the three linear variables at 1 and the other two at 0, the profile itself is
    // the derivative, free of any difference error. The edges stay where values_at puts them.
    std::vector<double> unit = values;
    unit[kBaseline] = variable == kBaseline ? 1.0 : 0.0;
    unit[kHeight1] = variable == kHeight1 ? 1.0 : 0.0;
    unit[kHeight2] = variable == kHeight2 ? 1.0 : 0.0;
    return charges_at(unit);
  };
  // The change of the charges per unit of edge j between its neighbours one grid spacing away,
  // each through values_at so that the edges stay ordered as the model keeps them.
  const auto per_edge_unit = [&](std::size_t j) {
    // A much smaller step could move an edge without passing a grid point and give no change at
    // all, so the probe goes a full spacing.
    const double h = charge_spacing();
    const double low = j < free_limits_.size() ? free_limits_[j][0] : x[j] - h;
    const double high = j < free_limits_.size() ? free_limits_[j][1] : x[j] + h;
    std::vector<double> probe = x;
    // A probe beyond a limit is replaced by the point itself, which makes the difference
    // one-sided. With spacing 0.02 and limits 0 and 1, an edge at 0.5 uses 0.52 and 0.48 over a
    // width of 0.04; one at 0.99 uses 0.99 and 0.97 over 0.02.
    const bool has_plus = x[j] + h <= high, has_minus = x[j] - h >= low;
    probe[j] = has_plus ? x[j] + h : x[j];
    std::vector<double> change = charges_at(values_at(probe));
    probe[j] = has_minus ? x[j] - h : x[j];
    const std::vector<double> minus = charges_at(values_at(probe));
    const double width = (has_plus ? h : 0.0) + (has_minus ? h : 0.0);
    // Limits so close that neither probe fits leave a width of 0; the derivative is then set to 0
    // instead of dividing by it.
    for (std::size_t k = 0; k < change.size(); ++k)
      change[k] = width > 0.0 ? (change[k] - minus[k]) / width : 0.0;
    return change;
  };
  std::vector<std::vector<double>> units;
  for (std::size_t j = 0; j < free_indices_.size(); ++j) {
    const int variable = free_indices_[j];
    if (variable == kPoreRadius) continue;
    const bool is_edge = variable == kStartx1 || variable == kEndx1 || variable == kStartx2 ||
                         variable == kEndx2;
    units.push_back(is_edge ? per_edge_unit(j) : per_unit(variable));
  }
  return units;
}

// Here x holds the free values only, unlike the overload below, which takes the full set. The
// solvers last just for this call, and the Jacobian is left untouched when there is no solution.
std::optional<std::vector<double>> PnpFitModel::currents(const std::vector<double>& x,
                                                         std::vector<PnpWarmStart>& warm,
                                                         std::vector<double>& jacobian) const {
  PnpEvaluation evaluation(*this);
  auto all = evaluation.currents(x, warm);
  if (all) evaluation.jacobian(jacobian);
  return all;
}

// Takes every variable in table order and uses the edges as given, without values_at. On failure
// the warm starts of the curves solved before it are already renewed, while the failing curve
// keeps its own.
std::optional<std::vector<double>> PnpFitModel::currents(const std::vector<double>& values,
                                                         std::vector<PnpWarmStart>& warm) const {
  const std::vector<ChargePoint> profile =
      charge_profile_from_steps(steps_of(values), charge_points_, smoothing_);
  warm.resize(setups_.size());
  std::vector<double> all;
  all.reserve(measured_.size());
  for (std::size_t c = 0; c < setups_.size(); ++c) {
    auto current = pnp_curve_current(setups_[c], profile, radius_of(c, values), warm[c]);
    if (!current) return std::nullopt;
    all.insert(all.end(), current->begin(), current->end());
  }
  return all;
}

// Works out in advance how much each charge point adds to each grid node, so that a new profile
// needs only weighted sums and no new pore model.
GridCharge::GridCharge(const pnp::PnpInputs& inputs, const std::vector<double>& positions) {
  pnp::PnpInputs unit_pore = inputs;
  // Built at a radius of 1 Å, so that spread only has to divide by the radius squared. The flat
  // zero profile serves to get the grid and the geometry.
  unit_pore.pore_radius_A = 1.0;
  unit_pore.wall_charge = {{0.0, 0.0}, {1.0, 0.0}};
  const pnp::PoreModel pore = pnp::make_pore_model(unit_pore);
  const int n = pore.intervals;
  // Divides by Avogadro's number and by the volume of one grid cell, area x length / n, so a
  // cell's charge becomes an amount per volume.
  per_charge_at_1A_ = n / (pnp::kAvogadro * pore.area_m2 * pore.length_m);
  // Point j's share of the profile: its charge 1 and every other 0 (held beyond the ends).
  const std::size_t count = positions.size();
  std::vector<pnp::ChargeProfile> units;
  for (std::size_t j = 0; j < count; ++j) {
    std::vector<ChargePoint> unit(count);
    for (std::size_t k = 0; k < count; ++k) unit[k] = {positions[k], k == j ? 1.0 : 0.0};
    units.emplace_back(std::move(unit));
  }
  shares_.resize(static_cast<std::size_t>(n) + 1);
  // The two end nodes get no shares, so spread leaves their fixed charge at 0.
  for (int i = 1; i < n; ++i) {
    // The cell reaches half an interval to each side of its node: for n = 100 and i = 10 it runs
    // from 0.095 to 0.105 of the pore.
    const double s0 = (i - 0.5) / n, s1 = (i + 0.5) / n;
    for (std::size_t j = 0; j < count; ++j) {
      // A point's share is zero from its neighbours outward, so only cells between them are
      // stored. The first and last points have no such bound on their outer side, because the
      // profile is held there.
      const bool reaches_cell = (j == 0 || s1 > positions[j - 1]) &&
                                (j + 1 == count || s0 < positions[j + 1]);
      if (reaches_cell) shares_[static_cast<std::size_t>(i)].push_back({j, units[j].integral(s0, s1)});
    }
  }
}

void GridCharge::spread(const std::vector<double>& charges, double radius_A,
                        std::vector<double>& out) const {
  // At 5 Å the density is 1/25 of that at 1 Å for the same charges. The same call turns
  // derivatives of the charges into derivatives of the density, as the sum is linear in them.
  const double per_charge = per_charge_at_1A_ / (radius_A * radius_A);
  out.assign(shares_.size(), 0.0);
  for (std::size_t i = 0; i < shares_.size(); ++i) {
    double sum = 0.0;
    for (const Share& share : shares_[i]) sum += share.weight * charges[share.point];
    out[i] = sum * per_charge;
  }
}

// One curve's pore and a solver per voltage; the solvers refer to the pore, which stays in place
// while its wall charge and radius change from one evaluation to the next.
struct PnpEvaluation::Curve {
  pnp::PoreModel pore;
  // One solver per voltage, so that the Jacobian can still use each voltage's last solve after the
  // whole curve is done.
  std::vector<pnp::PnpSolver> solvers;
  // The solutions and currents of the last evaluation, in ascending voltage.
  PnpWarmStart states;
  std::vector<double> current_pA;
  explicit Curve(const PnpCurveSetup& setup) {
    pnp::PnpInputs inputs = setup.inputs;
    // The setup's wall charge is empty, so a flat zero profile stands in to build the pore; the
    // evaluation overwrites the density and the area before it solves.
    inputs.wall_charge = {{0.0, 0.0}, {1.0, 0.0}};
    pore = pnp::make_pore_model(inputs);
    solvers.reserve(setup.voltages_V.size());
    for (std::size_t k = 0; k < setup.voltages_V.size(); ++k) solvers.emplace_back(pore);
  }
  // A copy's solvers would still refer to the pore of the original. Deleting the copy also rules
  // out an implicit move, and the pointers in curves_ keep each curve at one address.
  Curve(const Curve&) = delete;
  Curve& operator=(const Curve&) = delete;
};

PnpEvaluation::PnpEvaluation(const PnpFitModel& model) : model_(model) {
  for (const PnpCurveSetup& setup : model.setups_) curves_.push_back(std::make_unique<Curve>(setup));
}

// Defined here, where Curve is complete, because destroying the pointers to it needs the full
// type.
PnpEvaluation::~PnpEvaluation() = default;

// Updates each curve's pore in place, solves it at all voltages and keeps the solutions for
// jacobian, which must follow a successful call.
std::optional<std::vector<double>> PnpEvaluation::currents(const std::vector<double>& x,
                                                           std::vector<PnpWarmStart>& warm) {
  // Emptied first and set again only at the end, so a failure on the way leaves no point for
  // jacobian to work from.
  x_.clear();
  const std::vector<double> values = model_.values_at(x);
  const std::vector<double> charges = model_.charges_at(values);
  warm.resize(curves_.size());
  std::vector<double> all;
  all.reserve(model_.measured_.size());
  for (std::size_t c = 0; c < curves_.size(); ++c) {
    Curve& curve = *curves_[c];
    const PnpCurveSetup& setup = model_.setups_[c];
    const double radius_A = model_.radius_of(c, values);
    const double radius_m = radius_A * 1e-10;
    // The solvers refer to this pore, so the new area and fixed charge must both be in place
    // before the first solve.
    curve.pore.area_m2 = pnp::kPi * radius_m * radius_m;
    model_.grid_charges_[c].spread(charges, radius_A, curve.pore.fixed_charge);
    const std::size_t count = setup.voltages_V.size();
    const bool is_warm = warm[c].size() == count && count > 0 &&
                         warm[c].front().potential.size() == curve.pore.fixed_charge.size();
    PnpWarmStart& solved = curve.states;
    solved.resize(count);
    curve.current_pA.assign(count, 0.0);
    for (std::size_t k = 0; k < count; ++k) {
      pnp::PnpSolver& solver = curve.solvers[k];
      const double voltage_V = setup.voltages_V[k];
      std::optional<pnp::PoreState> state;
      if (is_warm) {
        pnp::PoreState trial = warm[c][k];
        if (solver.newton_solve(trial, voltage_V) == pnp::SolveOutcome::Converged)
          state = std::move(trial);
      }
      // The neighbour comes from this evaluation, not from the warm start, so it already belongs
      // to the present charges and radius.
      if (!state && k > 0) state = solver.solve_from(solved[k - 1], voltage_V);
      if (!state) state = solver.solve_cold(voltage_V);
      if (!state) return std::nullopt;
      curve.current_pA[k] = solver.converged_currents().current_pA;
      if (!std::isfinite(curve.current_pA[k])) return std::nullopt;
      solved[k] = std::move(*state);
    }
    // Copied and not moved, since jacobian still needs the curve's states when the caller goes on
    // to change its warm starts.
    warm[c] = solved;
    const std::size_t first = all.size();
    all.resize(first + count);
    // The solves run in ascending voltage, and this puts each current back at its measured place
    // within the curve's block.
    for (std::size_t k = 0; k < count; ++k) all[first + setup.order[k]] = curve.current_pA[k];
  }
  x_ = x;
  values_ = values;
  return all;
}

// Fills a matrix stored row by row, one row per measured point and one column per free variable,
// from the last solutions without solving the model again. With no valid evaluation it stays zero.
void PnpEvaluation::jacobian(std::vector<double>& jacobian) {
  const std::size_t p = model_.free_indices_.size();
  jacobian.assign(model_.measured_.size() * p, 0.0);
  if (x_.empty()) return;
  // The columns in the order of the derivatives below: the variables the wall charge depends
  // on, then the radius.
  std::vector<std::size_t> columns;
  std::optional<std::size_t> radius_column;
  for (std::size_t j = 0; j < p; ++j) {
    if (model_.free_indices_[j] == kPoreRadius)
      radius_column = j;
    else
      columns.push_back(j);
  }
  // Moved to the end whatever its table index, so that the radius is always the last derivative.
  // With baseline, radius and a height free, the columns are 0, 2, 1.
  if (radius_column) columns.push_back(*radius_column);
  const std::vector<std::vector<double>> units = model_.charges_per_unit(x_);
  std::vector<std::vector<double>> d_fixed_charge(columns.size());
  std::vector<double> d(columns.size());
  std::size_t row = 0;
  for (std::size_t c = 0; c < curves_.size(); ++c) {
    Curve& curve = *curves_[c];
    const PnpCurveSetup& setup = model_.setups_[c];
    const double radius_A = model_.radius_of(c, values_);
    // When the radius is free there is one profile fewer than there are columns; the last entry is
    // left for the radius.
    for (std::size_t r = 0; r < units.size(); ++r)
      model_.grid_charges_[c].spread(units[r], radius_A, d_fixed_charge[r]);
    // A larger radius spreads the same charge over a larger cross-section (the density falls as
    // 1/R²) and carries the current through it (×R²).
    if (radius_column) {
      // Uses the density of the last evaluation, which the pore still holds, and the same radius
      // it was spread with.
      d_fixed_charge.back() = curve.pore.fixed_charge;
      for (double& q : d_fixed_charge.back()) q *= -2.0 / radius_A;
    }
    const std::size_t count = setup.voltages_V.size();
    for (std::size_t k = 0; k < count; ++k) {
      curve.solvers[k].current_sensitivities(curve.states[k], d_fixed_charge.data(), d.size(),
                                             d.data());
      // The sensitivities cover only the effect through the fixed charge; the change of the area
      // is added here.
      if (radius_column) d.back() += 2.0 * curve.current_pA[k] / radius_A;
      // `row` is the curve's first point and order[k] the measured place within it. For row 10,
      // order[k] 2, three free variables and column 1, the entry is 12 x 3 + 1 = 37.
      const std::size_t point = row + setup.order[k];
      for (std::size_t r = 0; r < columns.size(); ++r) jacobian[point * p + columns[r]] = d[r];
    }
    row += count;
  }
}

}  // namespace kv
