// A long fit of the command line ended by SIGINT, SIGTERM or SIGHUP stops through its stop flag:
// the status of the signal, no report, no temporary file, and the parameter file of -o as it
// was.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::folder_files;

TEST(CliFitSignals, ASignalStopsALongFitLeavingEveryFileAsItWas) {
  testing::ScratchDir dir;
  for (const char* name : {"param.def", "na_mvpa.iv", "spermine_block.iv"}) {
    fs::copy_file(fs::path(KV_EXAMPLES_DIR) / name, name);
  }
  const std::string kept = "an earlier fit's parameter file\n";
  testing::write_file("out.def", kept);
  const std::set<std::string> before = folder_files();
  // Each fit, with the most starts and iterations the options allow, lasts far longer than the
  // test waits.
  const std::vector<std::vector<std::string>> fits = {
      {"fit", "--model", "barrier", "-d", "na_mvpa.iv@1", "--starts", "10000", "--iterations",
       "10000", "-o", "out.def", "--json"},
      {"fit", "--model", "pnp", "-d", "na_mvpa.iv@1", "--starts", "10000", "-o", "out.def",
       "--json"},
      {"fit", "-d", "spermine_block.iv", "--starts", "10000", "--iterations", "1000000", "-o",
       "out.def", "--json"},
  };
  for (const auto& args : fits) {
    for (const auto& [signal_number, status] :
         {std::pair{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}}) {
      SCOPED_TRACE(args[2] + " " + std::to_string(signal_number));
      const pid_t pid = testing::start_cli(args, "report.json");
      testing::wait_until_caught(pid, signal_number);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const auto asked = std::chrono::steady_clock::now();
      ::kill(pid, signal_number);
      EXPECT_EQ(testing::exit_status(pid), status);
      EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
      EXPECT_EQ(testing::read_file("report.json"), "");
      fs::remove("report.json");
      EXPECT_EQ(testing::read_file("out.def"), kept);
      EXPECT_EQ(folder_files(), before);
    }
  }
}

}  // namespace
}  // namespace kv
