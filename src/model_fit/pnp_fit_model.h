// The model side of the PNP fit: the curves paired with their lists, the fit variables mapped
// onto the charge description and the pore radius, and the model currents of one evaluation,
// each voltage of a curve started from the solution its previous evaluation left there.
#pragma once

#include <array>
#include <memory>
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

// The fixed charge on one curve's grid as a linear map of the charges at the charge profile's
// points: each node's value is a weighted sum of the points' charges, the weights being the
// integrals of each point's share of the interpolated profile over the node's cell. Built once
// per fit, so that an evaluation and each of its derivatives spread a profile in one pass.
class GridCharge {
 public:
  GridCharge(const pnp::PnpInputs& inputs, const std::vector<double>& positions);
  // The fixed charge (mol/m³, as the pore model holds it) of every node for `charges` (e, one per
  // position) in a pore of this radius.
  void spread(const std::vector<double>& charges, double radius_A, std::vector<double>& out) const;

 private:
  struct Share {
    std::size_t point;
    double weight;
  };
  std::vector<std::vector<Share>> shares_;  // per node; empty at the ends
  double per_charge_at_1A_ = 0.0;           // mol/m³ per e of cell mean at a radius of 1 Å
};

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
  friend class PnpEvaluation;
  // The radius of curve c at every variable's `values`.
  double radius_of(std::size_t c, const std::vector<double>& values) const;
  // The charges at the profile's points at every variable's `values`.
  std::vector<double> charges_at(const std::vector<double>& values) const;
  // Per free variable other than the radius, in order: the change of the charges at the
  // profile's points per unit of it at x (see currents() with a Jacobian).
  std::vector<std::vector<double>> charges_per_unit(const std::vector<double>& x) const;

  std::vector<PnpCurveSetup> setups_;
  std::vector<double> list_radius_A_;  // each pair's own radius, used while the radius is held
  std::vector<double> start_values_;
  std::vector<int> free_indices_;
  std::vector<std::array<double, 2>> free_limits_;
  bool is_radius_free_ = false;
  int charge_points_ = 2;
  ChargeSmoothing smoothing_;
  std::vector<GridCharge> grid_charges_;  // per curve
  std::vector<double> measured_;
};

// The evaluations of one start: a pore per curve and a solver per voltage, each keeping the
// factors of its last solve, so that the derivatives at an evaluated point cost one sweep of
// those factors per voltage and no further solve.
class PnpEvaluation {
 public:
  explicit PnpEvaluation(const PnpFitModel& model);
  ~PnpEvaluation();
  // Model currents of all curves at the free variables x; each voltage starts from its solution
  // in `warm` (one per curve) when there is one, and `warm` receives the new solutions.
  std::optional<std::vector<double>> currents(const std::vector<double>& x,
                                              std::vector<PnpWarmStart>& warm);
  // The derivatives of the currents with respect to every free variable at the x of the last
  // successful currents() call (row-major, all points x free variables).
  void jacobian(std::vector<double>& jacobian);

 private:
  struct Curve;
  const PnpFitModel& model_;
  std::vector<std::unique_ptr<Curve>> curves_;
  std::vector<double> x_, values_;  // of the last successful currents() call
};

}  // namespace kv
