// Runs the built command line in the current directory and captures what it prints.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "test_paths.h"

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

}  // namespace kv::testing
