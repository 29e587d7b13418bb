// What the desktop shell shows of the results: the kind of view on the main graph and the
// model whose reversal potentials the main panel displays.
#pragma once

#include <cstdint>
#include <optional>

#include "state/codes.h"

namespace kv {

// The kind of view the main graph holds, so that a measured curve is never drawn under the
// title and axes of a view it does not belong to.
enum class MainView : std::uint8_t {
  Empty,
  Current,               // simulated current against voltage
  Flux,                  // simulated fluxes against voltage
  BlockEnergy,           // Woodhull free energy of block against voltage
  Conductance,           // PNP chord conductance against voltage
  PotentialProfile,      // PNP potential against position
  ConcentrationProfile,  // PNP concentrations against position
  Measured,              // the measured curve on its own
  Fit,                   // Woodhull fit of the blocked current
};

struct ShellState {
  MainView main_view = MainView::Empty;
  std::optional<ModelKind> shown_model;  // model whose reversal potentials are displayed
};

}  // namespace kv
