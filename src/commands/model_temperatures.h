// The temperature each model computes at, as its panel states it: the GHK model and the
// Woodhull block follow the main panel, the solver programs have their own.
#pragma once

#include <string>

namespace kv {

// Declared only: the solver programs' tests read the constants below without the panels.
struct ModelState;
struct ParamList;
class Panels;

// The barrier solver computes at a fixed temperature; the Woodhull model's unblocked curve
// comes from it.
inline constexpr double kBarrierSolverTemperature_K = 296.15;
// The PNP solver's temperature when a list's own setting (PNP real 4) is 0.
inline constexpr double kPnpDefaultTemperature_K = 296.15;

// One line for the panel of a model (1 Woodhull, 2 barrier, 3 PNP, 4 GHK).
std::string model_temperature_note(ModelKind model);

// The temperature a PNP run of the list computes at (K): its own setting, or the solver's
// default where that is not above 0.
double pnp_list_temperature_K(const ParamList& list);

// The main panel's temperature field shows what the active model computes at. In the PNP model
// that is the current list's own setting: the field shows it dimmed, with a note naming the
// list, and the main temperature the other models use stays as it was. Elsewhere the field
// holds the main temperature and can be edited.
void show_model_temperature(const ModelState& state, Panels& panels);

}  // namespace kv
