// Runs the built command line in the current directory and captures what it prints, or starts
// it in the background to be signalled.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "test_paths.h"
#include "test_support.h"

extern char** environ;

namespace kv::testing {

struct CliResult {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// args are appended to the program path as they stand (the tests pass only plain words).
// `shell_prefix` runs before the program in the same shell (for example "ulimit -f 1;").
inline CliResult run_cli(const std::string& args, const std::string& shell_prefix = "") {
  char err_path[] = "/tmp/kv-cli-stderr-XXXXXX";
  const int err_fd = ::mkstemp(err_path);
  if (err_fd >= 0) ::close(err_fd);
  const std::string command =
      shell_prefix + std::string(KV_BIN_DIR) + "/kestrevane-cli " + args + " 2>" + err_path;
  CliResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer;
  std::size_t got;
  while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.out.append(buffer.data(), got);
  const int raw = pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (FILE* err = std::fopen(err_path, "rb")) {
    while ((got = fread(buffer.data(), 1, buffer.size(), err)) > 0)
      result.err.append(buffer.data(), got);
    std::fclose(err);
  }
  ::unlink(err_path);
  return result;
}

// Starts the command line without waiting for it.
inline pid_t start_cli(const std::vector<std::string>& args, const std::string& out_file) {
  std::vector<std::string> all{std::string(KV_BIN_DIR) + "/kestrevane-cli"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits (up to 20 s) until the process catches the signal: its handlers are in place.
inline void wait_until_caught(pid_t pid, int signal_number) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("SigCgt:");
    if (at != std::string::npos) {
      const unsigned long long caught = std::stoull(status.substr(at + 7), nullptr, 16);
      if (caught & (1ULL << (signal_number - 1))) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Waits for a started command line: its exit status, or 1000 + the signal that ended it.
inline int exit_status(pid_t pid) {
  int raw = 0;
  waitpid(pid, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
}

}  // namespace kv::testing
