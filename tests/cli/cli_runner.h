// Runs the built command line in the current directory and captures what it prints.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace kv::testing {

struct CliResult {
  int status = -1;
  std::string out;  // standard output
};

// args are appended to the program path as they stand (the tests pass only plain words).
inline CliResult run_cli(const std::string& args) {
  const std::string command = std::string(KV_BIN_DIR) + "/kestrevane-cli " + args + " 2>/dev/null";
  CliResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer;
  std::size_t got;
  while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.out.append(buffer.data(), got);
  const int raw = pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

}  // namespace kv::testing
