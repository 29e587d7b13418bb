// File creation and column reading for the solver files.
#include "io/solver_file_text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "io/number_text.h"

namespace kv {

namespace {

// The first `count` whitespace-separated fields of a line (fewer when the line has fewer).
int split_fields(std::string_view line, std::span<std::string_view> fields) {
  int found = 0;
  std::size_t i = 0;
  while (found < static_cast<int>(fields.size())) {
    while (i < line.size() && numtext::is_space(line[i])) ++i;
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && !numtext::is_space(line[i])) ++i;
    fields[static_cast<std::size_t>(found++)] = line.substr(start, i - start);
  }
  return found;
}

}  // namespace

std::optional<FileError> write_text_file(const std::string& name, std::string_view text) {
  std::FILE* file = std::fopen(name.c_str(), "w");
  if (file == nullptr) return FileError{name, std::strerror(errno)};
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int write_errno = errno;
  // A full disk may only show when the buffered text is flushed at closing.
  if (std::fclose(file) != 0 || !written) {
    return FileError{name, std::strerror(written ? errno : write_errno)};
  }
  return std::nullopt;
}

Messages file_error_messages(const FileError& error, std::string_view abandoned) {
  std::string text = "Error writing " + error.file + ": " + error.reason + ".\n";
  text += abandoned;
  Messages messages;
  messages.popup("! Error", std::move(text));
  return messages;
}

std::optional<double> parse_number(std::string_view token) {
  // "nan" and "inf" are no result: a solver that writes them has failed at that point.
  return numtext::read_number(token);
}

std::optional<int> read_result_columns(const std::string& file, const ColumnReading& how,
                                       std::initializer_list<ColumnTarget> targets) {
  std::ifstream in(file);
  if (!in) return std::nullopt;

  int capacity = how.capacity;
  int widest = 1;
  for (const auto& t : targets) {
    capacity = std::min(capacity, static_cast<int>(t.values.size()));
    widest = std::max(widest, t.column);
  }
  std::vector<std::string_view> fields(static_cast<std::size_t>(widest));
  std::vector<double> values(targets.size());

  std::string line;
  for (int skipped = 0; skipped < how.header_lines && std::getline(in, line); ++skipped) {
  }
  int n = 0;
  while (n < capacity && std::getline(in, line)) {
    const int found = split_fields(line, fields);
    if (found == 0) continue;  // a blank line holds no point
    if (how.stop_at_text_line && !parse_number(fields[0])) break;
    bool complete = true;
    std::size_t j = 0;
    for (const auto& t : targets) {
      const auto value = t.column <= found
                             ? parse_number(fields[static_cast<std::size_t>(t.column - 1)])
                             : std::nullopt;
      if (!value) {
        complete = false;
        break;
      }
      values[j++] = *value;
    }
    if (!complete) continue;
    j = 0;
    for (const auto& t : targets) t.values[static_cast<std::size_t>(n)] = values[j++];
    ++n;
  }
  return n;
}

}  // namespace kv
