// Outputs checked against the files a command reads and against each other.
#include "requests/output_rule.h"

#include <filesystem>
#include <system_error>

#include "runs/output_files.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

std::string of_list(std::string_view field, int k) {
  return std::string(field) + " of list " + std::to_string(k);
}

// Gives one spelling for a path whether or not the file exists yet: links are followed in the part
// that exists and the rest is tidied as text. If that fails, the absolute path is compared by its
// text alone.
fs::path resolved(const std::string& name) {
  std::error_code error;
  fs::path path = fs::weakly_canonical(fs::absolute(name, error), error);
  if (error) return fs::absolute(name).lexically_normal();
  return path;
}

}  // namespace

// An empty name stands for no file and matches nothing, not even another empty one. Existing files
// are compared by identity, which also catches hard links; an output not yet written makes that
// test fail, and the resolved paths decide.
bool is_same_file(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  return resolved(a) == resolved(b);
}

std::vector<RoleFile> files_read(const ModelState& s) {
  std::vector<RoleFile> read;
  if (!s.paramfilename.empty()) read.push_back({s.paramfilename.str(), "the parameter file"});
  if (!s.data_filename.empty()) read.push_back({s.data_filename.str(), "the measured curve"});
  for (const ListInUse& list : lists_in_use(s)) {
    // List names go in even when empty, as is_same_file ignores them.
    read.push_back({list.values.charge_file.str(), of_list("charge_file", list.number)});
    read.push_back({list.values.fit_iv_file.str(), of_list("fit_iv_file", list.number)});
  }
  return read;
}

std::vector<RoleFile> pnp_output_files(const PnpRequest& request) {
  std::vector<RoleFile> outputs;
  for (const ListInUse& list : request.lists) {
    const ParamList& l = list.values;
    const int k = list.number;
    outputs.push_back(
        {pnp_result_file_name(l.iv_result_name.view(), k), of_list("iv_result_name", k)});
    outputs.push_back(
        {pnp_result_file_name(l.px_result_name.view(), k), of_list("px_result_name", k)});
    outputs.push_back(
        {pnp_result_file_name(l.cx_result_name.view(), k), of_list("cx_result_name", k)});
  }
  return outputs;
}

// Returns the first conflict found, so the caller must ask before writing anything for the
// sentence's last words to hold.
std::optional<std::string> overwrite_conflict(const std::vector<RoleFile>& outputs,
                                              const std::vector<RoleFile>& read) {
  const auto conflict = [](const RoleFile& out, const RoleFile& other, std::string_view verb) {
    return out.path + " (" + out.role + ") would " + std::string(verb) + " " + other.path + " (" +
           other.role + "). Give it another name; nothing was written.";
  };
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    // An output meant to replace its own input skips this check, but is still compared with the
    // other outputs below.
    if (!outputs[i].is_in_place) {
      for (const RoleFile& r : read) {
        if (is_same_file(outputs[i].path, r.path)) return conflict(outputs[i], r, "overwrite");
      }
    }
    // Comparing only with earlier outputs meets each pair once and never an output with itself.
    for (std::size_t j = 0; j < i; ++j) {
      if (is_same_file(outputs[i].path, outputs[j].path)) {
        return conflict(outputs[i], outputs[j], "be written to the same file as");
      }
    }
  }
  return std::nullopt;
}

}  // namespace kv
