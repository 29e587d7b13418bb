// Replacing a file the user keeps: a write that fails leaves the old file as it was and no
// temporary file behind, and the reason reaches the caller.
#include "io/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

// A disk that fills up after the first few bytes.
bool write_then_fill_up(int descriptor, std::string_view text) {
  textio::write_all(descriptor, text.substr(0, 4));
  errno = ENOSPC;
  return false;
}

std::size_t entries_in(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST(TextFileWrite, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  ScratchDir dir;
  write_file("param.def", "old content\n");
  std::string reason;

  EXPECT_FALSE(textio::write_file_with("param.def", "new content that does not fit\n", &reason,
                                       write_then_fill_up));

  EXPECT_EQ(read_file("param.def"), "old content\n");
  EXPECT_EQ(entries_in("."), 1u);
  EXPECT_EQ(reason, std::strerror(ENOSPC));
}

TEST(TextFileWrite, ReplacesWholeAndKeepsPermissionsAndLinks) {
  ScratchDir dir;
  write_file("curve.iv", "old\n");
  ::chmod("curve.iv", 0640);
  fs::create_symlink("curve.iv", "link.iv");

  ASSERT_TRUE(textio::write_file("link.iv", "MVPA\n0.1, 2.0\n"));

  EXPECT_TRUE(fs::is_symlink("link.iv"));
  EXPECT_EQ(read_file("curve.iv"), "MVPA\n0.1, 2.0\n");
  EXPECT_EQ(fs::status("curve.iv").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entries_in("."), 2u);
}

// A link whose file does not exist yet is followed like any other: the file it names is made
// where the link says (relative to the link's folder), and the link stays a link.
TEST(TextFileWrite, ALinkToAFileStillToBeMadeMakesThatFile) {
  ScratchDir dir;
  fs::create_directory("sub");
  fs::create_symlink("fit.def", "sub/link.def");
  fs::create_symlink("sub/link.def", "chain.def");

  for (const char* name : {"sub/link.def", "chain.def"}) {
    ASSERT_TRUE(textio::write_file(name, std::string(name) + "\n")) << name;
    EXPECT_TRUE(fs::is_symlink(name)) << name;
    EXPECT_EQ(read_file("sub/fit.def"), std::string(name) + "\n") << name;
  }
  EXPECT_FALSE(fs::exists("fit.def"));
  EXPECT_EQ(entries_in("sub"), 2u);
}

TEST(TextFileWrite, ALinkThatLeadsNowhereIsRefusedAndKept) {
  ScratchDir dir;
  fs::create_symlink("no-such-folder/out.iv", "missing.iv");
  fs::create_symlink("loop-b.iv", "loop-a.iv");
  fs::create_symlink("loop-a.iv", "loop-b.iv");
  for (const auto& [name, error] :
       {std::pair{"missing.iv", ENOENT}, std::pair{"loop-a.iv", ELOOP}}) {
    std::string reason;
    EXPECT_FALSE(textio::write_file(name, "text\n", &reason)) << name;
    EXPECT_EQ(reason, std::strerror(error)) << name;
    EXPECT_TRUE(fs::is_symlink(name)) << name;
  }
  EXPECT_EQ(entries_in("."), 3u);
}

TEST(TextFileWrite, RefusedTargetsNameTheReason) {
  ScratchDir dir;
  fs::create_directory("folder");
  write_file("locked.def", "kept\n");
  ::chmod("locked.def", 0444);
  struct Case {
    const char* path;
    std::string reason;
  };
  for (const Case& c :
       {Case{"folder", std::strerror(EISDIR)}, Case{"locked.def", "the file is read-only"},
        Case{"/dev/full", std::strerror(ENOSPC)},
        Case{"no-such-folder/out.iv", std::strerror(ENOENT)}}) {
    std::string reason;
    EXPECT_FALSE(textio::write_file(c.path, "text\n", &reason)) << c.path;
    EXPECT_EQ(reason, c.reason) << c.path;
  }
  EXPECT_EQ(read_file("locked.def"), "kept\n");
  EXPECT_EQ(entries_in("."), 2u);
  // A device that takes the text is written in place, not replaced.
  EXPECT_TRUE(textio::write_file("/dev/null", "text\n"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
}  // namespace kv
