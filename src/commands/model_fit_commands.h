// The commands of the barrier and PNP fits: open the fit panel for a model, run the fit of the
// measured curve paired with the parameter list shown, stop it, copy the fitted values into the
// model, and close the panel. One panel serves both models.
#pragma once

#include <cstdint>
#include <optional>

#include "fit/fit_report.h"
#include "model_fit/fit_variables.h"
#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Fit > Barrier fit and Fit > PNP fit: makes the model the active one and shows the fit panel
// for it, with a check box for each list holding a measured curve, with the kept result of its last fit when the model's values, free flags, limits and
// measured curve are still those of that fit, and no result otherwise. Refused with an
// "! Error" popup when no measured curve is loaded; ignored while a fit runs.
bool open_model_fit(ModelState& state, Ui& ui, FitModel model);

// Run: reads the free check boxes, the starts and the model's panel into the state, pairs each
// included list's measured curve with its list and fits them together (one global fit) on a
// copy of the state, through the window's
// background tasks when it has them (Stop ends the fit with the best point so far). When it
// ends, shows the results table, outcome, statistics and residuals, and draws the fitted curve
// with the measured one. Returns how a fit that ended before the call returned ended; nothing
// when it was refused or goes on in the background.
std::optional<FitEnd> run_model_fit(ModelState& state, Ui& ui, std::uint32_t rng_seed = 1);

// Stop: asks a running fit (and no other task) to end before its next model evaluation.
void stop_model_fit(ModelState& state, Ui& ui);

// Copies the fitted values shown into the state and the model's panel (barrier: its energy
// profile, redrawn; PNP: the charge steps, the pore radius of the paired list, and the charge
// profile recomputed and redrawn), so that Run computes the fitted model.
void copy_model_fit(ModelState& state, Ui& ui);

// A list's include check box changed: the fit takes the curves of the lists checked.
void choose_fit_lists(ModelState& state, Ui& ui);

// A free check box or the starts field changed: kept in the state's fit choices.
void read_model_fit_choices(ModelState& state, Ui& ui);

// Shows the panel's table again for the current values and limits (after the fit limits were
// edited); the kept result stays only if it still belongs to them.
void refresh_model_fit_panel(ModelState& state, Ui& ui);

// The kept fit of the active model (barrier or PNP) drawn with its measured curves on the main
// graph; false when there is none.
bool show_kept_fit(ModelState& state, Ui& ui);

// The band switch: the shown fit drawn again, with or without its 95 % confidence band.
void show_confidence_band(ModelState& state, Ui& ui);

void close_model_fit(ModelState& state, Ui& ui);

}  // namespace kv
