// A fit's report as the command line prints it: the outcome, the results table with aligned
// columns and the statistics lines as text, or the same facts as JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

#include "fit/fit_report.h"

namespace kv::cli {

// "outcome: ...", the results table (a '*' marks an undetermined, poorly determined or on-limit
// parameter) and the statistics lines.
void print_report_text(const FitReport& report, std::ostream& out);

// "outcome", "parameters", "statistics" and "residuals" of the report, added to `json` in that
// order. Values that do not exist (the standard error of an undetermined or held parameter, a
// residual SD without degrees of freedom, correlations of undetermined parameters) are null.
void add_report_json(const FitReport& report, nlohmann::ordered_json& json);

}  // namespace kv::cli
