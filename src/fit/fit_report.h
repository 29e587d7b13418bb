// What a fit of any model (Woodhull, barrier, PNP) reports: how it ended, every variable with
// its value, standard error and 95 % interval, the statistics of the residuals, and the
// residuals themselves. The command line prints it and the fit panels show it as a table.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "fit/fit_end.h"
#include "state/messages.h"

namespace kv {

// The error model of a fit: how much each measured point counts.
enum class FitWeighting {
  None,      // equal errors at every point
  Relative,  // errors proportional to the current: sigma_i = max(|y_i|, floor)
  Sd,        // errors given with the curve: sigma_i = SD_i
};

// How the 95 % intervals were found: from the Jacobian at the optimum, or by profiling the sum
// of squares (each parameter stepped, the others refitted).
enum class IntervalMethod { Linear, Profile };


struct FitParameterReport {
  std::string name;   // the model state's name, e.g. "barrier_ga1", "pore_radius"
  std::string label;  // as the fit panel labels it, e.g. "Ion 1 outer barrier", "Kd at 0 mV"
  std::string unit;   // "kT", "fraction", "e", "Å", "M", "" for a pure number
  double value = 0.0;
  double low_limit = 0.0, high_limit = 0.0;
  bool is_free = true;        // false: held at its value
  bool is_on_limit = false;   // free and ended at (within 1e-6 of the range of) a limit
  bool is_determined = true;  // false: the data cannot determine it (rank-deficient Jacobian)
  std::optional<double> standard_error;  // free and determined only
  // The 95 % interval within the limits: value -/+ t(0.975, dof) * standard error (linear), or
  // the hull of the profile region. Either is clipped to the limits.
  std::optional<std::array<double, 2>> ci95;
  // The profile region when it is not one interval (a second, mirrored minimum): its pieces in
  // ascending order; empty when the region is the interval ci95.
  std::vector<std::array<double, 2>> ci95_pieces;
  bool is_ci_cut_low = false, is_ci_cut_high = false;  // a limit cuts the interval there
  bool is_poorly_determined = false;                   // relative standard error above 50 %
};

// A point other than the best where starts ended with a sum of squares that the data cannot
// tell from the best one, but with parameters that differ beyond their intervals.
struct DistinctMinimum {
  double sum_of_squares = 0.0;
  std::vector<double> values;  // the free parameters, in table order
  int starts = 0;              // starts that ended there
};

// A pattern in the residuals that chance would rarely give: too few runs of one sign, or a
// strong lag-1 autocorrelation, within the curves.
struct ResidualPattern {
  bool is_systematic = false;
  int runs = 0;
  double expected_runs = 0.0;
  double runs_z = 0.0;  // (runs - expected) / SD of the runs count under chance
  double lag1_correlation = 0.0;
};

// One measured point beside the model: curve is the 0-based index of the fitted curve.
struct FitResidual {
  int curve = 0;
  double voltage_mV = 0.0;
  double measured_pA = 0.0;
  double model_pA = 0.0;
};

struct FitStatistics {
  int points = 0;
  int free_parameters = 0;
  int degrees_of_freedom = 0;  // points - free parameters
  // pA^2 without weights; with weights the weighted sum sum((r_i / sigma_i)^2), a pure number
  double sum_of_squares = 0.0;
  std::optional<double> residual_sd;  // sqrt(SS / dof), pA or weighted; none without dof
  // sd weights: chi-square = the weighted sum of squares, and the probability of one at least
  // as large by chance with dof degrees of freedom.
  std::optional<double> chi_square, chi_square_p_value;
  int jacobian_rank = 0;
  // Correlations of the free parameters, in their order in `parameters`; NaN in the rows and
  // columns of undetermined parameters.
  std::vector<std::vector<double>> correlation;
};

// A fit that profiling finds short of its best point goes on from the better point at most this
// many times.
inline constexpr int kMaxFitRestarts = 5;

struct FitReport {
  std::string model;  // "woodhull", "barrier" or "pnp"
  FitEnd end = FitEnd::Failed;
  int starts = 0;           // starts asked for
  int starts_finished = 0;  // starts that ran to their end (not stopped)
  // finished starts whose sum of squares is within 1e-4 (relative) of the best, or within 1e-12
  // of the starting sums of squares when the best is a perfect fit
  int starts_at_best = 0;
  int evaluations = 0;  // model curves computed, all starts together
  // Times the fit went on from a lower sum of squares that profiling met after the starts
  // (at most kMaxFitRestarts); capped: profiling still met one after the last of them.
  int restarts = 0;
  bool is_restart_capped = false;
  std::vector<FitParameterReport>
      parameters;  // every variable of the fit, free and held, in table order
  FitStatistics statistics;
  std::vector<FitResidual> residuals;
  FitWeighting weighting = FitWeighting::None;
  IntervalMethod interval_method = IntervalMethod::Linear;
  std::vector<DistinctMinimum> distinct_minima;
  ResidualPattern residual_pattern;
  std::string failure_reason;  // why a Failed fit failed, in words
  // Notes on the error model (the replicates behind sd weights, ...), one sentence or more each.
  std::vector<std::string> weighting_notes;
  // Notes on the intervals (a profile cut short by its budget, ...), one sentence each.
  std::vector<std::string> interval_notes;
  Messages messages;
};

// Standard error over the size of the value: |value|, or 1e-6 of the limits' range where the
// value lies nearer 0 than that, so that a parameter fitted to about 0 is judged against the
// scale of its limits and not against an arbitrarily small number. Nothing without an SE.
std::optional<double> relative_standard_error(const FitParameterReport& p);
// Sets is_poorly_determined: a relative standard error above 50 %.
void judge_determination(FitParameterReport& p);

// Copy to model: refused after a failed fit (the reason in words); otherwise a warning in
// words when a copied value is undetermined or poorly determined, or the data are met equally
// well elsewhere, and nothing when the values can be taken as they are.
std::optional<std::string> copy_to_model_refusal(const FitReport& report);
std::optional<std::string> copy_to_model_warning(const FitReport& report);

// "Converged", "Stopped at the iteration cap", "Stopped by the user", "Failed".
std::string fit_end_text(FitEnd end);

// The outcome in words, one sentence per fact, e.g. "Converged. 5 of 8 starts reached the best
// sum of squares. barrier_dd3 ended on its upper limit." A single start says nothing of starts.
std::string outcome_summary(const FitReport& report);

// How the numbers of a results table are written: with 6 significant digits, or as a value
// is published beside its standard error (see rounded_to_error).
enum class ReportDigits { Six, ByStandardError };

// A value and its standard error as they are published: the SE with 2 significant digits, the
// value (and the ends of its interval) rounded to the same decimal place, e.g. 0.875528 ± 0.0334222
// as 0.876 and 0.033, 8.61276e-05 ± 9.9404e-06 as 8.61e-05 and 9.9e-06. Fixed notation for
// magnitudes from 1e-4 to below 1e6, otherwise scientific. Without a finite positive SE the
// value keeps 6 significant digits.
struct RoundedNumbers {
  std::string value, standard_error;
  std::optional<int> last_place;  // decimal exponent of the last digit kept; none: 6 digits
};
RoundedNumbers rounded_to_error(double value, std::optional<double> standard_error);
// `x` written to the decimal place `last_place` (as the value of rounded_to_error).
std::string number_to_place(double x, int last_place);

// A parameter's numbers as a results table shows them. The standard error keeps 2 significant
// digits and sets the decimal place of the value and its interval ends; with profile intervals
// the finest distance between the value, its interval ends and its pieces sets it instead, so
// that the shown value is told apart from every end. A value below its standard error keeps 3
// significant digits, every other nonzero number at least 2: nothing is shown as a number it is
// not. Without a standard error or an interval, 6 significant digits.
struct RoundedRow {
  std::string value, standard_error;
  std::string low, high;            // the ends of the 95 % interval (the hull of its pieces)
  std::vector<std::string> pieces;  // "[low, high]" of each piece, or of the interval
};
RoundedRow rounded_row(const FitParameterReport& p, IntervalMethod method);

// The results table as text cells, one row per variable: name, value, unit, standard error,
// 95 % interval, and a remark ("held", "undetermined", "on lower limit", "on upper limit",
// "poorly determined (SE 73 %)").
struct ReportRow {
  std::string name, label, value, unit, standard_error, ci95, remark;
  std::string ci95_low, ci95_high;  // the ends of the hull, written as the value
  bool is_flagged = false;          // undetermined, on a limit or poorly determined: shown marked
};
std::vector<ReportRow> report_rows(const FitReport& report,
                                   ReportDigits digits = ReportDigits::Six);

// The statistics lines printed under the table: points, free parameters, sum of squares,
// residual SD, and the correlations of magnitude above 0.9.
std::vector<std::string> statistics_lines(const FitReport& report);

}  // namespace kv
