// The measured, simulated and previous curves as one table of texts, a voltage column and its
// value columns per curve, for reading the numbers and copying them into a spreadsheet.
#pragma once

#include <string>

#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Columns of the curves held: the measured curve (currents, blocked currents and blocker
// concentrations or fluxes by its kind, and the SD of the currents where it carries them),
// then the simulated curve and the previous curve by their types. Voltages in mV, currents in
// pA, fluxes in million ions per second, concentrations in M; measured numbers as the shortest
// text that reads back as the value held, simulated ones to twelve significant digits. A curve
// shorter than the longest leaves its cells
// empty below its last point. No curve held: no columns and no rows.
TableContent curve_table(const ModelState& state);

// The table as tab-separated text, headers first, one line per row, each line ended by a line
// end.
std::string tab_separated(const TableContent& table);

}  // namespace kv
