// The commands of the Woodhull fit: prepare a fit from the measured curve, run it, stop it,
// and close the fit seed and result panel.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "fit/simplex.h"
#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Rebuilds the main panel for the active model. The fit sits below the commands layer, so the
// fit command receives the rebuild from its caller (the commands layer passes BuildMainPanel).
using BuildMainPanelFn = std::function<void(ModelState&, Ui&)>;

// The fit command: switches to the Woodhull model, copies the measured points into the fit
// arrays and shows the fit seed and result panel with seeds from the model state. Does nothing
// unless the measured curve carries blocked currents ("WOOD" or "MULTWOOD") or while a fit
// runs; a curve of more than 500 points is refused with an "! Error" popup. Returns whether a
// fit was prepared.
bool main_woodhull_simplex(ModelState& state, Ui& ui, const BuildMainPanelFn& build_main_panel);

// Run: one complete fit from the seed fields; ignored while a fit runs.
void FxnRunSimplex(ModelState& state, Ui& ui);
// The same with the minimiser's generator started from rng_seed instead of the clock, so that
// the fit is repeatable. Returns the outcome, or nothing when a fit was already running.
std::optional<FitResult> run_woodhull_fit(ModelState& state, Ui& ui,
                                          std::optional<std::uint32_t> rng_seed);

// Stop: asks a running fit to end at the start of its next iteration.
void FxnStopSimplex(ModelState& state, Ui& ui);

// Close: hides the fit seed and result panel; a running fit goes on.
void FxnCloseSimplexResults(ModelState& state, Ui& ui);

}  // namespace kv
