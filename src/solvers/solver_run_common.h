// Pieces every solver run shares: what a stopped run leaves, the "! Error" popup of an input
// file that cannot be written, and the count of voltages a list's ramp asks for.
#pragma once

#include <string>
#include <string_view>

#include "io/solver_file_text.h"
#include "state/messages.h"
#include "state/model_state.h"

namespace kv {

// Popup naming the file that could not be written and what was abandoned.
void add_file_error(Messages& messages, const FileError& error, std::string_view abandoned);

// Voltages of list k's ramp from the initial to the final voltage, for progress reports; 0 when
// the ramp cannot be counted.
int ramp_voltage_count(const ParamList& list);

// Removes a result file a stopped solver may have left, with its temporary twin ("name.tmp").
void remove_partial_result(const std::string& name);

}  // namespace kv
