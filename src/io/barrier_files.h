// The files exchanged with the barrier solver s3noftv2: its three input files (the voltage
// ramp with the concentrations, the energy profile, the concentration pairs) and its result
// file othe1.dat.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "io/solver_file_text.h"
#include "state/model_state.h"

namespace kv {

inline constexpr const char* kBarrierRampFile = "thedat.dat";
inline constexpr const char* kBarrierProfileFile = "icons.dat";
inline constexpr const char* kBarrierConcentrationFile = "oithe.dat";
inline constexpr const char* kBarrierResultFile = "othe1.dat";

// Writes thedat.dat, icons.dat and oithe.dat for parameter list k (1..9) from the barrier
// state, then deletes othe1.dat so that a result found after the solver ran can only come from
// that run. Stops at the first file that cannot be written and reports it (othe1.dat is then
// left alone).
std::optional<FileError> save_barrier_param(const ModelState& state, int k);

// Points read back from a solver result file: x and up to two value columns.
struct ResultPoints {
  SimArray x{};
  SimArray value1{};
  SimArray value2{};
  int n = 0;
};

// Up to a store's capacity of points of a run's columns (value2 may be left out).
ResultPoints result_points(const std::vector<double>& x, const std::vector<double>& value1,
                           const std::vector<double>* value2 = nullptr);

// Replace the simulated curve with read results, keeping the previous curve first (current or
// flux form): x with value1 times `scale` as the current of curve type `type`, or x with value1
// and value2 as the fluxes of two ions. Each sets num_simulated_pts and DATATYPE and returns the
// number of points, for the caller's own model count.
int store_current_results(ModelState& state, const ResultPoints& results, double scale,
                          std::uint8_t type);
int store_flux_results(ModelState& state, const ResultPoints& results);

// othe1.dat as a current-voltage curve: x = voltage (mV), value1 = net current of one channel
// (pA). Nothing when the file cannot be opened.
std::optional<ResultPoints> read_barrier_iv_results();

// othe1.dat as the currents of the two ions: x = voltage (mV), value1 = ion-1 current, value2 =
// ion-2 current, both of one channel (pA). Nothing when the file cannot be opened.
std::optional<ResultPoints> read_barrier_ion_currents();

}  // namespace kv
