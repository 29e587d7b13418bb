// Measured and exported current-voltage and flux-voltage files: a one-word header naming the
// kind of curve, then one point a line as comma-separated numbers, voltages in volts.
#pragma once

#include <string>
#include <string_view>

#include "io/file_outcome.h"
#include "state/messages.h"
#include "state/model_state.h"

namespace kv {

// A measured curve has at least this many points; a file with fewer is no curve.
inline constexpr int kMinimumMeasuredPoints = 5;

// What an import did. A file with more points than the measured store holds is read up to
// its capacity, and the console is told so.
struct ImportOutcome {
  bool is_truncated = false;
  // The header named a curve type, so the store was read anew and the data-file field is to
  // show data_filename.
  bool is_store_read = false;
  Messages messages;  // console lines
};

// Reads a measured curve into the measured store.
ImportOutcome import_iv_curve(ModelState& state, const std::string& path);

// The reading of import_iv_curve applied to file content already in memory.
ImportOutcome import_iv_text(ModelState& state, std::string_view content, const std::string& path);

// Writes the simulated curve in the format of its type (DATATYPE), one line per simulated
// point. `list` is the parameter list the curve belongs to (callers pass current_parameter).
// The old file is replaced only by a complete new one; on failure the messages hold the
// console's failure line and `error` names the file and the system's reason.
FileWriteOutcome export_iv_curve(const ModelState& state, const std::string& path, int list);

// Writes the measured curve in the format of its type (RAWDATATYPE), so that reading the file
// back gives the same points.
// A header note (how the curve was made, e.g. the junction potential taken off) follows the
// header word after "#" on the first line, where readers pass over it.
// Failures as for export_iv_curve.
FileWriteOutcome write_measured_curve(const ModelState& state, const std::string& path,
                                      std::string_view header_note = {});

}  // namespace kv
