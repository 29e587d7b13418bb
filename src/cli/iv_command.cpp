// `kestrevane-cli iv RECORDING`: the current-voltage curve of a voltage-clamp recording (ABF or
// ATF), optionally with blocked recordings, written as a measured-curve file or reported.
#include <iostream>

#include "cli/cli_session.h"
#include "cli/iv_options.h"
#include "cli/json_output.h"
#include "io/data_files.h"
#include "recording/iv_curve.h"
#include "recording/measured_curve.h"
#include "recording/recording_file.h"
#include "requests/iv_request.h"
#include "requests/output_rule.h"

namespace kv::cli {
namespace {

std::function<int()> setup_iv(CLI::App& sub) {
  auto a = std::make_shared<IvArguments>();
  add_iv_options(sub, *a);
  return [a]() {
    std::string problem;
    const std::optional<IvRequest> made_request = iv_request_from(*a, problem);
    if (!made_request) {
      print_error(problem);
      return kExitUsage;
    }
    const IvRequest& request = *made_request;
    if (a->out) {
      std::vector<RoleFile> read = {{request.recording, "the recording"}};
      for (const std::string& blocked : request.blocked) {
        read.push_back({blocked, "the recording of --blocked"});
      }
      if (const auto conflict = overwrite_conflict({{*a->out, "the curve of -o"}}, read)) {
        print_error(*conflict);
        return kExitFailure;
      }
    }
    try {
      const IvMade made = make_iv(request);
      const rec::MeasuredColumns& columns = made.columns;
      if (a->out) {
        // The measured store of a model state writes the curve file.
        const auto state = start_state();
        if (!rec::store_measured_columns(*state, columns, a->recording)) {
          print_error(a->recording + ": only " + std::to_string(columns.size()) +
                      " points; a measured curve needs at least 5");
          return kExitFailure;
        }
        const FileWriteOutcome written = write_measured_curve(*state, *a->out);
        print_messages(written.messages, a->json);
        if (!written.is_written) {
          print_error(written.error);
          return kExitFailure;
        }
      }
      if (a->json) {
        print_json(iv_json(request, made));
      } else if (!a->out) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
          std::cout << columns.voltage_mV[i] << '\t' << columns.current_pA[i];
          if (!columns.blocked_current_pA.empty())
            std::cout << '\t' << columns.blocked_current_pA[i];
          std::cout << '\n';
        }
      }
    } catch (const rec::RecordingError& error) {
      print_error(error.what());
      return kExitFailure;
    }
    return kExitOk;
  };
}

const bool iv_registered = register_subcommand(
    "iv", "Make a current-voltage curve from an ABF or ATF recording", setup_iv);

}  // namespace
}  // namespace kv::cli
