// `kestrevane-cli params IN -o OUT`: reads a parameter file and writes it back as the save
// command would.
#include <string>

#include "cli/cli_session.h"
#include "io/param_file.h"
#include "requests/output_rule.h"

namespace kv::cli {
namespace {

std::function<int()> setup_params(CLI::App& sub) {
  auto in = std::make_shared<std::string>();
  auto out = std::make_shared<std::string>();
  sub.add_option("input", *in, "Parameter file to read")->required();
  sub.add_option("-o,--output", *out, "Parameter file to write")->required();
  return [in, out]() {
    // Writing a file over itself would replace what it holds beyond the values (text the
    // reader passes over) with no way back.
    if (const auto conflict = overwrite_conflict({{*out, "the parameter file of -o"}},
                                                 {{*in, "the parameter file read"}})) {
      print_error(*conflict);
      return kExitFailure;
    }
    const auto state = start_state();
    if (!load_parameters(*state, *in, false)) return kExitFailure;
    const FileWriteOutcome written = save_param_file(*state, *out);
    print_messages(written.messages, false);
    if (!written.is_written) {
      print_error(written.error);
      return kExitFailure;
    }
    return kExitOk;
  };
}

const bool params_registered = register_subcommand(
    "params", "Read a parameter file and write it back as the save command does", setup_params);

}  // namespace
}  // namespace kv::cli
