// The parameter file: the whole working state (fit limits, step charges, the GHK, Woodhull and
// barrier parameters and the nine parameter lists) as one tagged plain-text file.
#pragma once

#include <string>
#include <string_view>

#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// Writes the 286 lines of a parameter file from the model state (not from the panels); false
// when the file could not be written.
bool save_param_file(const ModelState& state, Console& console, const std::string& path);

// Reads a parameter file into the model state. A file that cannot be opened changes nothing.
// The barrier and PNP panels show the shared fields of each list as it is read, and the
// fit-limits panel the limits read; the other panels are refreshed by the caller. False when
// the file could not be opened or is not a parameter file.
bool load_param_file(ModelState& state, Ui& ui, const std::string& path);

// The reading of load_param_file applied to file content already in memory; `path` is the
// name recorded as paramfilename. False when the content is not a parameter file.
bool load_param_text(ModelState& state, Ui& ui, std::string_view content, const std::string& path);

}  // namespace kv
