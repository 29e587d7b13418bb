// The real program under a virtual X server: its main window gets painted, and without any
// display it ends with status -1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace
