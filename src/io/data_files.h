// Measured and exported current-voltage and flux-voltage files: a one-word header naming the
// kind of curve, then one point a line as comma-separated numbers, voltages in volts.
#pragma once

#include <string>
#include <string_view>

#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

// What an import left out: a file with more points than the measured store holds is read up to
// its capacity, and the console says so.
struct ImportOutcome {
  bool is_truncated = false;
};

// Reads a measured curve into the measured store and shows its name in the data-file field.
ImportOutcome import_iv_curve(ModelState& state, Ui& ui, const std::string& path);

// The reading of import_iv_curve applied to file content already in memory.
ImportOutcome import_iv_text(ModelState& state, Ui& ui, std::string_view content,
                             const std::string& path);

// Writes the simulated curve in the format of its type (DATATYPE), one line per simulated
// point. `list` is the parameter list the curve belongs to (callers pass current_parameter).
// The old file is replaced only by a complete new one; on failure the console shows the failure
// line, `error` gets a message naming the file and the system's reason, and false is returned.
bool export_iv_curve(const ModelState& state, Ui& ui, const std::string& path, int list,
                     std::string* error = nullptr);

// Writes the measured curve in the format of its type (RAWDATATYPE), so that reading the file
// back gives the same points.
// Failures as for export_iv_curve.
bool write_measured_curve(const ModelState& state, Console& console, const std::string& path,
                          std::string* error = nullptr);

}  // namespace kv
