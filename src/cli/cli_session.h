// What the subcommands of the command line share: the start-up model state and parameter file,
// the printing of returned messages (console lines to standard output, popups to standard
// error) and the registry through which each subcommand file adds itself.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/number_options.h"
#include "io/param_file.h"
#include "state/messages.h"
#include "state/model_state.h"

namespace kv::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Console lines on standard output (or standard error), popups as "TITLE: TEXT" lines on
// standard error, in their order.
void print_messages(const Messages& messages, bool console_to_stderr);

// A model state as the program starts with it, the working directory as project directory.
std::unique_ptr<ModelState> start_state();

// What reading the parameter file of a subcommand gave: nothing when it could not be read or
// was refused (the reason is on standard error), no file read when the default was absent.
struct ParameterLoad {
  std::optional<ParamFileRead> read;  // empty: no param.def, the built-in values stand
};

// Reads a parameter file into the state. Without a path, "param.def" of the working
// directory, as at start-up (its absence leaves the built-in values). Console lines of the
// reading go where print_messages puts them. Nothing, with a message naming the file and the
// reason on standard error, when the file cannot be read or is refused.
std::optional<ParameterLoad> load_parameters(ModelState& state,
                                             const std::optional<std::string>& path,
                                             bool console_to_stderr);

// The first of `lists` that the parameter file read did not hold (a file of fewer than nine
// list blocks), as a sentence naming the file; nothing when the file held them all or no file
// was read.
std::optional<std::string> list_not_in_file(const ModelState& state, const ParameterLoad& load,
                                            const std::vector<int>& lists);

// A subcommand: set up its options on the given CLI11 subcommand and return the action that
// runs it and gives the exit status.
using SubcommandSetup = std::function<std::function<int()>(CLI::App& subcommand)>;

// Adds a subcommand to every later start of the command line; call it from a namespace-scope
// initialiser in the subcommand's own file.
bool register_subcommand(std::string name, std::string description, SubcommandSetup setup);

void print_error(std::string_view text);

// Parses the arguments, runs the chosen subcommand and returns the exit status.
int run_command_line(int argc, char** argv);

}  // namespace kv::cli
