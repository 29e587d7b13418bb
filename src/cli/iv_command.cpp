// `kestrevane-cli iv RECORDING...`: the current-voltage curve of a voltage-clamp recording (ABF
// or ATF), optionally with blocked recordings, written as a measured-curve file or reported;
// several recordings give one curve each, measured alike, and a summary table.
#include <filesystem>
#include <iostream>
#include <set>

#include "cli/cli_session.h"
#include "cli/iv_options.h"
#include "cli/json_output.h"
#include "io/data_files.h"
#include "io/text_file.h"
#include "recording/iv_curve.h"
#include "recording/measured_curve.h"
#include "recording/recording_file.h"
#include "requests/iv_request.h"
#include "requests/output_rule.h"

namespace kv::cli {
namespace {

// Writes the curve as a measured-curve file; the reason when it cannot.
std::optional<std::string> write_curve(const IvMade& made, const std::string& recording,
                                       const std::string& path, bool json) {
  const rec::MeasuredColumns& columns = made.columns;
  // The measured store of a model state writes the curve file.
  const auto state = start_state();
  if (!rec::store_measured_columns(*state, columns, recording)) {
    return recording + ": only " + std::to_string(columns.size()) +
           " points; a measured curve needs at least 5";
  }
  // The messages are printed before the outcome is looked at, so they appear for a failed write
  // too.
  const FileWriteOutcome written = write_measured_curve(*state, path, iv_header_note(made));
  print_messages(written.messages, json);
  if (!written.is_written) return written.error;
  return std::nullopt;
}

void print_text_curve(const rec::MeasuredColumns& columns) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    std::cout << columns.voltage_mV[i] << '\t' << columns.current_pA[i];
    if (!columns.blocked_current_pA.empty()) std::cout << '\t' << columns.blocked_current_pA[i];
    std::cout << '\n';
  }
}

// The recordings a request reads, by their role in messages.
std::vector<RoleFile> files_read(const IvRequest& request) {
  // The blocked recordings count as inputs too, so -o may not name one of them.
  std::vector<RoleFile> read = {{request.recording, "the recording"}};
  for (const std::string& blocked : request.blocked) {
    read.push_back({blocked, "the recording of --blocked"});
  }
  return read;
}

int one_recording(const IvArguments& a, const IvRequest& request) {
  if (a.out) {
    // Checked before anything is measured, so a curve file that would replace one of the inputs is
    // refused while they are still untouched.
    if (const auto conflict = overwrite_conflict({{*a.out, "the curve of -o"}}, files_read(request))) {
      print_error(*conflict);
      return kExitFailure;
    }
  }
  try {
    const IvMade made = make_iv(request);
    for (const std::string& warning : made.control.warnings) {
      print_error("warning: " + request.recording + ": " + warning);
    }
    if (a.out) {
      // The file comes before the printing, so when it cannot be written standard output gets
      // neither points nor JSON.
      if (auto error = write_curve(made, request.recording, *a.out, a.json)) {
        print_error(*error);
        return kExitFailure;
      }
    }
    if (a.json) {
      write_iv_json(std::cout, request, made);
      std::cout << '\n';
    } else if (!a.out) {
      // With -o and without --json no points are printed; the curve is only in the file.
      print_text_curve(made.columns);
    }
  } catch (const rec::RecordingError& error) {
    print_error(error.what());
    return kExitFailure;
  }
  return kExitOk;
}

// The curve file of each recording in the output folder: its name without the extension.
std::vector<std::string> curve_paths(const std::vector<std::string>& recordings,
                                     const std::string& folder, std::string& problem) {
  std::vector<std::string> paths;
  std::set<std::string> taken;
  for (const std::string& r : recordings) {
    // The ending is appended as text, not set with replace_extension, which would cut a dotted
    // name: "cell.1.abf" has the stem "cell.1" and becomes "cell.1.iv", not "cell.iv".
    const std::string path =
        (std::filesystem::path(folder) / std::filesystem::path(r).stem()).string() + ".iv";
    // Only the name counts, not the source folder: a/c1.abf and b/c1.atf both give c1.iv. The
    // empty list returned here is how the caller recognises the clash.
    if (!taken.insert(path).second) {
      problem = "two recordings would both be written to " + path + "; give them apart";
      return {};
    }
    paths.push_back(path);
  }
  return paths;
}

