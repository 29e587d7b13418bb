// A fit's results as they leave the program: a title, the results table with the fit panel's
// labels and every value rounded to what its standard error supports, the outcome and the
// statistics, as rows of cells written as CSV (a file) or tab-separated (the clipboard, which
// spreadsheets and word processors paste as a table). The JSON report is that of `fit --json`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fit/fit_report.h"

namespace kv {

using ResultCells = std::vector<std::vector<std::string>>;

// The title row, an empty row, the table (Parameter, Name, Value, Unit, SE, 95 % low, 95 % high,
// 95 % region, Remark) with one row per variable, an empty row, then "Outcome" and each
// statistics line as a name and its value, and a note on the rounding. Every text is UTF-8.
ResultCells fit_results_cells(std::string_view title, const FitReport& report);

// Comma-separated, a cell quoted where it holds a comma, a quote or a line end; one line a row.
std::string csv_text(const ResultCells& rows);
// Tab-separated, tabs and line ends inside a cell replaced by spaces; one line a row.
std::string tab_separated_text(const ResultCells& rows);

}  // namespace kv
