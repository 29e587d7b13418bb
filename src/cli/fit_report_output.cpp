/*
 * Prints a fit report as text: the outcome line, a seven-column table and the statistics lines.
 * The rows, header included, are gathered before the first is printed, because a column's width is
 * known only once its widest cell has been measured.
 */
#include "cli/fit_report_output.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "fit/weighting.h"

namespace kv::cli {
namespace {

// Characters of UTF-8 text as a terminal shows them: "Å" of the pore radius is one.
std::size_t display_width(const std::string& text) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "Å" is C3 85, two bytes,
  // and counts as one.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Each cell padded to its column's width; the last column unpadded.
std::vector<std::string> aligned_lines(const std::vector<std::array<std::string, 7>>& rows) {
  std::array<std::size_t, 7> width{};
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      width[c] = std::max(width[c], display_width(row[c]));
    }
  }
  std::vector<std::string> lines;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // Two blanks separate the columns. In a column 4 wide, "Å" gets 4 - 1 + 2 = 5 blanks.
      if (c + 1 < row.size()) line += std::string(width[c] - display_width(row[c]) + 2, ' ');
    }
    // An empty remark would leave the padding before it at the line's end. A line of blanks only
    // becomes empty, since npos + 1 is 0.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

void print_report_text(const FitReport& report, std::ostream& out) {
  out << "outcome: " << outcome_summary(report) << '\n';
  std::vector<std::array<std::string, 7>> rows;
  rows.push_back({"", "parameter", "value", "unit", "SE", "95 % interval", "remark"});
  for (const ReportRow& r : report_rows(report, ReportDigits::ByStandardError)) {
    rows.push_back(
        {r.is_flagged ? "*" : "", r.name, r.value, r.unit, r.standard_error, r.ci95, r.remark});
  }
  for (const std::string& line : aligned_lines(rows)) out << line << '\n';
  for (const std::string& line : statistics_lines(report)) out << line << '\n';
}

}  // namespace kv::cli
