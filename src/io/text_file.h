// Whole-file reading and writing for the small text files of the system, and the line
// cursor their readers walk with.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kv::textio {

// Files are read whole up to this size; anything beyond it is not part of any format.
inline constexpr std::size_t kMaxFileBytes = 64u << 20;

// The content, or nothing when the file cannot be opened for reading (or is a directory).
std::optional<std::string> read_file(const std::string& path);

// Creates or replaces the file with the text; false when it cannot be created or written.
bool write_file(const std::string& path, std::string_view text);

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
