// Two-ion 2-barrier 1-site single-occupancy rate model of a channel: the steady-state
// occupancy and the current of each ion at one membrane voltage.
#pragma once

#include <optional>
#include <vector>

#include "physics/constants.h"

namespace kv::barrier {

inline constexpr double kElementaryCharge = physics::kElementaryCharge_C;
inline constexpr double kBoltzmann = physics::kBoltzmann_J_per_K;
inline constexpr double kPlanck = physics::kPlanck_J_s;
// The temperature of the solver program s3noftv2 run on its own files (23 degrees C).
inline constexpr double kTemperature = 296.15;  // K

// Free energies of one ion along the pore, in kT, relative to the extracellular bulk at 0 mV.
struct IonProfile {
  double outer_barrier_kT = 0.0;  // barrier between the extracellular bulk and the site
  double well_kT = 0.0;           // the binding site
  double inner_barrier_kT = 0.0;  // barrier between the site and the intracellular bulk
  double valence = 1.0;
};

// Electrical distances of the three profile points, fractions of the membrane field counted
// from the extracellular side (0) to the intracellular side (1). Both ions share them.
struct FieldPositions {
  double outer_barrier = 0.0;
  double well = 0.0;
  double inner_barrier = 0.0;
};

struct BarrierModel {
  IonProfile ion1;
  IonProfile ion2;
  FieldPositions positions;
  double temperature_K = kTemperature;
};

// Bath concentrations at one voltage, mM as the input files carry them.
struct Solutions {
  double ion1_external_mM = 0.0;
  double ion2_external_mM = 0.0;
  double ion1_internal_mM = 0.0;
  double ion2_internal_mM = 0.0;
};

// Steady state at one voltage. Fluxes and currents are positive for ions leaving the cell.
struct SteadyState {
  double occupancy = 0.0;  // probability that an ion of either kind holds the site
  double ion1_flux = 0.0;  // ions/s
  double ion2_flux = 0.0;  // ions/s
  double ion1_current_pA = 0.0;
  double ion2_current_pA = 0.0;
  double net_current_pA = 0.0;
};

// A flux below this carries fewer than one ion over the age of the universe (4e17 s): it is
// reported as exactly 0, so an ion shut out by barriers of hundreds of kT shows no current.
inline constexpr double kNegligibleFlux = 1e-20;  // ions/s

// Solves the three-state scheme (site empty, holding ion 1, holding ion 2) at the membrane
// voltage (inside minus outside). Works on logarithms of the rates, so barriers of many
// hundred kT neither overflow nor underflow; the result is finite for any finite input of
// physical size.
SteadyState solve_steady_state(const BarrierModel& model, double voltage_mV,
                               const Solutions& solutions);

// One voltage of a curve and the baths at it.
struct VoltagePoint {
  double voltage_mV = 0.0;
  Solutions solutions;
};

// The model and the voltages of one current-voltage curve.
struct BarrierInput {
  BarrierModel model;
  std::vector<VoltagePoint> points;
};

struct CurvePoint {
  double voltage_mV = 0.0;
  SteadyState state;
};

// The steady state at every voltage, in order; when one has no finite result (energies,
// valences or voltage out of physical range) the curve holds no point and names that voltage.
struct BarrierCurve {
  std::vector<CurvePoint> points;
  std::optional<std::size_t> nonfinite_point;  // index into the input's points
};

BarrierCurve solve_barrier_curve(const BarrierInput& input);

}  // namespace kv::barrier
