// Whole-file reading and writing for the small text files of the system, and the line
// cursor their readers walk with.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kv::textio {

// Files are read whole up to this size; anything beyond it is not part of any format.
inline constexpr std::size_t kMaxFileBytes = 64u << 20;

// The content, or nothing when the file cannot be opened for reading (or is a directory), with
// the system's reason in `reason` when given.
std::optional<std::string> read_file(const std::string& path, std::string* reason = nullptr);

// Creates or replaces the file with the text. A regular file is replaced as a whole: the text
// goes to a temporary file in the same folder, which is flushed to the disk and renamed over
// the target, so the target is either the old file or the complete new one; on any failure the
// temporary file is removed. A target that exists but is no regular file (a device such as
// /dev/null, a pipe) is written in place. A read-only target is refused. A symbolic link is
// followed and kept: the file it names is replaced, or made when it does not exist yet. Returns
// false on failure, with the system's reason in `reason` when given.
bool write_file(const std::string& path, std::string_view text, std::string* reason = nullptr);

// "cannot write the <what> <path>: <reason>", the message of a file that could not be written.
std::string write_failure(std::string_view what, const std::string& path,
                          const std::string& reason);

// Writes the whole text to an open file descriptor; false with errno set on failure. Tests
// put a failing writer in its place.
using DescriptorWriter = bool (*)(int descriptor, std::string_view text);
bool write_all(int descriptor, std::string_view text);
bool write_file_with(const std::string& path, std::string_view text, std::string* reason,
                     DescriptorWriter writer);

// A file written beside its target under a temporary name, not yet in place: a set of files
// is staged whole, then put in place together, so that a full disk leaves every old file of
// the set as it was. `temporary` is empty for a target written in place (a device, a pipe).
struct StagedFile {
  std::filesystem::path target;
  std::string temporary;
};
// The checks and the writing of write_file_with, up to the rename; nothing on failure (no
// temporary file is left).
std::optional<StagedFile> stage_file(const std::string& path, std::string_view text,
                                     std::string* reason, DescriptorWriter writer = write_all);
// Renames the staged file over its target; on failure the temporary file is removed.
bool commit_staged(const StagedFile& staged, std::string* reason = nullptr);
void discard_staged(const StagedFile& staged);

// Walks a text by lines and white-space-delimited words. A line end (LF or CR LF) is never
// part of what is returned.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  std::size_t position() const { return pos_; }
  void set_position(std::size_t pos) { pos_ = pos; }
  std::string_view text() const { return text_; }

  // Skips spaces, tabs and line ends.
  void skip_space();
  // The rest of the current line; nothing at the end of the text.
  std::optional<std::string_view> line();
  void skip_line() { line(); }
  // The next run of non-space characters after optional white space (empty at the end).
  std::string_view word();

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Text up to its first NUL character: what a C string holding it would show.
std::string_view up_to_nul(std::string_view text);

}  // namespace kv::textio
