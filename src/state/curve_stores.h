// The simulated, previous and measured curve stores.
#pragma once

#include <array>
#include <cstdint>

#include "state/capacities.h"
#include "state/fixed_text.h"

namespace kv {

using SimArray = std::array<double, kMaxSimulatedPoints>;
using DataArray = std::array<float, kMaxDataPoints>;

struct SimulatedStore {
  SimArray x{};                        // mV
  SimArray current{};                  // pA
  SimArray blocked_current{};          // pA
  SimArray flux1{}, flux2{}, flux3{};  // million ions per second
  std::int32_t num_simulated_pts = 0;
  std::uint8_t DATATYPE = 0;

  std::int32_t GHK_num_iv_pts = 0;
  std::int32_t barrier_num_iv_pts = 0;
  std::int32_t woodhull_num_iv_pts = 10;
  std::int32_t pnp_num_iv_pts = 0;
  SimArray woodhull_G{};  // kcal/mol, binding free energy at each x
};

struct PreviousStore {
  SimArray last_x{};
  SimArray last_current{};
  SimArray last_blocked_current{};
  SimArray last_flux1{}, last_flux2{}, last_flux3{};
  std::int32_t last_num_simulated_pts = 0;
  std::uint8_t LASTDATATYPE = 0;
};

struct MeasuredStore {
  DataArray data_voltage{};                              // mV
  DataArray data_current{};                              // pA
  DataArray data_blocked_current{};                      // pA
  DataArray data_flux1{}, data_flux2{}, data_flux3{};    // million ions per second
  DataArray data_conc_internal{}, data_conc_external{};  // M
  // Standard deviations of the currents (pA) where RAWDATASD is 1; 0 at a point without one.
  DataArray data_current_sd{}, data_blocked_current_sd{};
  // Replicates averaged into each point (the n of its SD of the mean) where RAWDATACOUNT is 1.
  DataArray data_replicates{};
  std::int32_t num_data_points = 0;
  PathText data_filename;
  std::uint8_t RAWDATATYPE = 0;
  std::uint8_t RAWDATAIV = 0;
  std::uint8_t RAWDATASD = 0;  // 1: the curve carries the standard deviations of its currents
  std::uint8_t RAWDATACOUNT = 0;  // 1: its SDs are of means, with the replicate counts
};

}  // namespace kv
