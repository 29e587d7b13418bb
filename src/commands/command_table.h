// Which action each control performs when committed, and each menu item when chosen: one table
// from control (or item) to handler, so that a new command is one line in one place.
#pragma once

#include <vector>

#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// What a handler works on: the state, the user interface and the control that was committed
// (several controls share one handler).
struct CommandContext {
  ModelState& state;
  Ui& ui;
  Ctl control;
};

using CommandHandler = void (*)(CommandContext&);

// The handler of a committed control; nullptr for display fields, names and values that the
// next binding operation picks up.
CommandHandler commit_handler(Ctl control);

enum class MenuOutcome { Continue, Quit };
using MenuHandler = MenuOutcome (*)(ModelState&, Ui&);

// The action of a menu item; nullptr for an item the desktop program handles itself.
MenuHandler menu_handler(MenuItem item);

// Every control of the table, in its order (a control listed twice is a mistake).
std::vector<Ctl> commanded_controls();

}  // namespace kv
