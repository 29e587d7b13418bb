/*
 * Turns a fit report into what a panel can display: table rows, a block of statistics text and
 * residual points. Both tables take their formatted cells from report_rows and pair them by index
 * with the report's parameters, from which a flagged row gets its explanatory note. The functions
 * keep no state of their own; show_report_parts alone writes to the controls, and a null report
 * makes it clear them.
 */
#include "commands/fit_display.h"

#include <cstdio>

namespace kv {
namespace {

std::string number_text(double value) {
  char text[32];
  // Six significant digits, with an exponent for very large or small values: 0.000123456789 gives
  // 0.000123457 and 1234567 gives 1.23457e+06.
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string marked(const ReportRow& row) {
  return row.is_flagged ? std::string(kFlagSign) + row.remark : row.remark;
}

// A note for the pointer over a flagged row: what the mark means for the user.
std::string flag_note(const FitParameterReport& p) {
  // The order of the tests decides which note wins: a variable that is both undetermined and on a
  // limit gets the first text. The last text is the fallback, so call this for flagged parameters
  // only.
  if (!p.is_determined) {
    return "The measured curves cannot determine this variable: its value is one of many that "
           "fit equally well. Hold it, or fit curves measured under other conditions.";
  }
  if (p.is_on_limit) {
    return "The fit ended on a limit of this variable: the best fit may lie beyond it. Widen "
           "the limit on the fit-limits panel if it allows a physical value.";
  }
  return "The standard error exceeds half the value: the curves hardly determine this "
         "variable, often because it trades off against another (see the correlations).";
}

}  // namespace

TableContent report_table(const FitReport& report) {
  TableContent table;
  table.headers = {"Parameter", "Value", "Unit", "SE", "95 % interval", "Remark"};
  const std::vector<ReportRow> rows = report_rows(report, ReportDigits::ByStandardError);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ReportRow& r = rows[i];
    TableRow row;
    row.cells = {r.label, r.value, r.unit, r.standard_error, r.ci95, marked(r)};
    row.is_flagged = r.is_flagged;
    // The note comes from the parameter at the same index as the row; a row without such a
    // parameter keeps its mark but has no note.
    if (r.is_flagged && i < report.parameters.size()) row.note = flag_note(report.parameters[i]);
    table.rows.push_back(std::move(row));
  }
  return table;
}

TableContent model_fit_table(const ModelFitTableInput& in) {
  TableContent table;
  table.headers = {"Free", "Variable", "Unit", "Value",         "Low",
                   "High", "Fitted",   "SE",   "95 % interval", "Remark"};
  const auto variables = fit_variables(in.model);
  std::vector<ReportRow> results;
  // Without a report the results stay empty, no row matches below, and the four result cells keep
  // their empty strings.
  if (in.report != nullptr) results = report_rows(*in.report, ReportDigits::ByStandardError);
  for (std::size_t i = 0; i < variables.size(); ++i) {
    const FitVariable& v = variables[i];
    TableRow row;
    // The input vectors may be shorter than the variable table: a missing entry leaves the box
    // unchecked or the cell empty.
    row.checked = i < in.free.size() && in.free[i];
    row.cells = {std::string(v.label),
                 std::string(v.name),
                 std::string(v.unit),
                 i < in.values.size() ? number_text(in.values[i]) : std::string(),
                 i < in.limits.size() ? number_text(in.limits[i][0]) : std::string(),
                 i < in.limits.size() ? number_text(in.limits[i][1]) : std::string(),
                 "",
                 "",
                 "",
                 ""};
    // The report lists every variable in table order; a row is filled only from its own name.
    if (i < results.size() && results[i].name == v.name) {
      const ReportRow& r = results[i];
      row.cells[6] = r.value;
      row.cells[7] = r.standard_error;
      row.cells[8] = r.ci95;
      row.cells[9] = marked(r);
      row.is_flagged = r.is_flagged;
      if (r.is_flagged) row.note = flag_note(in.report->parameters[i]);
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

std::string statistics_text(const FitReport& report) {
  std::string text;
  for (const std::string& line : statistics_lines(report)) {
    // The break goes before each further line, so the text does not end in an empty line.
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

std::vector<ResidualPoint> residual_points(const FitReport& report,
                                           const std::vector<int>& lists) {
  std::vector<ResidualPoint> points;
  points.reserve(report.residuals.size());
  for (const FitResidual& r : report.residuals) {
    const auto curve = static_cast<std::size_t>(r.curve);
    // List numbers count from 1 and colours from 0: with lists {3, 5}, curve 1 gets colour 4. A
    // curve without a list entry uses its own index as the colour.
    const int color = curve < lists.size() ? lists[curve] - 1 : r.curve;
    // Measured 12 pA against a model value of 10 pA gives +2, so a positive residual means the
    // model lies below the data.
    points.push_back({color, r.voltage_mV, r.measured_pA - r.model_pA});
  }
  return points;
}

void show_report_parts(Ui& ui, const FitReport* report, Ctl statistics, Ctl residuals,
                       const std::string& first_line, const std::vector<int>& lists) {
  std::string text;
  if (report != nullptr) {
    text = first_line.empty() ? statistics_text(*report)
                              : first_line + "\n" + statistics_text(*report);
  }
  ui.panels.set_text(statistics, text);
  // A control without a graph is skipped; its statistics text has been set by then.
  if (Graph* graph = ui.panels.graph(residuals)) {
    const std::vector<ResidualPoint> points =
        report ? residual_points(*report, lists) : std::vector<ResidualPoint>{};
    draw_residuals(*graph, points);
  }
}

}  // namespace kv
