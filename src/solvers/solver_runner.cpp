// Starting a solver program as a child process and waiting for it.
#include "solvers/solver_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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
  // The regular-file test matters because a directory can also pass the X_OK check.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// How often a running program is checked for a stop request.
constexpr int kStopPollMilliseconds = 20;

// Reads the child's messages until it closes its end, keeping the last kKeptOutput bytes in
// `kept`. Returns true, without waiting for the end, when `control` asks to stop.
bool drain(int fd, const RunControl& control, std::string& kept) {
  std::array<char, 4096> buffer{};
  for (;;) {
    // Checked on every pass, so a stop is noticed whether the child is silent or writes without
    // pause.
    if (control.stop_requested()) return true;
    pollfd watched{fd, POLLIN, 0};
    // Waiting with a time limit before reading keeps a quiet child from blocking the loop in read,
    // where a stop request would go unseen.
    const int ready = ::poll(&watched, 1, kStopPollMilliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Zero bytes means every write end of the pipe is closed, which is the normal way out; a read
    // error other than the two above ends the loop too.
    if (got <= 0) break;
    kept.append(buffer.data(), static_cast<std::size_t>(got));
    // Trimmed only past twice the limit, so the front is not erased on every read: 8193 bytes are
    // cut to the last 4096, while 8192 are left alone. The final trim after the loop brings the
    // text within the limit.
    if (kept.size() > 2 * kKeptOutput) kept.erase(0, kept.size() - kKeptOutput);
  }
  if (kept.size() > kKeptOutput) kept.erase(0, kept.size() - kKeptOutput);
  return false;
}

}  // namespace

std::filesystem::path executable_directory() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return exe.parent_path();
}

ProcessSolverRunner::ProcessSolverRunner() {
  // The order matters, since the first directory holding an executable of that name wins. An
  // unknown own directory is left out, because an empty path joined with the program name would
  // mean the working directory.
  if (auto dir = executable_directory(); !dir.empty()) search_directories_.push_back(dir);
  search_directories_.emplace_back(KV_INSTALL_BINDIR);
}

ProcessSolverRunner::ProcessSolverRunner(std::vector<std::filesystem::path> search_directories)
    : search_directories_(std::move(search_directories)) {}

SolverOutcome ProcessSolverRunner::run(std::string_view program,
                                       const std::vector<std::string>& arguments) {
  const RunControl unwatched;
  return run_watched(program, arguments, unwatched);
}

SolverOutcome ProcessSolverRunner::run_watched(std::string_view program,
                                               const std::vector<std::string>& arguments,
                                               const RunControl& control) {
  const std::string name(program);
  std::string path;
  for (const auto& dir : search_directories_) {
    const auto candidate = dir / name;
    if (is_executable_file(candidate)) {
      path = candidate.string();
      break;
    }
  }
  if (path.empty()) return {SolverOutcome::Kind::NotFound, ENOENT, std::strerror(ENOENT)};
  if (control.stop_requested()) return {SolverOutcome::Kind::Stopped, 0, {}};

  // The pointers refer to the characters of `name` and `arguments`, so both must stay alive and
  // unchanged until the spawn call returns. The closing null marks the end of the vector.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(name.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int pipe_fds[2];
  // Close-on-exec keeps the child from inheriting the original pipe ends. The copies made by dup2
  // below do not carry the flag, so its standard output and error stay open.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    return {SolverOutcome::Kind::StartFailed, errno, std::strerror(errno)};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so that value is used below and not errno.
  const int spawn_error =
      ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  // The parent's write end must be closed before draining: while it stays open, read never reports
  // the end of the output, even after the child has gone.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawn_error != 0) {
    ::close(pipe_fds[0]);
    return {SolverOutcome::Kind::StartFailed, spawn_error, std::strerror(spawn_error)};
  }

  SolverOutcome outcome;
  // The output is read before waiting for the exit. In the other order, a child that filled the
  // pipe would block on its write while this process waited for it to end.
  const bool stopped = drain(pipe_fds[0], control, outcome.output);
  ::close(pipe_fds[0]);
  // The child has not been waited for yet, so the pid still belongs to it. Without the kill, the
  // wait below would last until the program finished by itself.
  if (stopped) ::kill(pid, SIGKILL);
  int status = 0;
  // Done for a killed child as well, so that no zombie process is left. A wait interrupted by a
  // signal is simply repeated.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {SolverOutcome::Kind::StartFailed, errno, std::strerror(errno)};
  }
  // Must come before the status is examined, otherwise the SIGKILL sent above would be reported as
  // Signalled. The output gathered so far is dropped.
  if (stopped) return {SolverOutcome::Kind::Stopped, 0, {}};
  if (WIFSIGNALED(status)) {
    outcome.kind = SolverOutcome::Kind::Signalled;
    outcome.code = WTERMSIG(status);
  } else {
    outcome.code = WEXITSTATUS(status);
  }
  return outcome;
}

void report_solver_outcome(Messages& messages, std::string_view program,
                           const std::vector<std::string>& arguments,
                           const SolverOutcome& outcome) {
  // Adds a line end when the program's last line lacks one, so that the next console message
  // starts on its own line.
  const auto show_output = [&] {
    if (outcome.output.empty()) return;
    messages.console(outcome.output);
    if (outcome.output.back() != '\n') messages.console("\n");
  };
  // A run that succeeded may still have warned (a ramp cut short, a profile with another
  // point count than announced): its messages are shown.
  if (outcome.succeeded()) {
    show_output();
    return;
  }
  std::string command(program);
  for (const auto& a : arguments) command += " " + a;
  switch (outcome.kind) {
    case SolverOutcome::Kind::NotFound:
      messages.console("Solver program " + std::string(program) +
                       " not found beside this program or in the install folder " KV_INSTALL_BINDIR
                       ".\n");
      break;
    case SolverOutcome::Kind::StartFailed:
      // Here the output holds the system's error text rather than anything the program wrote, so
      // it goes into the line itself.
      messages.console("Could not start " + command + ": " + outcome.output + "\n");
      break;
    case SolverOutcome::Kind::Signalled:
      // For example "dopnp run.2 was ended by signal 11.", followed by the tail of what the
      // program wrote.
      messages.console(command + " was ended by signal " + std::to_string(outcome.code) + ".\n");
      show_output();
      break;
    case SolverOutcome::Kind::Exited:
      messages.console(command + " ended with exit status " + std::to_string(outcome.code) + ".\n");
      show_output();
      break;
    case SolverOutcome::Kind::Stopped:
      break;
  }
}

}  // namespace kv
