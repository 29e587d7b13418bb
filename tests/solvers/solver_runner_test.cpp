// The process runner on small shell-script programs in a scratch directory: arguments reach the
// program untouched by any command interpreter, the working directory is the caller's, and a
// missing, failing or killed program is told apart.
#include "solvers/solver_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "test_support.h"
#include "ui_port/memory_ui.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

// The console text of what a report added.
std::string console_text(const Messages& messages) {
  // Nothing is put between the messages, so the line ends in the expected strings are those of the
  // messages themselves.
  std::string text;
  for (const Message& m : messages.items()) text += m.text;
  return text;
}

// A relative path lands in the current ScratchDir. The file is written before its mode is set,
// because chmod needs it to exist.
void write_program(const fs::path& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}

TEST(ProcessSolverRunner, HandsOverTheArgumentVectorAsItIs) {
  ScratchDir dir;
  fs::create_directory("programs");
  // Each argument is printed in brackets on a line of its own, so one split at its spaces would
  // show up as several lines.
  write_program("programs/fake-solver",
                "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > args.txt\n"
                "echo partial output\necho 'bad input on line 3' >&2\nexit 3\n");
  // The program lies in a subfolder but args.txt is read from the scratch folder, which shows that
  // the program runs in the caller's working directory and not in its own.
  ProcessSolverRunner runner({dir.path() / "programs"});

  // A shell in between would run "touch hacked" after the semicolon and replace $(id) with the
  // output of id.
  const auto outcome = runner.run("fake-solver", {"run.1", "a b; touch hacked", "$(id)"});

  EXPECT_EQ(read_file("args.txt"), "[run.1]\n[a b; touch hacked]\n[$(id)]\n");
  EXPECT_FALSE(fs::exists("hacked"));
  EXPECT_EQ(outcome.kind, SolverOutcome::Kind::Exited);
  EXPECT_EQ(outcome.code, 3);
  EXPECT_FALSE(outcome.succeeded());
  // Standard output and standard error arrive in one string, here in the order written.
  EXPECT_EQ(outcome.output, "partial output\nbad input on line 3\n");

  Messages console;
  report_solver_outcome(console, "fake-solver", {"run.1"}, outcome);
  EXPECT_EQ(console_text(console),
            "fake-solver run.1 ended with exit status 3.\npartial output\nbad input on line 3\n");
}

TEST(ProcessSolverRunner, AStopKillsTheRunningProgramAndReportsNothing) {
  ScratchDir dir;
  // With exec the shell becomes the sleep, so killing the started process ends the sleep itself
  // and leaves no child behind.
  write_program("slow-solver", "exec sleep 30\n");
  ProcessSolverRunner runner({dir.path()});
  RunControl control;
  // run_watched holds this thread until the program ends, so the stop has to come from another
  // one. The 100 ms give the program time to start.
  std::thread stopper([&control] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    control.request_stop();
  });

  const auto outcome = runner.run_watched("slow-solver", {}, control);
  // The thread uses control by reference and must be joined before control is destroyed.
  stopper.join();

  EXPECT_EQ(outcome.kind, SolverOutcome::Kind::Stopped);
  Messages console;
  report_solver_outcome(console, "slow-solver", {}, outcome);
  EXPECT_TRUE(console.empty());
  // A stop asked before the start runs nothing.
  write_program("eager-solver", "touch started\n");
  // The stop request in control is still set from the first run, which makes this the case of a
  // stop asked beforehand.
  EXPECT_EQ(runner.run_watched("eager-solver", {}, control).kind, SolverOutcome::Kind::Stopped);
  EXPECT_FALSE(fs::exists("started"));
}

TEST(ProcessSolverRunner, NeverRunsAProgramFromPathOrTheWorkingDirectory) {
  ScratchDir dir;
  fs::create_directory("bin");
  write_program("bin/kv-path-solver", "touch ran-from-path\n");
  write_program("kv-path-solver", "touch ran-from-working-directory\n");
  // An empty PATH entry stands for the working directory.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (":" + (dir.path() / "bin").string() + ":" + old_path).c_str(), 1);
  // The folder "empty" is never created, so the two scripts could be reached only through PATH or
  // the working directory.
  ProcessSolverRunner runner({dir.path() / "empty"});

  const auto outcome = runner.run("kv-path-solver", {});

  ::setenv("PATH", old_path.c_str(), 1);
  EXPECT_EQ(outcome.kind, SolverOutcome::Kind::NotFound);
  EXPECT_FALSE(fs::exists("ran-from-path"));
  EXPECT_FALSE(fs::exists("ran-from-working-directory"));
}

TEST(ProcessSolverRunner, ShowsTheWarningsOfASuccessfulRun) {
  ScratchDir dir;
  // The script ends with the status of its echo, 0, so the report holds the output alone, without
  // an exit status line.
  write_program("warning-solver", "echo 'the voltage ramp is cut at 500 voltages' >&2\n");
  ProcessSolverRunner runner({dir.path()});

  const auto outcome = runner.run("warning-solver", {});

  EXPECT_TRUE(outcome.succeeded());
  Messages console;
  report_solver_outcome(console, "warning-solver", {}, outcome);
  EXPECT_EQ(console_text(console), "the voltage ramp is cut at 500 voltages\n");
}

TEST(ProcessSolverRunner, TellsAMissingProgramFromAKilledOne) {
  ScratchDir dir;
  // $$ is the shell's own process id. The program dies by signal 9, and code then holds the signal
  // number, not an exit status.
  write_program("killed-solver", "kill -9 $$\n");
  ProcessSolverRunner runner({dir.path()});

  const auto missing = runner.run("kv-no-such-solver-program", {});
  EXPECT_EQ(missing.kind, SolverOutcome::Kind::NotFound);
  const auto killed = runner.run("killed-solver", {});
  EXPECT_EQ(killed.kind, SolverOutcome::Kind::Signalled);
  EXPECT_EQ(killed.code, 9);

  Messages console;
  report_solver_outcome(console, "kv-no-such-solver-program", {}, missing);
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
  // install folder that follows is left out of the comparison.
  EXPECT_EQ(
      console_text(console).rfind("Solver program kv-no-such-solver-program not found beside this "
                                  "program or in the install folder ",
                                  0),
      0u)
      << console_text(console);
}

TEST(ProcessSolverRunner, LooksBesideTheRunningExecutableByDefault) {
  // canonical resolves symbolic links, so two spellings of the same folder compare equal.
  EXPECT_EQ(fs::canonical(executable_directory()), fs::canonical(KV_BIN_DIR));
}

}  // namespace
}  // namespace kv
