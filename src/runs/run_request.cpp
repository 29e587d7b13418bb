// Requests of the barrier, Woodhull and GHK runs and the mapping of a list to the barrier input.
#include "runs/run_request.h"

#include <algorithm>
#include <cmath>


namespace kv {

namespace {

// Barrier energies of the second ion that keep it out of the channel, and its concentration.
constexpr double kExcludedBarrier_kT = 500.0;
constexpr double kExcludedWell_kT = -0.01;
constexpr double kExcludedConc_M = 0.0001;

// A barrier ramp holds at most this many voltages (1 µV steps over ±50 mV); the simulated
// store keeps the first 500 of them, the run's lists all.
constexpr std::size_t kMaxBarrierVoltages = 100000;
// The final voltage counts as reached within this distance of the running sum.
constexpr double kRampEndTolerance_V = 1e-9;

constexpr double kMillimolarPerMolar = 1000.0;

}  // namespace

std::vector<double> ascending_ramp_V(const ParamList& list) {
  const double low = std::fmin(list.initial_voltage, list.final_voltage);
  const double high = std::fmax(list.initial_voltage, list.final_voltage);
  const double step = std::fabs(list.voltage_step);
  std::vector<double> voltages{low};
  if (!(step > 0.0) || !std::isfinite(step)) return voltages;
  // Each voltage from its index, not from a running sum, so rounding cannot pass the end.
  for (std::size_t i = 1; voltages.size() < kMaxBarrierVoltages; ++i) {
    const double v = low + static_cast<double>(i) * step;
    if (v > high + kRampEndTolerance_V) break;
    voltages.push_back(std::fmin(v, high));
  }
  return voltages;
}

double whole_valence(double valence) {
  if (!std::isfinite(valence)) return 0.0;
  return std::trunc(std::clamp(valence, -1e9, 1e9));
}

barrier::BarrierModel barrier_model_of(const BarrierParams& p, double temperature_K) {
  barrier::BarrierModel model;
  model.ion1 = {p.barrier_ga1, p.barrier_ga2, p.barrier_ga3, whole_valence(p.barrier_valence1)};
  model.ion2 = {p.barrier_gb1, p.barrier_gb2, p.barrier_gb3, whole_valence(p.barrier_valence2)};
  model.positions = {p.barrier_dd2, p.barrier_dd3, p.barrier_dd4};
  model.temperature_K = temperature_K;
  return model;
}

barrier::Solutions barrier_solutions(const ParamList& l) {
  return {l.ion1_external_conc * kMillimolarPerMolar, l.ion2_external_conc * kMillimolarPerMolar,
          l.ion1_internal_conc * kMillimolarPerMolar, l.ion2_internal_conc * kMillimolarPerMolar};
}

barrier::BarrierInput barrier_input(const barrier::BarrierModel& model, const ParamList& list) {
  barrier::BarrierInput input;
  input.model = model;
  const barrier::Solutions baths = barrier_solutions(list);
  for (double v : ascending_ramp_V(list)) input.points.push_back({v * 1000.0, baths});  // mV
  return input;
}

BarrierRequest barrier_request(const ModelState& s) {
  return {barrier_model_of(s, s.temperature), s.barrier_num_channels, lists_in_use(s)};
}

WoodhullRequest woodhull_request(const ModelState& s) {
  WoodhullRequest request;
  BarrierParams single = s;
  single.barrier_ga1 = s.woodhull_barrier_ga1;
  single.barrier_ga2 = s.woodhull_barrier_ga2;
  single.barrier_ga3 = s.woodhull_barrier_ga3;
  single.barrier_gb1 = kExcludedBarrier_kT;
  single.barrier_gb2 = kExcludedWell_kT;
  single.barrier_gb3 = kExcludedBarrier_kT;
  single.barrier_dd2 = s.woodhull_barrier_dd2;
  single.barrier_dd3 = s.woodhull_barrier_dd3;
  single.barrier_dd4 = s.woodhull_barrier_dd4;
  request.single_ion = barrier_model_of(single, s.temperature);
  request.ramp = s.list(1);
  request.ramp.ion1_internal_conc = s.woodhull_internal_permeant_conc;
  request.ramp.ion1_external_conc = s.woodhull_external_permeant_conc;
  request.ramp.ion2_internal_conc = kExcludedConc_M;
  request.ramp.ion2_external_conc = kExcludedConc_M;
  request.block = s;
  request.temperature_K = s.temperature;
  return request;
}

GhkRequest ghk_request(const ModelState& s) { return {s, s.list(1), s.temperature}; }

}  // namespace kv
