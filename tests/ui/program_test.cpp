// The real program under a virtual X server: its main window gets painted, and without any
// display it ends with status -1. Signalled, it ends with 128 + the signal's number and leaves
// the working folder as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

const std::string kProgram = std::string(KV_BIN_DIR) + "/kestrevane";

bool on_path(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

int exit_status(int system_result) {
  return WIFEXITED(system_result) ? WEXITSTATUS(system_result) : -1;
}

TEST(Program, MainWindowIsExposedUnderXvfb) {
  if (!on_path("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
  kv::testing::ScratchDir dir;
  const std::string command =
      "timeout 120 xvfb-run -a -s '-screen 0 1366x768x24' env "
      "QT_QPA_PLATFORM=xcb '" +
      kProgram + "' --exit-after-expose > out.txt 2>&1";
  const int status = exit_status(std::system(command.c_str()));
  const std::string out = kv::testing::read_file(dir.path() / "out.txt");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("kestrevane: main window exposed after"), std::string::npos) << out;
}

TEST(Program, EndsWithStatusMinusOneWithoutADisplay) {
  kv::testing::ScratchDir dir;
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + kProgram + "' > out.txt 2>&1";
  EXPECT_EQ(exit_status(std::system(command.c_str())), 255);  // -1 as the shell sees it
}

// Whether the process has a handler for the signal (its SigCgt mask in /proc).
bool catches(pid_t pid, int signal_number) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) {
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal_number - 1)) & 1u;
    }
  }
  return false;
}

// The exit status of the child, or -1 when it did not end within the time (it is killed then).
int wait_for_exit(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, EndsOnSigtermAndIdleSigintWith143And130LeavingTheFolderAsItWas) {
  for (const auto& [signal_number, expected] : {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}}) {
    kv::testing::ScratchDir dir;
    std::filesystem::copy_file(std::filesystem::path(KV_EXAMPLES_DIR) / "param.def",
                               dir.path() / "param.def");
    const std::string param_def = kv::testing::read_file(dir.path() / "param.def");
    // The child of this threaded process only calls exec: its environment is made before.
    std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
      if (std::string(*variable).rfind("QT_QPA_PLATFORM=", 0) != 0)
        environment.emplace_back(*variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::execle(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr), envp.data());
      ::_exit(127);
    }
    for (int waited_ms = 0; !catches(pid, signal_number) && waited_ms < 30000; waited_ms += 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, signal_number);
    EXPECT_EQ(wait_for_exit(pid, std::chrono::seconds(30)), expected) << strsignal(signal_number);
    EXPECT_EQ(kv::testing::read_file(dir.path() / "param.def"), param_def);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      ++files;
    }
    EXPECT_EQ(files, 1u) << "nothing written beside the parameter file";
  }
}

}  // namespace
