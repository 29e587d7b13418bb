/*
 * Builds the rows in which a fit's results leave the program, and turns them into text.
 * fit_results_cells settles content, order and rounding once; csv_text and tab_separated_text then
 * take the same rows and differ in how they protect a separator inside a cell. The functions keep
 * no state between calls.
 */
#include "commands/fit_results_export.h"

#include <algorithm>

#include "formats/utf8_text.h"

namespace kv {
namespace {

constexpr std::string_view kRoundingNote =
    "each value and its interval ends to the decimal place of the second significant digit of "
    "its standard error, or with profile intervals of the finest distance between the value and "
    "its interval ends; a value below its standard error keeps 3 significant digits, every "
    "other number at least 2 (values without either: 6 significant digits); the JSON report "
    "holds full precision";

// "Name: value" as two cells; a line without a colon as one.
std::vector<std::string> statistic_cells(const std::string& line) {
  // Splits at the first ": ", so "A: b: c" gives "A" and "b: c", while "12:30" stays one cell.
  const auto colon = line.find(": ");
  if (colon == std::string::npos) return {line};
  return {line.substr(0, colon), line.substr(colon + 2)};
}

bool needs_quotes(std::string_view cell) {
  // Spaces at either end are quoted too, since some readers trim bare cells.
  return cell.find_first_of(",\"\r\n") != std::string_view::npos ||
         (!cell.empty() && (cell.front() == ' ' || cell.back() == ' '));
}

}  // namespace

ResultCells fit_results_cells(std::string_view title, const FitReport& report) {
  ResultCells rows;
  rows.push_back({std::string(title)});
  rows.emplace_back();
  rows.push_back({"Parameter", "Name", "Value", "Unit", "SE", "95 % low", "95 % high",
                  "95 % region", "Remark"});
  for (const ReportRow& r : report_rows(report, ReportDigits::ByStandardError)) {
    rows.push_back({r.label, r.name, r.value, r.unit, r.standard_error, r.ci95_low, r.ci95_high,
                    r.ci95, r.remark});
  }
  rows.emplace_back();
  rows.push_back({"Outcome", outcome_summary(report)});
  for (const std::string& line : statistics_lines(report)) rows.push_back(statistic_cells(line));
  rows.push_back({"Rounding", std::string(kRoundingNote)});
  // Runs last, so that title, table and statistics all pass through the conversion.
  for (auto& row : rows) {
    for (std::string& cell : row) cell = utf8_text(cell);
  }
  return rows;
}

std::string csv_text(const ResultCells& rows) {
  std::string text;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text += ',';
      if (!needs_quotes(row[i])) {
        text += row[i];
        continue;
      }
      text += '"';
      // A quote inside a quoted cell is doubled: a"b becomes "a""b".
      for (char c : row[i]) text += c == '"' ? std::string("\"\"") : std::string(1, c);
      text += '"';
    }
    text += '\n';
  }
  return text;
}

std::string tab_separated_text(const ResultCells& rows) {
  std::string text;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text += '\t';
      std::string cell = row[i];
      // This form has no quoting, so a separator left inside a cell would shift the columns; a CR
      // LF pair becomes two spaces.
      std::replace_if(
          cell.begin(), cell.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; },
          ' ');
      text += cell;
    }
    text += '\n';
  }
  return text;
}

}  // namespace kv
