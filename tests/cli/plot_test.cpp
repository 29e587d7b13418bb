// The `--plot` option: the main graph after a run, written as an SVG figure.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "cli_runner.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::run_cli;

// Status 0 and the parse of standard output together show that asking for a figure leaves the JSON
// report intact, and its point count becomes the yardstick for the drawn curve.
TEST(CliPlot, RunGhkWritesTheBlackCurrentCurve) {
  testing::ScratchDir dir;
  fs::copy_file(fs::path(KV_EXAMPLES_DIR) / "param.def", "param.def");
  const auto result = run_cli("run ghk --json --plot fig.svg");
  ASSERT_EQ(result.status, 0) << result.out;
  const int points = nlohmann::json::parse(result.out)["points"].get<int>();

  const std::string svg = testing::read_file("fig.svg");
  const auto black = svg.find("<g fill=\"rgb(0,0,0)\" stroke=\"rgb(0,0,0)\"");
  ASSERT_NE(black, std::string::npos) << svg;
  const auto line = svg.find("<polyline points=\"", black);
  ASSERT_NE(line, std::string::npos);
  // Skips the 18 characters of `<polyline points="`, so the substring runs from the first
  // coordinate to the closing quote.
  const auto start = line + 18;
  const std::string coordinates = svg.substr(start, svg.find('"', start) - start);
  // An SVG x,y pair holds one comma, so a curve of 21 points must give 21 commas.
  EXPECT_EQ(std::count(coordinates.begin(), coordinates.end(), ','), points);
  EXPECT_NE(svg.find(">+EXIT<"), std::string::npos);
  EXPECT_NE(svg.find(">+ENTER<"), std::string::npos);
}

TEST(CliPlot, AnUnwritableFigureFailsTheRun) {
  testing::ScratchDir dir;
  fs::copy_file(fs::path(KV_EXAMPLES_DIR) / "param.def", "param.def");
  EXPECT_EQ(run_cli("run ghk --plot no/such/folder/fig.svg").status, 1);
}

}  // namespace
}  // namespace kv
