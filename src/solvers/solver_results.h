// Reading the solver programs' result files back as curves: the net current and the ion fluxes
// from the barrier solver's othe1.dat, and each used list's PNP results. Every reader returns
// the points and what the user must be told when a file is missing.
#pragma once

#include <optional>
#include <vector>

#include "io/barrier_files.h"
#include "state/messages.h"
#include "state/model_state.h"

namespace kv {

struct CurveRead {
  std::optional<ResultPoints> points;  // nothing when the file could not be read
  Messages messages;
};

// The points of one parameter list.
struct ListPoints {
  int list = 0;
  ResultPoints points;
};

struct ListCurvesRead {
  std::vector<ListPoints> lists;  // the lists read, in order, up to the first that failed
  bool is_complete = true;        // every used list was read
  Messages messages;
};

// othe1.dat as the net current of one channel (pA) against voltage (mV).
CurveRead read_barrier_net_current();

// othe1.dat as the fluxes of the two ions of one channel (million ions/s). An ion of valence 0
// carries no current, so its flux is shown as 0 and a console line says so.
CurveRead read_barrier_fluxes(double valence1, double valence2);

// The current (or the cation and anion fluxes) of every used PNP list from its iv result file.
// A list whose file name is not plain or whose file cannot be opened ends the reading with a
// console line.
ListCurvesRead read_pnp_current_lists(const ModelState& state);
ListCurvesRead read_pnp_flux_lists(const ModelState& state);

// The PNP pore views' points of every used list; the first missing file ends the reading
// without a message.
ListCurvesRead read_pnp_conductance_lists(const ModelState& state);
ListCurvesRead read_pnp_potential_lists(const ModelState& state);
ListCurvesRead read_pnp_concentration_lists(const ModelState& state);

}  // namespace kv
