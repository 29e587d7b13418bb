// A fit's report as JSON: the outcome, every parameter with its standard error and 95 %
// interval, the statistics and the residuals; and the reports of the barrier and PNP fits and of
// the Woodhull fit around it.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "fit/fit_report.h"
#include "model_fit/woodhull_fit.h"
#include "model_fit/model_fit.h"
#include "state/model_state.h"

namespace kv {

// "outcome", "parameters", "statistics" and "residuals" of the report, added to `json` in that
// order. Values that do not exist (the standard error of an undetermined or held parameter, a
// residual SD without degrees of freedom, correlations of undetermined parameters) are null.
void add_report_json(const FitReport& report, nlohmann::ordered_json& json);

// The report of a barrier or PNP fit: "model", "curves" (file and list of each pair), the
// report, and "warnings" (what the fit said) when there are any.
nlohmann::ordered_json model_fit_json(std::string_view model, const std::vector<FitPair>& pairs,
                                      const FitReport& report);

// The summary the Woodhull fit has always given: "result", "evaluations", "sum_of_squares",
// "data_vrev_mV", "kd", "zdelta", "scale", and with permeant block "kd2", "z", "delta".
nlohmann::ordered_json woodhull_summary_json(const ModelState& state, const WoodhullFitRun& run);

// The summary followed by "model" and the full report, when the fit made one.
nlohmann::ordered_json woodhull_fit_json(const ModelState& state, const WoodhullFitRun& run);

}  // namespace kv
