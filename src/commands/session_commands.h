// File > Save session and File > Open session.
#pragma once

#include <string>

#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Asks for a file name and writes the session there (replacing an old file only by a complete
// new one). True when written.
bool menu_save_session(ModelState& state, Ui& ui);
bool save_session(ModelState& state, Ui& ui, const std::string& path);

// Asks for a session file and takes it up: parameters, curves, fits, model, list and view.
// True when a session was opened; a file that cannot be taken changes nothing and says why.
bool menu_open_session(ModelState& state, Ui& ui);
bool open_session(ModelState& state, Ui& ui, const std::string& path);

// Shows the state as a session left it: every panel, the model's panel, and the main graph with
// the kept fit of the active model (or the measured curves).
void show_session(ModelState& state, Ui& ui);

}  // namespace kv
