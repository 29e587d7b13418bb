// Steady state of the 2-barrier 1-site single-occupancy scheme, solved in closed form on the
// logarithms of the rate constants.
#include "barrier_model/barrier_model.h"

#include <cmath>
#include <limits>
#include <utility>

namespace kv::barrier {
namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

// ln(e^a + e^b), exact for arguments far outside the range of exp.
double log_sum_exp(double a, double b) {
  if (a < b) std::swap(a, b);
  if (a == kMinusInfinity) return kMinusInfinity;
  return a + std::log1p(std::exp(b - a));
}

// What one ion contributes to the steady state, in logarithms.
struct IonTerms {
  // ln a, a = (k_os + k_is) / (k_so + k_si): P_ion = a * P_empty.
  double log_occupancy_ratio = kMinusInfinity;
  // ln |J / P_empty| and the sign of J, the outward flux in ions/s.
  double log_flux_per_empty = kMinusInfinity;
  double flux_sign = 0.0;
};

IonTerms ion_terms(const IonProfile& ion, const FieldPositions& d, double u, double log_nu,
                   double external_M, double internal_M) {
  const double z = ion.valence;
  const double log_external = std::log(external_M);  // minus infinity for an empty bath
  const double log_internal = std::log(internal_M);
  // Eyring rates k = nu exp(-(G_top - G_start)) over each barrier, every energy tilted by the
  // electrical energy z d u of the ion at its position d in the field (outside bulk 0, inside
  // bulk z u); entry rates carry the bath concentration in M.
  const double log_k_os = log_nu + log_external - (ion.outer_barrier_kT + z * d.outer_barrier * u);
  const double log_k_so =
      log_nu - (ion.outer_barrier_kT - ion.well_kT) - z * (d.outer_barrier - d.well) * u;
  const double log_k_si =
      log_nu - (ion.inner_barrier_kT - ion.well_kT) - z * (d.inner_barrier - d.well) * u;
  const double log_k_is =
      log_nu + log_internal - (ion.inner_barrier_kT + z * (d.inner_barrier - 1.0) * u);
  const double log_exit = log_sum_exp(log_k_so, log_k_si);

  IonTerms terms;
  terms.log_occupancy_ratio = log_sum_exp(log_k_os, log_k_is) - log_exit;
  if (external_M == 0.0 && internal_M == 0.0) return terms;

  // J = P_empty (k_is k_so - k_os k_si) / (k_so + k_si). The ratio of the two products is
  // exp(drive), drive = ln(c_in / c_out) + z u (the energies cancel round the cycle), so the
  // difference is formed from drive alone: exactly 0 at the Nernst potential, and accurate
  // close to it, where the two products nearly cancel.
  const double drive = (log_internal - log_external) + z * u;
  if (drive > 0.0) {
    terms.flux_sign = 1.0;
    terms.log_flux_per_empty = log_k_is + log_k_so + std::log(-std::expm1(-drive)) - log_exit;
  } else if (drive < 0.0) {
    terms.flux_sign = -1.0;
    terms.log_flux_per_empty = log_k_os + log_k_si + std::log(-std::expm1(drive)) - log_exit;
  }
  return terms;
}

double flux_from_terms(const IonTerms& terms, double log_empty) {
  const double flux = terms.flux_sign * std::exp(terms.log_flux_per_empty + log_empty);
  return std::abs(flux) < kNegligibleFlux ? 0.0 : flux;
}

// I = z e J, in pA.
double current_pA(double valence, double flux) { return valence * kElementaryCharge * flux * 1e12; }

}  // namespace

SteadyState solve_steady_state(const BarrierModel& model, double voltage_mV,
                               const Solutions& solutions) {
  // Reduced membrane potential u = F V / (R T) = e V / (kB T), V in volts.
  const double kT_J = kBoltzmann * model.temperature_K;
  const double u = kElementaryCharge * (voltage_mV / 1000.0) / kT_J;
  // Eyring frequency factor nu = kB T / h.
  const double log_nu = std::log(kT_J / kPlanck);
  const IonTerms ion1 =
      ion_terms(model.ion1, model.positions, u, log_nu, solutions.ion1_external_mM / 1000.0,
                solutions.ion1_internal_mM / 1000.0);
  const IonTerms ion2 =
      ion_terms(model.ion2, model.positions, u, log_nu, solutions.ion2_external_mM / 1000.0,
                solutions.ion2_internal_mM / 1000.0);
  // Single occupancy: P_empty = 1 / (1 + a + b), P_occupied = (a + b) / (1 + a + b).
  const double log_occupied_ratio = log_sum_exp(ion1.log_occupancy_ratio, ion2.log_occupancy_ratio);
  const double log_empty = -log_sum_exp(0.0, log_occupied_ratio);

  SteadyState state;
  state.occupancy = std::exp(log_occupied_ratio + log_empty);
  state.ion1_flux = flux_from_terms(ion1, log_empty);
  state.ion2_flux = flux_from_terms(ion2, log_empty);
  state.ion1_current_pA = current_pA(model.ion1.valence, state.ion1_flux);
  state.ion2_current_pA = current_pA(model.ion2.valence, state.ion2_flux);
  state.net_current_pA = state.ion1_current_pA + state.ion2_current_pA;
  return state;
}

BarrierCurve solve_barrier_curve(const BarrierInput& input) {
  BarrierCurve curve;
  curve.points.reserve(input.points.size());
  for (std::size_t i = 0; i < input.points.size(); ++i) {
    const VoltagePoint& point = input.points[i];
    const SteadyState state = solve_steady_state(input.model, point.voltage_mV, point.solutions);
    const bool finite = std::isfinite(state.occupancy) && std::isfinite(state.net_current_pA) &&
                        std::isfinite(state.ion1_current_pA) &&
                        std::isfinite(state.ion2_current_pA);
    if (!finite) {
      curve.points.clear();
      curve.nonfinite_point = i;
      return curve;
    }
    curve.points.push_back(CurvePoint{point.voltage_mV, state});
  }
  return curve;
}

}  // namespace kv::barrier
