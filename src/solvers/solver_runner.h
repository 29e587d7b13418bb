// Running the outside solver programs: an interface that runs one program with an argument
// vector in the working directory and waits for it, the implementation that starts a real
// process, and a recording stand-in for tests.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "state/messages.h"
#include "state/run_control.h"

namespace kv {

inline constexpr const char* kBarrierSolverProgram = "s3noftv2";
inline constexpr const char* kPnpSolverProgram = "dopnp";

// How a solver run ended. The result files, not this, decide whether a run produced results;
// the outcome only explains a missing result.
struct SolverOutcome {
  // Stopped: ended on the user's request before it finished.
  enum class Kind { Exited, Signalled, NotFound, StartFailed, Stopped };
  Kind kind = Kind::Exited;
  int code = 0;        // exit status, or signal number
  std::string output;  // what the program wrote on its standard error and output (the tail)
  bool succeeded() const { return kind == Kind::Exited && code == 0; }
};

class SolverRunner {
 public:
  virtual ~SolverRunner() = default;
  // Runs `program` with `arguments` in the current working directory and waits until it ends.
  virtual SolverOutcome run(std::string_view program,
                            const std::vector<std::string>& arguments) = 0;
  // The same run, ended (Kind::Stopped) as soon as `control` asks to stop. A runner that cannot
  // end a program midway only refuses to start one once the stop is asked.
  virtual SolverOutcome run_watched(std::string_view program,
                                    const std::vector<std::string>& arguments,
                                    const RunControl& control) {
    if (control.stop_requested()) return {SolverOutcome::Kind::Stopped, 0, {}};
    return run(program, arguments);
  }
};

// Starts the program as a child process without a command interpreter: the argument vector is
// handed over as it is. The program is looked up only in the given directories (by default the
// directory of the running executable, then the install folder); never on PATH, so no program
// of the working directory or elsewhere can stand in for a solver.
class ProcessSolverRunner final : public SolverRunner {
 public:
  ProcessSolverRunner();
  explicit ProcessSolverRunner(std::vector<std::filesystem::path> search_directories);
  SolverOutcome run(std::string_view program, const std::vector<std::string>& arguments) override;
  // Polls `control` every few milliseconds while the program runs and kills it (SIGKILL) when
  // a stop is asked.
  SolverOutcome run_watched(std::string_view program, const std::vector<std::string>& arguments,
                            const RunControl& control) override;

 private:
  std::vector<std::filesystem::path> search_directories_;
};

// The directory of the running executable (/proc/self/exe); empty when it cannot be found.
std::filesystem::path executable_directory();

// Records every run; `on_run` stands in for the program (e.g. writes a result file).
class RecordingSolverRunner final : public SolverRunner {
 public:
  struct Call {
    std::string program;
    std::vector<std::string> arguments;
  };
  SolverOutcome run(std::string_view program, const std::vector<std::string>& arguments) override {
    calls.push_back({std::string(program), arguments});
    if (on_run) return on_run(calls.back());
    return {};
  }
  std::vector<Call> calls;
  std::function<SolverOutcome(const Call&)> on_run;
};

// Adds a console line explaining a run that did not end normally (program missing, killed,
// non-zero exit status) with the program's own message, so that the user sees why a result is
// missing. After a normal end, only the program's own messages (warnings), if any; after a
// stop, nothing (the caller says the run was stopped).
void report_solver_outcome(Messages& messages, std::string_view program,
                           const std::vector<std::string>& arguments, const SolverOutcome& outcome);

}  // namespace kv
