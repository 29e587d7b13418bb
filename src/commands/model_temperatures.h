// The temperature each model computes at, as its panel states it: the GHK model and the
// Woodhull block follow the main panel, the solver programs have their own.
#pragma once

#include <string>

namespace kv {

// The barrier solver computes at a fixed temperature; the Woodhull model's unblocked curve
// comes from it.
inline constexpr double kBarrierSolverTemperature_K = 296.15;
// The PNP solver's temperature when a list's own setting (PNP real 4) is 0.
inline constexpr double kPnpDefaultTemperature_K = 296.15;

// One line for the panel of a model (1 Woodhull, 2 barrier, 3 PNP, 4 GHK).
std::string model_temperature_note(ModelKind model);

}  // namespace kv
