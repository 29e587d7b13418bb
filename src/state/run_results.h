// The curves and profiles of the last model run of each list, held as values: every view of a
// run's results draws from here, and the command line reports from here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv {

// One species of a PNP list's run: its flux at each voltage and its concentration along the pore.
struct SpeciesRunCurve {
  std::string name;
  int valence = 0;
  std::vector<double> flux_per_s;  // one channel, ions/s, positive for ions leaving the cell
  std::vector<double> conc_M;      // at each position of the profiles
};

// What one parameter list's run gave. Columns that a model does not compute stay empty.
struct ListRunCurves {
  int list = 0;  // 1..9
  std::vector<double> voltage_mV;
  std::vector<double> current_pA;      // net current of one channel
  std::vector<double> conductance_pS;  // PNP chord conductance; not finite where none exists
  std::vector<double> flux1_1e6_per_s;  // ion 1 (PNP: cation), one channel, million ions/s
  std::vector<double> flux2_1e6_per_s;  // ion 2 (PNP: anion)
  std::optional<double> vrev_mV;        // zero-current voltage of this list's curve
  // PNP profiles along the pore at the ramp's first voltage, from the extracellular end.
  std::vector<double> position_A;
  std::vector<double> potential_mV;
  std::vector<double> cation_M;
  std::vector<double> anion_M;
  std::vector<SpeciesRunCurve> species;  // PNP: every species, the cation and anion first
};

// Which model's run the curves hold.
enum class RunModel : std::uint8_t { None, Barrier, Pnp };

struct LastRunResults {
  RunModel model = RunModel::None;
  bool is_pnp_iv_mode = true;  // PNP: a voltage ramp (true) or the profiles at one voltage
  std::vector<ListRunCurves> lists;  // the lists in use, in increasing order
};

// The last Woodhull run's unblocked current of one channel, so that its curves can be drawn
// again for another number of channels, also after a count of 0 left nothing to rescale.
struct WoodhullRunCurve {
  std::vector<double> voltage_mV;
  std::vector<double> unblocked_pA;
};

struct RunResultsStore {
  LastRunResults last_run;
  WoodhullRunCurve last_woodhull;
};

}  // namespace kv
