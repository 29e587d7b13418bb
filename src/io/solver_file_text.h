// Conventions of the files exchanged with the two solver programs: files created with a
// reported reason on failure, and result files read as lines of whitespace-separated numeric
// columns.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "state/messages.h"

namespace kv {

// A solver file that could not be created or written.
struct FileError {
  std::string file;
  std::string reason;  // the operating system's reason, e.g. "Permission denied"
};

// Creates (or replaces) the named file in the working directory with the given text.
std::optional<FileError> write_text_file(const std::string& name, std::string_view text);

// The "! Error" popup for a solver file that could not be written; `abandoned` says which run
// was given up (e.g. "The barrier model was not run.").
Messages file_error_messages(const FileError& error, std::string_view abandoned);

// A number in the whole of a token: fixed or exponent notation, an optional sign; nothing for
// anything else.
std::optional<double> parse_number(std::string_view token);

// Where one column of a result file goes: column number (1 = first) and its destination.
struct ColumnTarget {
  int column = 1;
  std::span<double> values;
};

struct ColumnReading {
  int header_lines = 0;  // lines skipped unread at the top
  // A line whose first field is not a number ends the data (barrier results); otherwise such a
  // line is passed over like any line that lacks a wanted column (PNP results).
  bool stop_at_text_line = false;
  int capacity = 0;  // points kept at most; reading stops there
};

// Reads the wanted columns of every data line into the targets, in file order. A line that
// lacks a wanted column or holds something other than a number there is skipped. Nothing when
// the file cannot be opened; otherwise the number of points read.
std::optional<int> read_result_columns(const std::string& file, const ColumnReading& how,
                                       std::initializer_list<ColumnTarget> targets);

}  // namespace kv
