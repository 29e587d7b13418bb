// The model side of the PNP fit: the curves paired with their lists, the fit variables mapped
// onto the charge description and the pore radius, and the model currents of one evaluation,
// each voltage of a curve started from the solution its previous evaluation left there.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "model_fit/model_fit.h"
#include "models/charge_profile.h"
#include "pnp_model/pnp_ramp.h"
#include "state/model_state.h"

namespace kv {

// One measured curve as the solver sees it: its list's pore and baths, and its voltages in
// ascending order (a ramp is solved in order, each voltage started from the previous one).
struct PnpCurveSetup {
  pnp::PnpInputs inputs;           // wall charge and radius set at each evaluation
  std::vector<double> voltages_V;  // ascending
  std::vector<std::size_t> order;  // order[k]: the measured point that voltages_V[k] belongs to
};

PnpCurveSetup pnp_curve_setup(const ModelState& state, int list,
                              const std::vector<double>& voltage_mV);

// The solutions of a curve's previous evaluation, one per voltage in ascending order: the
// parameters of a fit move little from one evaluation to the next, so each voltage starts from
// its own previous solution, a few Newton steps away.
using PnpWarmStart = std::vector<pnp::PoreState>;

// Current (pA) at the setup's voltages, in the order of the measured points, with this wall
// charge and radius; nothing when a voltage has no solution. Each voltage starts from `warm`
// when it holds a solution on this grid, else from the previous voltage (else from nothing);
// `warm` receives the new solutions.
// Derivatives a curve's evaluation can also give, from the solver's own factors: for
// parameters on which the wall charge depends linearly (each given as the wall charge per unit
// of it) and for the pore radius.
struct PnpCurrentDerivatives {
  std::vector<std::vector<ChargePoint>> wall_charge_per_unit;
  bool radius = false;
  // d current (pA) / d parameter, one row per parameter above (the radius, per Å, last), in the
  // order of the measured points.
  std::vector<std::vector<double>> d_current_pA;
};

std::optional<std::vector<double>> pnp_curve_current(const PnpCurveSetup& setup,
                                                     const std::vector<ChargePoint>& wall_charge,
                                                     double pore_radius_A, PnpWarmStart& warm,
                                                     PnpCurrentDerivatives* derivatives = nullptr);

// What every evaluation of a PNP fit shares, read-only: the paired curves, the values of the
// held variables and which variables are free.
class PnpFitModel {
 public:
  // `free_limits` (one [low, high] per free variable, optional) bound the step edges' probes.
  PnpFitModel(const ModelState& state, const std::vector<FitPair>& pairs,
              std::vector<double> start_values, std::vector<int> free_indices,
              std::vector<std::array<double, 2>> free_limits = {});

  // Every variable's value (table order) with the free ones set from x, each step's free edges
  // kept in order: edges that crossed meet where they crossed (at their middle when both are
  // free, at the held edge when one is).
  std::vector<double> values_at(const std::vector<double>& x) const;
  // Model currents of all curves, pair after pair, at every variable's `values`.
  std::optional<std::vector<double>> currents(const std::vector<double>& values,
                                              std::vector<PnpWarmStart>& warm) const;
  // The same at the free variables x, with the derivatives of the currents with respect to
  // every free variable into `jacobian` (row-major, all points x free variables), each from the
  // solver's own factors. The wall charge is linear in the baseline and the heights; a step
  // edge acts only at the grid points of the charge profile, so its column is the linear
  // response to the change of the wall charge between the edge moved one grid spacing either
  // way (one-sided at a limit): the central difference the optimiser needs across the grid
  // steps, without two more solves per voltage.
  std::optional<std::vector<double>> currents(const std::vector<double>& x,
                                              std::vector<PnpWarmStart>& warm,
                                              std::vector<double>& jacobian) const;
  // Measured currents of all curves in the same order.
  const std::vector<double>& measured() const { return measured_; }
  std::size_t curve_count() const { return setups_.size(); }
  // Grid spacing of the charge profile (fraction of the pore).
  double charge_spacing() const { return 1.0 / (charge_points_ - 1); }

 private:
  std::vector<PnpCurveSetup> setups_;
  std::vector<double> list_radius_A_;  // each pair's own radius, used while the radius is held
  std::vector<double> start_values_;
  std::vector<int> free_indices_;
  std::vector<std::array<double, 2>> free_limits_;
  bool is_radius_free_ = false;
  int charge_points_ = 2;
  ChargeSmoothing smoothing_;
  std::vector<double> measured_;
};

}  // namespace kv
