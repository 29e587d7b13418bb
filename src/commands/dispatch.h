// The entry points through which a user interface drives the core: start-up, the callback of
// every control (right click shows its help, commit performs its action) and the menu.
#pragma once

#include <string_view>

#include "commands/command_table.h"
#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Start-up after every panel exists: initial fit limits, "param.def" from the working
// directory, list 1 on the panels, the charge profile, the panel of the active model and the
// main panel shown and built for it. The caller then runs the event loop.
void start_up(ModelState& state, Ui& ui);

// The callback of a control. EVENT_RIGHT_CLICK shows the control's "? Help" popup (when it
// has a help text) and nothing else; EVENT_COMMIT performs its action; other events are
// ignored except where a control acts on every event. Returns 0.
int control_event(ModelState& state, Ui& ui, Ctl control, int event);

MenuOutcome menu_command(ModelState& state, Ui& ui, MenuItem item);

// The help text a right click on the control shows; empty when it has none.
std::string_view help_text(Ctl control);

}  // namespace kv
