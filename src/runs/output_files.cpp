// Checking and writing the files a run leaves for the user.
#include "runs/output_files.h"

#include <algorithm>
#include <system_error>

#include "io/text_file.h"

namespace kv {

namespace fs = std::filesystem;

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

namespace {

// Every result file of the run by name, with its text; an empty text stands for a file this
// run has no result for.
std::vector<std::pair<std::string, std::string>> result_texts(const PnpRequest& request,
                                                               const PnpRunResult& run) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const PnpListResult& list : run.lists) {
    const ParamList* values = nullptr;
    for (const ListInUse& l : request.lists) {
      if (l.number == list.list) values = &l.values;
    }
    if (values == nullptr) continue;
    const int k = list.list;
    const pnp::PnpResult& r = list.result;
    files.emplace_back(pnp_result_file_name(values->iv_result_name.view(), k),
                       r.iv.empty() ? std::string() : iv_file_text(r));
    files.emplace_back(pnp_result_file_name(values->px_result_name.view(), k),
                       r.profile.empty() ? std::string() : potential_file_text(r));
    files.emplace_back(pnp_result_file_name(values->cx_result_name.view(), k),
                       r.profile.empty() ? std::string() : concentration_file_text(r));
  }
  return files;
}

}  // namespace

OutputsWritten write_pnp_outputs(const PnpRequest& request, const PnpRunResult& run,
                                 const RunControl& control, fs::file_time_type run_began) {
  OutputsWritten written;
  const auto files = result_texts(request, run);
  // Every new file is written beside its old one first; only when all are on the disk do they
  // replace the old ones together, so a full disk never leaves a set of old and new results.
  std::vector<textio::StagedFile> staged;
  const auto discard_all = [&staged]() {
    for (const textio::StagedFile& f : staged) textio::discard_staged(f);
  };
  for (const auto& [name, text] : files) {
    if (control.stop_requested()) {
      discard_all();
      written.is_written = false;
      return written;
    }
    if (text.empty()) continue;
    std::string reason;
    auto file = textio::stage_file(name, text, &reason);
    if (!file) {
      discard_all();
      written.messages.console(textio::write_failure("result file", name, reason) +
                               "; no result file of this run was written, the old ones stay\n");
      written.is_written = false;
      return written;
    }
    staged.push_back(std::move(*file));
  }
  std::size_t next = 0;
  for (const auto& [name, text] : files) {
    std::error_code error;
    const auto changed = fs::last_write_time(name, error);
    if (!error && changed > run_began) {
      written.messages.console(name + " was written by another run while this one computed; " +
                               "it now holds this run's result.\n");
    }
    // An old file of this run's name without a result would pass for this run's result.
    if (text.empty()) {
      fs::remove(name, error);
      continue;
    }
    std::string reason;
    if (!textio::commit_staged(staged[next++], &reason)) {
      for (std::size_t i = next; i < staged.size(); ++i) textio::discard_staged(staged[i]);
      written.messages.console(textio::write_failure("result file", name, reason) +
                               "; the files of this run before it in the list are new, this "
                               "one and those after it are old\n");
      written.is_written = false;
      return written;
    }
  }
  return written;
}

}  // namespace kv
