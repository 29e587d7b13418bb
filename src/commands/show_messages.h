// Shows what a computation returned for the user: console lines on the console, popups as
// popups, in their order.
#pragma once

#include "state/messages.h"
#include "ui_port/ui_port.h"

namespace kv {

void show_messages(Ui& ui, const Messages& messages);

}  // namespace kv
