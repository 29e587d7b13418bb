// What the barrier and PNP fits share: measured curves paired with the parameter lists that give
// their conditions, the fit settings, and the outcome.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fit/fit_report.h"

namespace kv {

// A measured current-voltage curve: voltages in mV, currents in pA (of all channels).
struct MeasuredCurve {
  std::string name;  // file name, for messages and the results table
  std::vector<double> voltage_mV;
  std::vector<double> current_pA;
  // Standard deviation of each current (pA), where the curve carries them; empty otherwise.
  std::vector<double> current_sd_pA;
  // Replicates averaged into each point (the n of its SD of the mean), where the curve says.
  std::vector<double> replicates;
};

// A curve and the parameter list (1..9) whose concentrations, valences and channel count
// belong to it.
struct FitPair {
  MeasuredCurve curve;
  int list = 1;
};

struct ModelFitSettings {
  std::vector<bool> free;  // one per variable, table order
  int starts = 8;
  std::uint32_t rng_seed = 1;
  int threads = 2;
  int max_iterations = 100;  // per start
  FitWeighting weighting = FitWeighting::None;
  IntervalMethod intervals = IntervalMethod::Profile;
  // Profile intervals may cost at most this many times the fit's own evaluations; the
  // parameters whose profile does not end within it keep their linear intervals.
  int profile_cost_factor = 20;
};

struct ModelFitRun {
  FitReport report;
  std::vector<double> values;  // every variable, table order: fitted where free, held otherwise
  // The model curve at the measured voltages for each pair, at `values` (pA).
  std::vector<std::vector<double>> model_current_pA;
};

}  // namespace kv
