// The files a run writes for the user: the PNP result files of every list in use, checked
// before anything is written so that no output is a file the run or the session reads (the
// parameter file, the measured curve, a list's charge and measured-curve files) or another
// output, and then each replaced atomically.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runs/pnp_run.h"
#include "state/messages.h"
#include "state/model_state.h"

namespace kv {

// A list's file names come from parameter files that people exchange; each must name a plain
// file of the working directory: not empty, no directory separator, no "..", no quote and no
// control character.
bool is_plain_file_name(std::string_view name);

// The first of list k's file names that is not a plain file name, as "<field>"; nothing when
// all four are plain. with_charge_file: also check charge_file.
std::optional<std::string_view> refused_file_name_field(const ParamList& list,
                                                        bool with_charge_file = true);

// "%s.%d": the result file of list k with this base name.
std::string pnp_result_file_name(std::string_view base_name, int k);

// A file by its name and the part it plays, e.g. "iv_result_name of list 2".
struct RoleFile {
  std::string path;
  std::string role;
};

// Whether two names reach the same file: the same file when both exist (links followed),
// otherwise the same absolute path with "." and ".." resolved.
bool is_same_file(const std::string& a, const std::string& b);

// The files of the session that a run must not write over: the parameter file, the measured
// curve, and the charge-profile and measured-curve files of every list in use.
std::vector<RoleFile> files_read(const ModelState& state);

// The result files of the PNP lists in use ("<iv_result_name>.<k>" and the two profiles).
std::vector<RoleFile> pnp_output_files(const PnpRequest& request);

// The first output that is a file read or an earlier output, as a sentence naming both;
// nothing when every output is free.
std::optional<std::string> overwrite_conflict(const std::vector<RoleFile>& outputs,
                                              const std::vector<RoleFile>& read);

// The first result name of a list in use that is not a plain file name of the working
// directory, as a sentence naming the list and the field.
std::optional<std::string> refused_result_name(const PnpRequest& request);

// Writes each list's result files (an old file of this run's name without a result is
// removed, so that no file passes for this run's result). Stops before the next file once
// `control` asks to stop. A file that cannot be written is named with the system's reason. A
// file changed after `run_began` (by another run in the same folder) is replaced with a
// console line saying so.
struct OutputsWritten {
  Messages messages;
  bool is_written = true;
};
OutputsWritten write_pnp_outputs(const PnpRequest& request, const PnpRunResult& run,
                                 const RunControl& control,
                                 std::filesystem::file_time_type run_began);

}  // namespace kv
