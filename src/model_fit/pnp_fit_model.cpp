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
  kBaseline,
  kPoreRadius,
  kStartx1,
  kEndx1,
  kHeight1,
  kStartx2,
  kEndx2,
  kHeight2,
};

StepDescription steps_of(const std::vector<double>& v) {
  return {v[kBaseline], v[kStartx1], v[kEndx1], v[kHeight1], v[kStartx2], v[kEndx2], v[kHeight2]};
}

}  // namespace

PnpCurveSetup pnp_curve_setup(const ModelState& state, int list,
                              const std::vector<double>& voltage_mV) {
  PnpCurveSetup setup;
  setup.inputs = pnp_inputs_for_list(state, list);
  setup.inputs.wall_charge.clear();
  setup.order.resize(voltage_mV.size());
  std::iota(setup.order.begin(), setup.order.end(), std::size_t{0});
  std::stable_sort(setup.order.begin(), setup.order.end(),
                   [&](std::size_t a, std::size_t b) { return voltage_mV[a] < voltage_mV[b]; });
  for (std::size_t i : setup.order) setup.voltages_V.push_back(voltage_mV[i] / 1000.0);
  return setup;
}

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
      d_fixed_charge.push_back(pore.fixed_charge);
      for (double& q : d_fixed_charge.back()) q *= -2.0 / pore_radius_A;
    }
    derivatives->d_current_pA.assign(d_fixed_charge.size(), std::vector<double>(count));
  }
  for (std::size_t k = 0; k < count; ++k) {
    const double voltage_V = setup.voltages_V[k];
    std::optional<pnp::PoreState> state;
    if (is_warm) {
      pnp::PoreState trial = warm[k];
      if (solver.newton_solve(trial, voltage_V) == pnp::SolveOutcome::Converged) {
        state = std::move(trial);
      }
    }
    if (!state && k > 0) state = solver.solve_from(solved[k - 1], voltage_V);
    if (!state) state = solver.solve_cold(voltage_V);
    if (!state || !pnp::is_finite(*state)) return std::nullopt;
    const double current = solver.converged_currents().current_pA;
    if (!std::isfinite(current)) return std::nullopt;
    current_pA[setup.order[k]] = current;
    for (std::size_t j = 0; j < d_fixed_charge.size(); ++j) {
      double d = solver.current_sensitivity(*state, d_fixed_charge[j]);
      if (derivatives->radius && j + 1 == d_fixed_charge.size()) d += 2.0 * current / pore_radius_A;
      derivatives->d_current_pA[j][setup.order[k]] = d;
    }
    solved[k] = std::move(*state);
  }
  warm = std::move(solved);
  return current_pA;
}

pnp::PnpInputs pnp_inputs_for_list(const ModelState& state, int list) {
  const auto points = static_cast<std::size_t>(charge_point_count(state));
  return pnp_inputs(state.list(list), {state.chargepoints.data(), points});
}

std::optional<std::vector<double>> pnp_model_current(const ModelState& state, int list,
                                                     const std::vector<double>& voltage_mV) {
  const std::vector<ChargePoint> profile = charge_profile_from_steps(
      step_description(state), charge_point_count(state), charge_smoothing(state));
  PnpWarmStart cold;
  return pnp_curve_current(pnp_curve_setup(state, list, voltage_mV), profile,
                           state.list(list).pore_radius, cold);
}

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
  for (const FitPair& pair : pairs) {
    setups_.push_back(pnp_curve_setup(state, pair.list, pair.curve.voltage_mV));
    list_radius_A_.push_back(state.list(pair.list).pore_radius);
    measured_.insert(measured_.end(), pair.curve.current_pA.begin(), pair.curve.current_pA.end());
  }
}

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

