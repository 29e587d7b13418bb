// A fit's report as the command line prints it: the outcome, the results table with aligned
// columns and the statistics lines as text (the JSON report is requests/fit_report_json.h).
#pragma once

#include <ostream>

#include "fit/fit_report.h"

namespace kv::cli {

// "outcome: ...", the results table (a '*' marks an undetermined, poorly determined or on-limit
// parameter) and the statistics lines.
void print_report_text(const FitReport& report, std::ostream& out);

}  // namespace kv::cli
