// The one rule every command's outputs pass before anything is written: no output may be,
// directly or through a link, a file the command reads or another output of the same command.
// The command line, the desktop's runs and the Python module all ask it here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runs/pnp_run.h"
#include "state/model_state.h"

namespace kv {

// A file by its name and the part it plays, e.g. "iv_result_name of list 2" or "the measured
// curve of -d".
struct RoleFile {
  std::string path;
  std::string role;
  // An output that processes a file read in place, asked for in so many words (a curve
  // written back over itself): it may be that file, and is then replaced atomically.
  bool is_in_place = false;
};

// Whether two names reach the same file: the same device and inode when both exist (links
// followed), otherwise the same canonical path (links of the existing part followed, "." and
// ".." resolved).
bool is_same_file(const std::string& a, const std::string& b);

// The files of the session that a run reads and must not write over: the parameter file, the
// measured curve, and the charge-profile and measured-curve files of every list in use.
std::vector<RoleFile> files_read(const ModelState& state);

// The result files of the PNP lists in use ("<iv_result_name>.<k>" and the two profiles).
std::vector<RoleFile> pnp_output_files(const PnpRequest& request);

// The first output that is a file read or an earlier output, as a sentence naming both;
// nothing when every output is free. An in-place output may be a file read, never another
// output.
std::optional<std::string> overwrite_conflict(const std::vector<RoleFile>& outputs,
                                              const std::vector<RoleFile>& read);

}  // namespace kv
