// Checking and writing the files a run leaves for the user.
#include "runs/output_files.h"

#include <algorithm>
#include <system_error>

#include "io/text_file.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

std::string of_list(std::string_view field, int k) {
  return std::string(field) + " of list " + std::to_string(k);
}

fs::path resolved(const std::string& name) {
  std::error_code error;
  fs::path path = fs::weakly_canonical(fs::absolute(name, error), error);
  if (error) return fs::absolute(name).lexically_normal();
  return path;
}

}  // namespace

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || c == '\'' || c == '"' || u < 0x20 || u == 0x7f;
  });
}

std::optional<std::string_view> refused_file_name_field(const ParamList& list,
                                                        bool with_charge_file) {
  if (with_charge_file && !is_plain_file_name(list.charge_file.view())) return "charge_file";
  if (!is_plain_file_name(list.iv_result_name.view())) return "iv_result_name";
  if (!is_plain_file_name(list.px_result_name.view())) return "px_result_name";
  if (!is_plain_file_name(list.cx_result_name.view())) return "cx_result_name";
  return std::nullopt;
}

std::string pnp_result_file_name(std::string_view base_name, int k) {
  return std::string(base_name) + "." + std::to_string(k);
}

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
    outputs.push_back({pnp_result_file_name(l.iv_result_name.view(), k), of_list("iv_result_name", k)});
    outputs.push_back({pnp_result_file_name(l.px_result_name.view(), k), of_list("px_result_name", k)});
    outputs.push_back({pnp_result_file_name(l.cx_result_name.view(), k), of_list("cx_result_name", k)});
  }
  return outputs;
}

std::optional<std::string> overwrite_conflict(const std::vector<RoleFile>& outputs,
                                              const std::vector<RoleFile>& read) {
  const auto conflict = [](const RoleFile& out, const RoleFile& other, std::string_view verb) {
    return out.path + " (" + out.role + ") would " + std::string(verb) + " " + other.path + " (" +
           other.role + "). Give it another name; nothing was written.";
  };
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (const RoleFile& r : read) {
      if (is_same_file(outputs[i].path, r.path)) return conflict(outputs[i], r, "overwrite");
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (is_same_file(outputs[i].path, outputs[j].path)) {
        return conflict(outputs[i], outputs[j], "be written to the same file as");
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> refused_result_name(const PnpRequest& request) {
  for (const ListInUse& list : request.lists) {
    if (const auto field = refused_file_name_field(list.values, false)) {
      return "Parameter list " + std::to_string(list.number) + ": " + std::string(*field) +
             " must be a plain file name in the working directory (not empty; no directory "
             "separator, \"..\", quote or control character).";
    }
  }
  return std::nullopt;
}

OutputsWritten write_pnp_outputs(const PnpRequest& request, const PnpRunResult& run,
                                 const RunControl& control, fs::file_time_type run_began) {
  OutputsWritten written;
  for (const PnpListResult& list : run.lists) {
    const ParamList* values = nullptr;
    for (const ListInUse& l : request.lists) {
      if (l.number == list.list) values = &l.values;
    }
    if (values == nullptr) continue;
    const int k = list.list;
    const pnp::PnpResult& r = list.result;
    const std::pair<std::string, std::string> files[] = {
        {pnp_result_file_name(values->iv_result_name.view(), k),
         r.iv.empty() ? std::string() : iv_file_text(r)},
        {pnp_result_file_name(values->px_result_name.view(), k),
         r.profile.empty() ? std::string() : potential_file_text(r)},
        {pnp_result_file_name(values->cx_result_name.view(), k),
         r.profile.empty() ? std::string() : concentration_file_text(r)},
    };
    for (const auto& [name, text] : files) {
      if (control.stop_requested()) {
        written.is_written = false;
        return written;
      }
      std::error_code error;
      const auto changed = fs::last_write_time(name, error);
      if (!error && changed > run_began) {
        written.messages.console(name + " was written by another run while this one computed; " +
                                 "it now holds this run's result.\n");
      }
      if (text.empty()) {
        fs::remove(name, error);
        continue;
      }
      std::string reason;
      if (!textio::write_file(name, text, &reason)) {
        written.messages.console(textio::write_failure("result file", name, reason) + "\n");
        written.is_written = false;
        return written;
      }
    }
  }
  return written;
}

}  // namespace kv
