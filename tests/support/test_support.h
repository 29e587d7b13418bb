// Helpers shared by the tests: a fresh model state on the heap, a scratch working directory,
// and the one place where numerical tolerances are compared.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "state/model_state.h"
#include "test_paths.h"

namespace kv::testing {

// The model state is large (the measured store alone is 320 KiB): keep it off the stack.
inline std::unique_ptr<ModelState> fresh_state() { return std::make_unique<ModelState>(); }

// |actual - expected| <= rel * max(|expected|, floor); floor keeps values near 0 comparable.
inline ::testing::AssertionResult near_rel(double actual, double expected, double rel,
                                           double floor = 1e-300) {
  const double scale = std::max(std::abs(expected), floor);
  if (std::abs(actual - expected) <= rel * scale) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "actual " << actual << " expected " << expected << " relative tolerance " << rel;
}

// A fresh directory under the system's temporary folder that the test works in; the previous
// working directory is restored and the folder removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "kv-";
    if (info) name += std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    // The process id keeps two suites running at once out of each other's folders.
    name += "-" + std::to_string(::getpid());
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_, previous_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The names of everything in the working folder.
inline std::set<std::string> folder_files() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace kv::testing