std::optional<std::vector<double>> PnpFitModel::currents(const std::vector<double>& x,
                                                         std::vector<PnpWarmStart>& warm,
                                                         std::vector<double>& jacobian) const {
  const std::vector<double> values = values_at(x);
  const StepDescription steps = steps_of(values);
  const auto profile_at = [&](const std::vector<double>& v) {
    return charge_profile_from_steps(steps_of(v), charge_points_, smoothing_);
  };
  const std::vector<ChargePoint> profile = profile_at(values);
  // The wall charge per unit of a variable it is linear in, at fixed edges.
  const auto per_unit = [&](int variable) {
    StepDescription unit = steps;
    unit.baseline = variable == kBaseline ? 1.0 : 0.0;
    unit.height1 = variable == kHeight1 ? 1.0 : 0.0;
    unit.height2 = variable == kHeight2 ? 1.0 : 0.0;
    return charge_profile_from_steps(unit, charge_points_, smoothing_);
  };
  // The change of the wall charge per unit of edge j between its neighbours one grid spacing
  // away, each through values_at so that the edges stay ordered as the model keeps them.
  const auto per_edge_unit = [&](std::size_t j) {
    const double h = charge_spacing();
    const double low = j < free_limits_.size() ? free_limits_[j][0] : x[j] - h;
    const double high = j < free_limits_.size() ? free_limits_[j][1] : x[j] + h;
    std::vector<double> probe = x;
    const bool has_plus = x[j] + h <= high, has_minus = x[j] - h >= low;
    probe[j] = has_plus ? x[j] + h : x[j];
    const std::vector<ChargePoint> plus = profile_at(values_at(probe));
    probe[j] = has_minus ? x[j] - h : x[j];
    const std::vector<ChargePoint> minus = profile_at(values_at(probe));
    const double width = (has_plus ? h : 0.0) + (has_minus ? h : 0.0);
    std::vector<ChargePoint> change = plus;
    for (std::size_t k = 0; k < change.size(); ++k)
      change[k].charge = width > 0.0 ? (plus[k].charge - minus[k].charge) / width : 0.0;
    return change;
  };
  PnpCurrentDerivatives request;
  std::vector<std::size_t> columns;  // the free variable of each derivative row, radius last
  std::optional<std::size_t> radius_column;
  for (std::size_t j = 0; j < free_indices_.size(); ++j) {
    const int variable = free_indices_[j];
    if (variable == kPoreRadius) {
      radius_column = j;
      continue;
    }
    const bool is_edge = variable == kStartx1 || variable == kEndx1 || variable == kStartx2 ||
                         variable == kEndx2;
    request.wall_charge_per_unit.push_back(is_edge ? per_edge_unit(j) : per_unit(variable));
    columns.push_back(j);
  }
  request.radius = radius_column.has_value();
  if (radius_column) columns.push_back(*radius_column);

  warm.resize(setups_.size());
  const std::size_t p = free_indices_.size();
  jacobian.assign(measured_.size() * p, 0.0);
  std::vector<double> all;
  all.reserve(measured_.size());
  for (std::size_t c = 0; c < setups_.size(); ++c) {
    const double radius_A = is_radius_free_ ? values[kPoreRadius] : list_radius_A_[c];
    auto current = pnp_curve_current(setups_[c], profile, radius_A, warm[c], &request);
    if (!current) return std::nullopt;
    for (std::size_t r = 0; r < columns.size(); ++r)
      for (std::size_t i = 0; i < current->size(); ++i)
        jacobian[(all.size() + i) * p + columns[r]] = request.d_current_pA[r][i];
    all.insert(all.end(), current->begin(), current->end());
  }
  return all;
}

std::optional<std::vector<double>> PnpFitModel::currents(const std::vector<double>& values,
                                                         std::vector<PnpWarmStart>& warm) const {
  const std::vector<ChargePoint> profile =
      charge_profile_from_steps(steps_of(values), charge_points_, smoothing_);
  warm.resize(setups_.size());
  std::vector<double> all;
  all.reserve(measured_.size());
  for (std::size_t c = 0; c < setups_.size(); ++c) {
    // A fitted radius is one pore's, shared by every curve; a held one stays each list's own.
    const double radius_A = is_radius_free_ ? values[kPoreRadius] : list_radius_A_[c];
    auto current = pnp_curve_current(setups_[c], profile, radius_A, warm[c]);
    if (!current) return std::nullopt;
    all.insert(all.end(), current->begin(), current->end());
  }
  return all;
}

}  // namespace kv
