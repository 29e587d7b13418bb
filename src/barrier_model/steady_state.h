// The barrier model's steady state written once for any number type: plain doubles for runs,
// and dual numbers (ceres::Jet) for fits, which carry the derivatives with respect to the
// energies and positions along with the values.
#pragma once

#include <cmath>
#include <limits>
#include <utility>

#include "barrier_model/barrier_model.h"

namespace kv::barrier {

// One ion's energies (kT) and valence; T is double or a dual number.
template <typename T>
struct IonEnergies {
  T outer_barrier_kT, well_kT, inner_barrier_kT;
  double valence;
};

template <typename T>
struct PositionsOf {
  T outer_barrier, well, inner_barrier;
};

template <typename T>
struct SteadyStateOf {
  T occupancy, ion1_flux, ion2_flux, ion1_current_pA, ion2_current_pA, net_current_pA;
};

namespace detail {

using std::exp;
using std::expm1;
using std::log;
using std::log1p;

inline constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

// ln(e^a + e^b), exact for arguments far outside the range of exp.
template <typename T>
T log_sum_exp(T a, T b) {
  if (a < b) std::swap(a, b);
  if (a == kMinusInfinity) return a;
  return a + log1p(exp(b - a));
}

// The value of a number, without its derivatives.
inline double flux_value(double v) { return v; }
template <typename Dual>
auto flux_value(const Dual& v) -> decltype(v.a) {
  return v.a;
}

// What one ion contributes to the steady state, in logarithms.
template <typename T>
struct IonTerms {
  // ln a, a = (k_os + k_is) / (k_so + k_si): P_ion = a * P_empty.
  T log_occupancy_ratio = T(kMinusInfinity);
  // ln |J / P_empty| and the sign of J, the outward flux in ions/s.
  T log_flux_per_empty = T(kMinusInfinity);
  double flux_sign = 0.0;
};

template <typename T>
IonTerms<T> ion_terms(const IonEnergies<T>& ion, const PositionsOf<T>& d, double u,
                      double external_M, double internal_M, double temperature_K) {
  const double z = ion.valence;
  // Eyring frequency factor nu = kB T / h.
  const double log_nu = std::log(kBoltzmann * temperature_K / kPlanck);
  const double log_external = std::log(external_M);  // minus infinity for an empty bath
  const double log_internal = std::log(internal_M);
  // Eyring rates k = nu exp(-(G_top - G_start)) over each barrier, every energy tilted by the
  // electrical energy z d u of the ion at its position d in the field (outside bulk 0, inside
  // bulk z u); entry rates carry the bath concentration in M.
  const T log_k_os = log_nu + log_external - (ion.outer_barrier_kT + z * d.outer_barrier * u);
  const T log_k_so =
      log_nu - (ion.outer_barrier_kT - ion.well_kT) - z * (d.outer_barrier - d.well) * u;
  const T log_k_si =
      log_nu - (ion.inner_barrier_kT - ion.well_kT) - z * (d.inner_barrier - d.well) * u;
  const T log_k_is =
      log_nu + log_internal - (ion.inner_barrier_kT + z * (d.inner_barrier - 1.0) * u);
  const T log_exit = log_sum_exp(log_k_so, log_k_si);

  IonTerms<T> terms;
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

template <typename T>
T flux_from_terms(const IonTerms<T>& terms, const T& log_empty) {
  const T flux = terms.flux_sign * exp(terms.log_flux_per_empty + log_empty);
  return std::abs(flux_value(flux)) < kNegligibleFlux ? T(0.0) : flux;
}

}  // namespace detail

// Solves the three-state scheme (site empty, holding ion 1, holding ion 2) at the membrane
// voltage (inside minus outside), on logarithms of the rates.
template <typename T>
SteadyStateOf<T> steady_state(const IonEnergies<T>& ion1_energies,
                              const IonEnergies<T>& ion2_energies, const PositionsOf<T>& positions,
                              double voltage_mV, const Solutions& solutions,
                              double temperature_K = kTemperature) {
  using namespace detail;
  // Reduced membrane potential u = F V / (R T) = e V / (kB T), V in volts.
  const double u = kElementaryCharge * (voltage_mV / 1000.0) / (kBoltzmann * temperature_K);
  const IonTerms<T> ion1 =
      ion_terms(ion1_energies, positions, u, solutions.ion1_external_mM / 1000.0,
                solutions.ion1_internal_mM / 1000.0, temperature_K);
  const IonTerms<T> ion2 =
      ion_terms(ion2_energies, positions, u, solutions.ion2_external_mM / 1000.0,
                solutions.ion2_internal_mM / 1000.0, temperature_K);
  // Single occupancy: P_empty = 1 / (1 + a + b), P_occupied = (a + b) / (1 + a + b).
  const T log_occupied_ratio = log_sum_exp(ion1.log_occupancy_ratio, ion2.log_occupancy_ratio);
  const T log_empty = -log_sum_exp(T(0.0), log_occupied_ratio);

  SteadyStateOf<T> state;
  state.occupancy = exp(log_occupied_ratio + log_empty);
  state.ion1_flux = flux_from_terms(ion1, log_empty);
  state.ion2_flux = flux_from_terms(ion2, log_empty);
  // I = z e J, in pA.
  state.ion1_current_pA = ion1_energies.valence * kElementaryCharge * state.ion1_flux * 1e12;
  state.ion2_current_pA = ion2_energies.valence * kElementaryCharge * state.ion2_flux * 1e12;
  state.net_current_pA = state.ion1_current_pA + state.ion2_current_pA;
  return state;
}

}  // namespace kv::barrier