// Every recording measured alike; each failure named, the others still made.
int several_recordings(const IvArguments& a) {
  if (!a.blocked.empty()) {
    print_error("--blocked pairs one control recording; give one recording with it");
    return kExitUsage;
  }
  if (!a.out && !a.json) {
    print_error("several recordings need -o FOLDER (one curve file each and summary.tsv) or "
                "--json");
    return kExitUsage;
  }
  // The requests are all made before the first recording is measured, so a malformed option ends
  // the run with no folder made and no file written.
  std::vector<IvRequest> requests;
  for (const std::string& r : a.recordings) {
    std::string problem;
    std::optional<IvRequest> request = iv_request_from(a, r, problem);
    if (!request) {
      print_error(problem);
      return kExitUsage;
    }
    requests.push_back(std::move(*request));
  }
  std::vector<std::string> paths;
  if (a.out) {
    std::string problem;
    paths = curve_paths(a.recordings, *a.out, problem);
    // No curve file or the summary may be one of the recordings read.
    std::vector<RoleFile> outputs;
    for (const std::string& path : paths) outputs.push_back({path, "a curve of -o"});
    outputs.push_back(
        {(std::filesystem::path(*a.out) / "summary.tsv").string(), "the summary table of -o"});
    std::vector<RoleFile> read;
    for (const IvRequest& r : requests) read.push_back({r.recording, "the recording"});
    if (const auto conflict = overwrite_conflict(outputs, read)) {
      print_error(*conflict);
      return kExitFailure;
    }
    // create_directories returns false for a folder that already exists, so is_directory is asked
    // first. An empty path list, which with recordings given can only mean a name clash,
    // short-circuits the test, and no folder is made. The error code keeps file system errors from
    // being thrown.
    std::error_code ignored;
    if (paths.empty() || (!std::filesystem::is_directory(*a.out, ignored) &&
                          !std::filesystem::create_directories(*a.out, ignored))) {
      print_error(paths.empty() ? problem : "cannot make the folder " + *a.out);
      return paths.empty() ? kExitUsage : kExitFailure;
    }
  }
  std::string summary = iv_summary_header();
  // The array is put together as text, with one entry per recording whether it succeeds or fails,
  // so the separator can depend on k alone.
  std::string json = "{\n  \"recordings\": [";
  int status = kExitOk;
  for (std::size_t k = 0; k < requests.size(); ++k) {
    const std::string& r = requests[k].recording;
    const std::string file = a.out ? paths[k] : std::string();
    try {
      const IvMade made = make_iv(requests[k]);
      for (const std::string& w : made.control.warnings) print_error("warning: " + r + ": " + w);
      std::optional<std::string> error;
      if (a.out) error = write_curve(made, r, file, a.json);
      // A curve that cannot be written is handled like one that cannot be measured. The throw
      // comes before the summary row and the JSON entry are added, so the recording gets just the
      // failure row and entry below.
      if (error) throw rec::RecordingError(*error);
      summary += iv_summary_row(r, file, &made.control, {});
      if (a.json) json += (k == 0 ? "\n" : ",\n") + iv_json_text(requests[k], made);
    } catch (const rec::RecordingError& error) {
      print_error(error.what());
      summary += iv_summary_row(r, file, nullptr, error.what());
      if (a.json) {
        // A file name need not be valid UTF-8, and dump would throw on one that is not, hence
        // utf8_json first.
        json += (k == 0 ? "\n" : ",\n") +
                utf8_json(nlohmann::json{{"file", r}, {"error", error.what()}}).dump(2);
      }
      status = kExitFailure;
    }
  }
  // Written even when recordings failed, as their rows carry the reasons. If the table itself
  // cannot be written, the JSON is still printed and the exit status tells of the failure.
  if (a.out) {
    const std::string path = (std::filesystem::path(*a.out) / "summary.tsv").string();
    std::string reason;
    if (!textio::write_file(path, summary, &reason)) {
      print_error(textio::write_failure("summary table", path, reason));
      status = kExitFailure;
    }
  }
  if (a.json) std::cout << json << "\n  ]\n}\n";
  return status;
}

std::function<int()> setup_iv(CLI::App& sub) {
  // CLI11 keeps references to the fields and fills them while parsing, after this function has
  // returned. The shared pointer captured by the callback keeps them alive until the command runs.
  auto a = std::make_shared<IvArguments>();
  add_iv_options(sub, *a);
  return [a]() {
    if (a->recordings.size() > 1) return several_recordings(*a);
    std::string problem;
    const std::optional<IvRequest> request = iv_request_from(*a, a->recordings.front(), problem);
    if (!request) {
      print_error(problem);
      return kExitUsage;
    }
    return one_recording(*a, *request);
  };
}

// The initialiser does the registering, during the program's static initialisation; the constant
// only gives the call a place to stand.
const bool iv_registered = register_subcommand(
    "iv", "Make current-voltage curves from ABF or ATF recordings", setup_iv);

}  // namespace
}  // namespace kv::cli
