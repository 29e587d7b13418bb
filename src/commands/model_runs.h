// The run buttons of the GHK, barrier, Woodhull and PNP models: the panels are read into the state,
// and the run goes through the command line's run request (on a copy of the state, through the
// background tasks), so that a list gives the same curve from either. What it gave is stored
// in the state, shown on the panels and drawn. A stopped run keeps nothing: the curves, graph
// and fields stay as they were and the console says the run was stopped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// The lists a run or fit of the desktop takes: the lists in use and the list shown, in
// increasing order.
std::vector<int> lists_taking_part(const ModelState& state);

// Commit on the GHK run button: the GHK curves over the ramp of list 1 become the simulated
// curve (the previous one kept), drawn with their reversal potential. Inputs that cannot give a
// curve (a channel density of 0) leave every curve as it was and say why.
void button_run_ghk(ModelState& state, Ui& ui);

// Commit on the barrier model's run button. The panel's ramp and concentrations go into the
// list it shows; every list taking part runs with its own values; each list's current is drawn
// and the shown list's reversal potential marked. The list shown stays shown.
void button_run_barrier(ModelState& state, Ui& ui);

// Commit on the Woodhull run button: the unblocked current of the Woodhull panel's single-ion
// profile on list 1 (times the number of channels), the blocked current and, for block from one
// side, the binding free energy at each voltage fill the simulated store (type 1).
void button_barrier_woodhull_iv(ModelState& state, Ui& ui);

// Commit on the PNP run button. Takes every panel into the state and runs every list in use,
// then writes each list's result files; with the I-V/profile switch on I-V the current-voltage
// view follows, otherwise the potential view. The list shown stays shown.
void button_run_pnp(ModelState& state, Ui& ui);

// The console line of a run stopped by the user, e.g. "PNP run stopped by the user; no
// results were kept.\n".
std::string stopped_run_line(std::string_view run_title);

}  // namespace kv
