// What the fit panels show of a fit: the results table (the Woodhull panel's of the fitted
// parameters, the barrier and PNP panel's of every variable with its check box and limits), the
// statistics lines and the residual plot.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "fit/fit_report.h"
#include "graph/fit_views.h"
#include "model_fit/fit_variables.h"
#include "ui_port/ui_port.h"

namespace kv {

// The sign before the remark of a flagged row (undetermined, on a limit, poorly determined).
inline constexpr std::string_view kFlagSign = "\u26a0 ";

// The Woodhull panel's table: one row per parameter of the report (its label, value, unit, SE,
// 95 % interval, remark), flagged rows marked. In both tables a fitted value and its interval
// are rounded to what its standard error supports (rounded_to_error).
TableContent report_table(const FitReport& report);

// What the barrier and PNP fit panel shows in its table.
struct ModelFitTableInput {
  FitModel model = FitModel::Barrier;
  std::vector<bool> free;                     // one per variable, table order
  std::vector<double> values;                 // the values a fit starts from
  std::vector<std::array<double, 2>> limits;  // low, high
  const FitReport* report = nullptr;          // nothing: no result shown
};
TableContent model_fit_table(const ModelFitTableInput& input);

// The statistics lines, one per line.
std::string statistics_text(const FitReport& report);

// The residuals of the report, measured - model, for the residual plot; with the fitted
// curves' lists given, each curve is coloured as its list.
std::vector<ResidualPoint> residual_points(const FitReport& report,
                                           const std::vector<int>& lists = {});

// Shows the report's statistics (after `first_line` when it is not empty) and residuals in the
// given controls, coloured by `lists` when given; a null report empties them.
void show_report_parts(Ui& ui, const FitReport* report, Ctl statistics, Ctl residuals,
                       const std::string& first_line = {}, const std::vector<int>& lists = {});

}  // namespace kv
