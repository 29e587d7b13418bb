#include "cli/cli_session.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "io/param_file.h"
#include "io/text_file.h"

namespace kv::cli {

namespace {

// The list the parameter panel opens with: the Woodhull model works on list 1.
void open_parameter_list(ModelState& state) {
  if (state.active_model == ModelKind::Woodhull) state.current_parameter = 1;
}

}  // namespace

void print_messages(const Messages& messages, bool console_to_stderr) {
  for (const Message& m : messages.items()) {
    if (m.kind == Message::Kind::Popup) {
      std::cerr << m.title << ": " << m.text << '\n';
    } else {
      const bool is_error_stream = console_to_stderr || m.kind == Message::Kind::Warning;
      std::FILE* stream = is_error_stream ? stderr : stdout;
      std::fwrite(m.text.data(), 1, m.text.size(), stream);
      std::fflush(stream);
    }
  }
}

std::unique_ptr<ModelState> start_state() {
  auto state = std::make_unique<ModelState>();
  state->proj_dir = std::filesystem::current_path().string();
  open_parameter_list(*state);
  return state;
}

std::optional<ParameterLoad> load_parameters(ModelState& state,
                                             const std::optional<std::string>& path,
                                             bool console_to_stderr) {
  const std::string name = path.value_or("param.def");
  std::error_code ignored;
  // Without -p a missing param.def means the built-in values, as at start-up; any other file
  // that cannot be read is an error, never a silent fall-back.
  if (!path && !std::filesystem::exists(name, ignored)) return ParameterLoad{};
  std::string reason;
  const std::optional<std::string> content = textio::read_file(name, &reason);
  if (!content) {
    print_error("cannot read the parameter file " + name + ": " + reason);
    return std::nullopt;
  }
  ParamFileRead read = load_param_text(state, *content, name);
  print_messages(read.messages, console_to_stderr);
  if (!read.is_read) {
    print_error("cannot use the parameter file " + name + ": " + read.reason);
    return std::nullopt;
  }
  state.current_parameter = first_used_fitlist(state);
  open_parameter_list(state);
  return ParameterLoad{std::move(read)};
}

std::optional<std::string> list_not_in_file(const ModelState& state, const ParameterLoad& load,
                                            const std::vector<int>& lists) {
  if (!load.read) return std::nullopt;
  for (const int k : lists) {
    if (k > load.read->lists_read) {
      return "list " + std::to_string(k) + " is not in " + state.paramfilename.str() +
             ", which holds the blocks of lists 1 to " + std::to_string(load.read->lists_read) +
             " only";
    }
  }
  return std::nullopt;
}

namespace {

struct Registration {
  std::string name, description;
  SubcommandSetup setup;
};

std::vector<Registration>& registry() {
  static std::vector<Registration> registrations;
  return registrations;
}

}  // namespace

bool register_subcommand(std::string name, std::string description, SubcommandSetup setup) {
  registry().push_back({std::move(name), std::move(description), std::move(setup)});
  return true;
}

void print_error(std::string_view text) { std::cerr << "kestrevane-cli: " << text << '\n'; }

int run_command_line(int argc, char** argv) {
  CLI::App app{"Kestrevane: ion channel permeation models without a window"};
  app.require_subcommand(1);
  std::vector<std::pair<CLI::App*, std::function<int()>>> actions;
  // Only the subcommand the command line names gets its options (the first argument that is not
  // an option; the program itself takes none but --help); the others are listed by name and
  // description for the help and the errors. Building every subcommand's options was a third
  // of a short command's work.
  std::string_view named;
  for (int i = 1; i < argc && named.empty(); ++i)
    if (argv[i][0] != '-') named = argv[i];
  for (auto& r : registry()) {
    CLI::App* sub = app.add_subcommand(r.name, r.description);
    if (r.name == named) actions.emplace_back(sub, r.setup(*sub));
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? kExitOk : kExitUsage;
  }
  // Whatever escapes a command (memory exhausted by a grid, a file system gone) ends it with a
  // sentence and status 1, never an abort: the files it writes are replaced whole or not at all.
  try {
    for (auto& [sub, action] : actions) {
      if (sub->parsed()) return action();
    }
  } catch (const std::bad_alloc&) {
    print_error("out of memory: the command needs more memory than the system gives it");
    return kExitFailure;
  } catch (const std::exception& e) {
    print_error(std::string("stopped by an unexpected error: ") + e.what());
    return kExitFailure;
  } catch (...) {
    print_error("stopped by an unexpected error");
    return kExitFailure;
  }
  return kExitUsage;
}

}  // namespace kv::cli
