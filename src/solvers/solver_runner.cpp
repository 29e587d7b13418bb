// Starting a solver program as a child process and waiting for it.
#include "solvers/solver_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace kv {

namespace {

// Enough of a program's messages to explain a failure without flooding the console.
constexpr std::size_t kKeptOutput = 4096;

bool is_executable_file(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// Reads the child's messages until it closes its end, keeping the last kKeptOutput bytes.
std::string drain(int fd) {
  std::string kept;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    kept.append(buffer.data(), static_cast<std::size_t>(got));
    if (kept.size() > 2 * kKeptOutput) kept.erase(0, kept.size() - kKeptOutput);
  }
  if (kept.size() > kKeptOutput) kept.erase(0, kept.size() - kKeptOutput);
  return kept;
}

}  // namespace

std::filesystem::path executable_directory() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return exe.parent_path();
}

ProcessSolverRunner::ProcessSolverRunner() {
  if (auto dir = executable_directory(); !dir.empty()) search_directories_.push_back(dir);
  search_directories_.emplace_back(KV_INSTALL_BINDIR);
}

ProcessSolverRunner::ProcessSolverRunner(std::vector<std::filesystem::path> search_directories)
    : search_directories_(std::move(search_directories)) {}

SolverOutcome ProcessSolverRunner::run(std::string_view program,
                                       const std::vector<std::string>& arguments) {
  const std::string name(program);
  std::string path;
  for (const auto& dir : search_directories_) {
    const auto candidate = dir / name;
    if (is_executable_file(candidate)) {
      path = candidate.string();
      break;
    }
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(name.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    return {SolverOutcome::Kind::StartFailed, errno, std::strerror(errno)};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);

  if (path.empty()) {
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return {SolverOutcome::Kind::NotFound, ENOENT, std::strerror(ENOENT)};
  }
  pid_t pid = 0;
  const int spawn_error =
      ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawn_error != 0) {
    ::close(pipe_fds[0]);
    return {SolverOutcome::Kind::StartFailed, spawn_error, std::strerror(spawn_error)};
  }

  SolverOutcome outcome;
  outcome.output = drain(pipe_fds[0]);
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {SolverOutcome::Kind::StartFailed, errno, std::strerror(errno)};
  }
  if (WIFSIGNALED(status)) {
    outcome.kind = SolverOutcome::Kind::Signalled;
    outcome.code = WTERMSIG(status);
  } else {
    outcome.code = WEXITSTATUS(status);
  }
  return outcome;
}

void report_solver_outcome(Console& console, std::string_view program,
                           const std::vector<std::string>& arguments,
                           const SolverOutcome& outcome) {
  // A run that succeeded may still have warned (a ramp cut short, a profile with another
  // point count than announced): its messages are shown.
  if (outcome.succeeded()) {
    if (!outcome.output.empty()) {
      console.print(outcome.output);
      if (outcome.output.back() != '\n') console.print("\n");
    }
    return;
  }
  std::string command(program);
  for (const auto& a : arguments) command += " " + a;
  std::string line;
  switch (outcome.kind) {
    case SolverOutcome::Kind::NotFound:
      line = "Solver program " + std::string(program) +
             " not found beside this program or in the install folder " KV_INSTALL_BINDIR ".\n";
      break;
    case SolverOutcome::Kind::StartFailed:
      line = "Could not start " + command + ": " + outcome.output + "\n";
      break;
    case SolverOutcome::Kind::Signalled:
      line = command + " was ended by signal " + std::to_string(outcome.code) + ".\n";
      break;
    case SolverOutcome::Kind::Exited:
      line = command + " ended with exit status " + std::to_string(outcome.code) + ".\n";
      break;
  }
  console.print(line);
  if (outcome.kind == SolverOutcome::Kind::Signalled ||
      outcome.kind == SolverOutcome::Kind::Exited) {
    if (!outcome.output.empty()) {
      console.print(outcome.output);
      if (outcome.output.back() != '\n') console.print("\n");
    }
  }
}

}  // namespace kv
