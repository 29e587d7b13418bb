// Active model, list selection and the parameters of the four models.
#pragma once

#include <array>
#include <cstdint>

#include "state/capacities.h"
#include "state/codes.h"
#include "state/fixed_text.h"
#include "state/param_list.h"

namespace kv {

struct SelectionState {
  ModelKind active_model = ModelKind::Ghk;
  std::int32_t current_parameter = 1;
  std::array<std::int32_t, kNumParamLists + 1> use_paramlist{};  // elements 1..9 used
  double temperature = 296.0;                                    // K
  std::uint8_t FITLIMITS = 1;
  std::array<ParamList, kNumParamLists + 1> parameters{};  // records 1..9 used

  ParamList& list(int k) { return parameters[static_cast<std::size_t>(k)]; }
  const ParamList& list(int k) const { return parameters[static_cast<std::size_t>(k)]; }
};

struct GhkParams {
  NameText GHK_ion1_name, GHK_ion2_name, GHK_ion3_name;
  double GHK_ion1_valence = 0.0, GHK_ion2_valence = 0.0, GHK_ion3_valence = 0.0;
  double GHK_ion1_permeability = 0.0;  // cm/s
  double GHK_ion2_permeability = 0.0;  // ratio P2/P1
  double GHK_ion3_permeability = 0.0;  // ratio P3/P1
  double GHK_ion1_internal_conc = 0.0, GHK_ion2_internal_conc = 0.0,
         GHK_ion3_internal_conc = 0.0;  // M
  double GHK_ion1_external_conc = 0.0, GHK_ion2_external_conc = 0.0,
         GHK_ion3_external_conc = 0.0;  // M
  double GHK_num_channels = 0.0;        // channels per square micron
};

struct WoodhullParams {
  NameText woodhull_permeant_ion_name{"Na+"};
  NameText woodhull_block_ion_name{"spermine4+"};
  double woodhull_z = 1.0;
  double woodhull_delta = 0.5;  // electrical distance of the block site
  double kdzero = 1e-05;        // M, Kd at 0 mV (permeant blocker: k-1/k+1)
  double kdzero2 = 1e-05;       // permeant blocker: b-2/b+1
  double woodhull_num_channels = 1.0;
  double woodhull_internal_conc = 0.0001;  // M, blocker inside
  double woodhull_external_conc = 0.0001;  // M, blocker outside
  std::int32_t woodhull_internal_external = 1;
  double woodhull_barrier_ga1 = 0.0, woodhull_barrier_ga2 = 0.0, woodhull_barrier_ga3 = 0.0;  // kT
  double woodhull_barrier_dd2 = 0.0, woodhull_barrier_dd3 = 0.0, woodhull_barrier_dd4 = 0.0;
  double woodhull_external_permeant_conc = 0.1;  // M
  double woodhull_internal_permeant_conc = 0.0;  // M
  double woodhull_vrev = 0.0;                    // mV, reversal potential of the unblocked curve
};

struct BarrierParams {
  NameText ion1_name, ion2_name, ion3_name;
  double barrier_valence1 = 1.0, barrier_valence2 = 2.0, barrier_valence3 = -1.0;
  double barrier_ga1 = 0.0, barrier_ga2 = 0.0, barrier_ga3 = 0.0;  // kT, ion 1
  double barrier_gb1 = 0.0, barrier_gb2 = 0.0, barrier_gb3 = 0.0;  // kT, ion 2
  double barrier_dd2 = 0.0, barrier_dd3 = 0.0, barrier_dd4 = 0.0;  // fraction from outside
  double barrier_num_channels = 1.0;
  double barrier_pore_voltage = 0.0;  // V
};

struct PnpSettings {
  std::int32_t smooth_type = 1;   // 0 running mean, otherwise weighted smoothing
  std::int32_t numsmoothpts = 7;  // smoothing window width
};

struct FileNames {
  PathText paramfilename;    // parameter file last read
  PathText param_filename;   // path chosen in the open and save parameter-file popups
  PathText proj_dir;         // start directory of every file popup
  PathText charge_filename;  // path chosen in the charge-profile save popup
};

}  // namespace kv
