// The parameter file: the whole working state (fit limits, step charges, the GHK, Woodhull and
// barrier parameters and the nine parameter lists) as one tagged plain-text file.
#pragma once

#include <string>
#include <string_view>

#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Writes the 286 lines of a parameter file from the model state (not from the panels). The old
// file is replaced only by a complete new one. On failure the console shows the failure line,
// `error` gets a message naming the file and the system's reason, and false is returned.
bool save_param_file(const ModelState& state, Console& console, const std::string& path,
                     std::string* error = nullptr);

// Reads a parameter file into the model state. A file that cannot be opened changes nothing.
// The barrier and PNP panels show the shared fields of each list as it is read, and the
// fit-limits panel the limits read; the other panels are refreshed by the caller.
// A file that is not a parameter file, or that holds a value beyond physical sense, changes
// nothing but paramfilename: the console names the file, the line and the field. Limits:
// concentrations 0 .. 100 M, voltages -10 .. 10 V (steps up to 20 V), valences -10 .. 10,
// pore radius 0 .. 1e4 Å, pore length 0 .. 1e5 Å, step charges -1e4 .. 1e4 e.
// Returns whether the file was read; `reason` says why not.
bool load_param_file(ModelState& state, Ui& ui, const std::string& path,
                     std::string* reason = nullptr);

// The reading of load_param_file applied to file content already in memory; `path` is the
// name recorded as paramfilename.
bool load_param_text(ModelState& state, Ui& ui, std::string_view content, const std::string& path,
                     std::string* reason = nullptr);

}  // namespace kv
