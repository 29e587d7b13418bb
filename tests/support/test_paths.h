// Where the tests find the checkout's data (examples/, tests/data/, the golden outputs) and the
// built programs. They are looked up when a test runs, not compiled in, so that a test object
// is the same whichever folder it was built in and a second checkout rebuilds from the
// compiler cache.
//   KV_SOURCE_DIR (environment, set by CTest): the checkout; otherwise the first folder above
//   the running test executable that holds examples/ and tests/data/.
//   The programs are beside the test executable (every executable lands in build/bin).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kv::testing {

inline std::filesystem::path running_executable_dir() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : exe.parent_path();
}

inline const std::string& source_root() {
  static const std::string root = [] {
    if (const char* set = std::getenv("KV_SOURCE_DIR"); set && *set) return std::string(set);
    const auto is_checkout = [](const std::filesystem::path& dir) {
      std::error_code error;
      return std::filesystem::is_directory(dir / "examples", error) &&
             std::filesystem::is_directory(dir / "tests" / "data", error);
    };
    const auto start = running_executable_dir();
    for (auto dir = start; !dir.empty(); dir = dir.parent_path()) {
      if (is_checkout(dir)) return dir.string();
      if (dir == dir.root_path()) break;
    }
    std::fprintf(stderr,
                 "The test data were not found: no folder above %s holds examples/ and "
                 "tests/data/. Run the tests through ctest, or set KV_SOURCE_DIR to the "
                 "checkout.\n",
                 start.c_str());
    return std::string("/KV_SOURCE_DIR-not-set");
  }();
  return root;
}

inline const char* examples_dir() {
  static const std::string path = source_root() + "/examples";
  return path.c_str();
}
inline const char* recordings_dir() {
  static const std::string path = source_root() + "/tests/data/recordings";
  return path.c_str();
}
inline const char* golden_dir() {
  static const std::string path = source_root() + "/tests/cli/golden";
  return path.c_str();
}
inline const char* bin_dir() {
  static const std::string dir = running_executable_dir().string();
  return dir.c_str();
}

}  // namespace kv::testing

#define KV_EXAMPLES_DIR (::kv::testing::examples_dir())
#define KV_RECORDINGS_DIR (::kv::testing::recordings_dir())
#define KV_GOLDEN_DIR (::kv::testing::golden_dir())
#define KV_BIN_DIR (::kv::testing::bin_dir())
