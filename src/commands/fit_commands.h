// The commands of the Woodhull fit: prepare a fit from the measured curve, run it, stop it,
// and close the fit seed and result panel.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "fit/simplex.h"
#include "model_fit/woodhull_fit.h"
#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Rebuilds the main panel for the active model (the commands layer passes BuildMainPanel).
using BuildMainPanelFn = std::function<void(ModelState&, Ui&)>;

// The fit command: switches to the Woodhull model, copies the measured points into the fit
// arrays and shows the fit seed and result panel with seeds from the model state, with the
// results of the last fit only when the seeds are its seeds or fitted values. Does nothing
// unless the measured curve carries blocked currents ("WOOD" or "MULTWOOD") or while a fit
// runs; a curve of more than 500 points is refused with an "! Error" popup. Returns whether a
// fit was prepared.
bool main_woodhull_simplex(ModelState& state, Ui& ui, const BuildMainPanelFn& build_main_panel);

// Run: one complete fit from the seed fields with the generator's fixed default seed 1, so
// that the same data give the same fit; ignored while a fit runs.
void on_run_woodhull_fit(ModelState& state, Ui& ui);
// The same with the minimiser's generator started from rng_seed (nothing: from the clock). Reads
// the Woodhull panel and limits and the seed fields, then fits a copy of the state. With the
// window's background tasks the fit runs on a worker thread: the evaluations field follows its
// progress, and Stop (the fit panel's or the status bar's) ends it at the start of its next
// iteration. Without them it runs at once, processing pending events twice an iteration and once an
// evaluation for each list marked for fitting, and Stop is seen at the start of the next iteration.
// When it ends, shows the best vertex in the seed fields, draws its curve with the measured one,
// and appends the outcome, the evaluation count and the sum of squares to the panel. Returns the
// outcome of a fit that ended before the call returned; nothing when a fit or another task was
// already running, or the fit goes on in the background.
std::optional<FitEnd> run_woodhull_fit(ModelState& state, Ui& ui,
                                          std::optional<std::uint32_t> rng_seed);

// Shows fitted values in the seed fields (those the block mode fits), and draws the model
// blocked current of the fit arrays for every list marked for fitting over the measured curve.
void show_fitted_curve(ModelState& state, Ui& ui, const WoodhullFitValues& values);

// Stop: asks a running fit (and no other task) to end at the start of its next iteration.
void on_stop_woodhull_fit(ModelState& state, Ui& ui);

// Copy to model: the fitted values of the fit shown into the Woodhull panel and state (Kd;
// permeant block: Kd2, z and delta as well; otherwise the site delta from the fitted z*delta and
// the blocker's valence), so that Run draws the fitted block.
void copy_woodhull_fit(ModelState& state, Ui& ui);

// Close: hides the fit seed and result panel; a running fit goes on.
void on_close_woodhull_fit_results(ModelState& state, Ui& ui);

}  // namespace kv
