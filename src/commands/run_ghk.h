// The GHK run button: computes the GHK curves over the ramp of list 1 and shows them.
#pragma once

#include "models/ghk.h"
#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Commit action of the GHK run button. Inputs that cannot give a curve (a channel density of
// 0) are refused with an "! Error" popup and leave every curve as it was.
void button_run_ghk(ModelState& state, Ui& ui);

// What a GHK run found: its messages shown; a curve becomes the simulated curve (the previous
// one kept) and is drawn with its reversal potential.
void show_ghk_run(ModelState& state, Ui& ui, const ghk::Run& run);

}  // namespace kv
