#include "io/text_file.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "io/number_text.h"

namespace kv::textio {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::optional<std::string> read_file(const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) return std::nullopt;
  FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  std::string content;
  std::string chunk(1 << 16, '\0');
  while (content.size() < kMaxFileBytes) {
    const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file.get());
    if (n == 0) break;
    content.append(chunk.data(), std::min(n, kMaxFileBytes - content.size()));
  }
  return content;
}

bool write_file(const std::string& path, std::string_view text) {
  FileHandle file(std::fopen(path.c_str(), "w"));
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  return std::fclose(file.release()) == 0 && written;
}

void Cursor::skip_space() { pos_ = numtext::skip_space(text_, pos_); }

std::optional<std::string_view> Cursor::line() {
  if (at_end()) return std::nullopt;
  const std::size_t end = text_.find('\n', pos_);
  std::string_view result = text_.substr(pos_, end == std::string_view::npos ? end : end - pos_);
  pos_ = end == std::string_view::npos ? text_.size() : end + 1;
  if (!result.empty() && result.back() == '\r') result.remove_suffix(1);
  return result;
}

std::string_view Cursor::word() {
  skip_space();
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !numtext::is_space(text_[pos_])) ++pos_;
  return text_.substr(start, pos_ - start);
}

std::string_view up_to_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace kv::textio
