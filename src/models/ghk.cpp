#include "models/ghk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "io/number_text.h"
#include "state/curve_rules.h"

namespace kv::ghk {
namespace {

struct Ion {
  double z, coefficient, c_in_M, c_out_M;
};

}  // namespace

double f_over_rt(double temperature_K) { return kFaraday / (kGasConstant * temperature_K); }

std::string input_problem(const ModelState& s) {
  if (!(s.temperature > 0.0)) {
    return "The temperature is not above 0 K: set the temperature on the main panel in kelvin.";
  }
  if (s.GHK_num_channels == 0.0) {
    return "The channel density is 0: set a density above 0 channels per square micron.";
  }
  return {};
}

void compute_curve(ModelState& s) {
  const ParamList& ramp = s.list(1);
  const double v_low = std::min(ramp.initial_voltage, ramp.final_voltage);
  const double v_high = std::max(ramp.initial_voltage, ramp.final_voltage);
  const double step = std::abs(ramp.voltage_step);
  const double density = s.GHK_num_channels;  // channels per square micron
  const double f_rt_per_V = f_over_rt(s.temperature);

  // GHK current equation coefficient A = P z^2 F (F/RT); ions 2 and 3 give P as a ratio to P1.
  const double p1 = s.GHK_ion1_permeability;
  const std::array<Ion, 3> ions{{
      {s.GHK_ion1_valence, p1 * s.GHK_ion1_valence * s.GHK_ion1_valence * kFaraday * f_rt_per_V,
       s.GHK_ion1_internal_conc, s.GHK_ion1_external_conc},
      {s.GHK_ion2_valence,
       p1 * s.GHK_ion2_permeability * s.GHK_ion2_valence * s.GHK_ion2_valence * kFaraday *
           f_rt_per_V,
       s.GHK_ion2_internal_conc, s.GHK_ion2_external_conc},
      {s.GHK_ion3_valence,
       p1 * s.GHK_ion3_permeability * s.GHK_ion3_valence * s.GHK_ion3_valence * kFaraday *
           f_rt_per_V,
       s.GHK_ion3_internal_conc, s.GHK_ion3_external_conc},
  }};

  const double v_start =
      (v_low > kStartThreshold_V || v_low < -kStartThreshold_V) ? v_low : kStartThreshold_V;
  int n = 0;
  // Each voltage from its index, v_start + n·step, so that rounding never accumulates along
  // the ramp. The zero guard moves the voltage off the pole and every later one by as much.
  double shift_V = 0.0;
  double v = v_start;
  do {
    if (v > -kZeroGuard_V && v < kZeroGuard_V) {
      shift_V += -kZeroGuard_V - v;
      v = -kZeroGuard_V;
    }
    s.x[n] = v;
    std::array<double, 3> current{};
    for (std::size_t k = 0; k < ions.size(); ++k) {
      const Ion& ion = ions[k];
      // An ion without charge carries no current (its GHK terms would be 0/0).
      if (ion.z == 0.0) continue;
      // I = A V (ci - co e^(-zVF/RT)) / (1 - e^(-zVF/RT)), scaled to pA per channel.
      const double e = std::exp(-ion.z * v * f_rt_per_V);
      current[k] = (ion.coefficient * v * (ion.c_in_M - ion.c_out_M * e) / (1.0 - e)) *
                   kCurrentScale / density;
    }
    s.current[n] = current[2] + current[1] + current[0];
    const auto flux = [](double i_pA, double z) {
      return z == 0.0 ? 0.0 : i_pA / (z * kElementaryCharge);
    };
    s.flux1[n] = flux(current[0], ions[0].z);
    s.flux2[n] = flux(current[1], ions[1].z);
    s.flux3[n] = flux(current[2], ions[2].z);
    ++n;
    v = v_start + n * step + shift_V;
  } while (!(v >= v_high || n >= kMaxSimulatedPoints));

  for (int i = 0; i < n; ++i) s.x[i] *= 1000.0;
  s.DATATYPE = CURVE_CURRENT;
  s.num_simulated_pts = n;
  s.GHK_num_iv_pts = n;
}

Run run(const ModelState& state) {
  Run result;
  if (const std::string problem = input_problem(state); !problem.empty()) {
    result.messages.popup("! Error", problem);
    return result;
  }
  // The curve is computed on a copy: one that is not finite everywhere is not stored.
  const auto trial = std::make_unique<ModelState>(state);
  compute_curve(*trial);
  if (const int bad = first_non_finite_point(*trial); bad >= 0) {
    result.messages.popup("! Error", "The GHK model gives no finite current at " +
                                         numtext::le(trial->x[static_cast<std::size_t>(bad)]) +
                                         " mV of list 1: check the valences, concentrations "
                                         "and voltages.");
    return result;
  }
  Curve& curve = result.curve.emplace();
  curve.n = trial->GHK_num_iv_pts;
  curve.x_mV = trial->x;
  curve.current_pA = trial->current;
  curve.flux1 = trial->flux1;
  curve.flux2 = trial->flux2;
  curve.flux3 = trial->flux3;
  return result;
}

void store_curve(ModelState& s, const Curve& curve) {
  const auto n = static_cast<std::size_t>(curve.n);
  for (std::size_t i = 0; i < n; ++i) {
    s.x[i] = curve.x_mV[i];
    s.current[i] = curve.current_pA[i];
    s.flux1[i] = curve.flux1[i];
    s.flux2[i] = curve.flux2[i];
    s.flux3[i] = curve.flux3[i];
  }
  s.DATATYPE = CURVE_CURRENT;
  s.num_simulated_pts = curve.n;
  s.GHK_num_iv_pts = curve.n;
}

}  // namespace kv::ghk
