// The files a run writes for the user: the PNP result files of every list in use, their names
// checked, then each replaced atomically. Whether an output would overwrite a file read is the
// request layer's rule (requests/output_rule.h).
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

// The first result name of a list in use that is not a plain file name of the working
// directory, as a sentence naming the list and the field.
std::optional<std::string> refused_result_name(const PnpRequest& request);

// Writes each list's result files (an old file of this run's name without a result is
// removed, so that no file passes for this run's result): all are written under temporary
// names first and put in place only when every one is written, so a file that cannot be
// written (named with the system's reason) leaves all old files as they were. A stop request
// before they are put in place writes none. A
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
