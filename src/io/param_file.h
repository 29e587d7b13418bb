// The parameter file: the whole working state (fit limits, step charges, the GHK, Woodhull and
// barrier parameters and the nine parameter lists) as one tagged plain-text file.
#pragma once

#include <string>
#include <string_view>

#include "io/file_outcome.h"
#include "state/messages.h"
#include "state/model_state.h"

namespace kv {

// The text of a parameter file of the model state, as save_param_file writes it.
std::string parameter_file_text(const ModelState& state);

// Writes the 286 lines of a parameter file from the model state (not from the panels). The old
// file is replaced only by a complete new one. On failure the messages hold the console's
// failure line and `error` names the file and the system's reason.
FileWriteOutcome save_param_file(const ModelState& state, const std::string& path);

// What reading a parameter file gave.
struct ParamFileRead {
  bool is_read = false;
  int lists_read = 0;  // the file held the blocks of lists 1 .. lists_read
  std::string reason;  // why the file was not read
  Messages messages;   // console lines
};

// Reads a parameter file into the model state. A file that cannot be opened changes nothing.
// Lists past the last block read are unmarked for fitting. Nothing is shown: the caller shows
// the shared fields of the lists read and the limits on the panels.
// A file that is not a parameter file, that ends too early, or that holds a number that is not
// finite or lies beyond its value rule's file range (io/value_rules.h) changes nothing but
// paramfilename: the console names the file, the line and the field. Text in a number field that
// the reader passes over, as older files may hold (a field without a number keeps its value,
// text after a number is not read), gives a warning naming the file, the line and the field.
ParamFileRead load_param_file(ModelState& state, const std::string& path);

// The reading of load_param_file applied to file content already in memory; `path` is the
// name recorded as paramfilename.
ParamFileRead load_param_text(ModelState& state, std::string_view content, const std::string& path);

}  // namespace kv
