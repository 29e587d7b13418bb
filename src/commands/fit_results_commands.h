// Copy results and Save results of the fit panels: the fit a panel shows, with a title that
// names the model and the measured curve, put on the clipboard as a tab-separated table, or
// written into a file the user names: JSON (the report of `fit --json`) when the name ends in
// ".json", CSV otherwise; the file is replaced atomically.
#pragma once

#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

enum class FitPanel { Woodhull, Model };

// Whether the panel shows a fit's result that can leave the program.
bool has_fit_results(Ui& ui, FitPanel panel);

void copy_fit_results(const ModelState& state, Ui& ui, FitPanel panel);
void save_fit_results(const ModelState& state, Ui& ui, FitPanel panel);

}  // namespace kv
