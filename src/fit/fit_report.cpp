// The fit report in words: the outcome sentence, the results table's cells and the statistics
// lines, shared by the fit panels and the command line.
#include "fit/fit_report.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "fit/weighting.h"

namespace kv {
namespace {

std::string number(double x) {
  char buffer[32];
  // Six significant digits without trailing zeros: 0.50 gives "0.5" and 1234567 gives
  // "1.23457e+06".
  std::snprintf(buffer, sizeof buffer, "%.6g", x);
  return buffer;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The last name is joined by "and", the others by commas: "a", "a and b", "a, b and c". An
    // empty list gives an empty text.
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

bool is_nearer_upper(const FitParameterReport& p) {
  // A value exactly midway counts as nearer the lower limit. The callers ask this once is_on_limit
  // is set, so it just names which limit was met.
  return std::abs(p.value - p.high_limit) < std::abs(p.value - p.low_limit);
}

std::string relative_error_percent(const FitParameterReport& p) {
  const auto relative = relative_standard_error(p);
  if (!relative) return "";
  // The ratio is a fraction, so 10.0 stands for 1000 %; 0.734 is written as "73 %".
  if (*relative > 10.0) return "> 1000 %";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.0f %%", 100.0 * *relative);
  return buffer;
}

constexpr double kPoorRelativeStandardError = 0.5;
constexpr double kValueFloorOfRange = 1e-6;

}  // namespace

std::optional<double> relative_standard_error(const FitParameterReport& p) {
  if (!p.standard_error) return std::nullopt;
  // With limits 0 and 100 the floor is 1e-6 * 100 = 1e-4. A value of 1e-9 with a standard error of
  // 2e-5 then gives 0.2 instead of 20000.
  const double size =
      std::max(std::abs(p.value), kValueFloorOfRange * std::abs(p.high_limit - p.low_limit));
  // Reached with a value of 0 and equal limits, where the division would have no meaning.
  if (size == 0.0) return std::nullopt;
  return *p.standard_error / size;
}

void judge_determination(FitParameterReport& p) {
  const auto relative = relative_standard_error(p);
  // Without a relative error the flag becomes false, which is no verdict that the value is well
  // known: is_determined covers the undetermined case. A ratio of exactly 0.5 is not flagged.
  p.is_poorly_determined = relative && *relative > kPoorRelativeStandardError;
}

std::optional<std::string> copy_to_model_refusal(const FitReport& report) {
  // A fit that was stopped or hit its cap is not refused, since it still holds the best point it
  // reached.
  if (report.end != FitEnd::Failed) return std::nullopt;
  return "The fit failed, so nothing was copied to the model: " +
         (report.failure_reason.empty() ? std::string("it found no point with a model result")
                                        : report.failure_reason) +
         ".";
}

std::optional<std::string> copy_to_model_warning(const FitReport& report) {
  std::vector<std::string> undetermined, poor;
  for (const auto& p : report.parameters) {
    if (!p.is_free) continue;
    // An undetermined parameter is named in the first list and never in the second. A region of
    // several pieces counts as poor even when the standard error is small.
    if (!p.is_determined)
      undetermined.push_back(p.name);
    else if (p.is_poorly_determined || p.ci95_pieces.size() > 1)
      poor.push_back(p.name);
  }
  std::string text;
  if (!undetermined.empty())
    text += " The data cannot determine " + joined(undetermined) + ": the copied " +
            (undetermined.size() == 1 ? "value is" : "values are") + " one of many.";
  if (!poor.empty())
    text += " " + joined(poor) + (poor.size() == 1 ? " is" : " are") +
            " poorly determined: see the intervals before using the copied values.";
  if (!report.distinct_minima.empty())
    text += " The data are met equally well at other points (see the outcome).";
  // The sentences above start with a space so that they can follow the opening one directly; no
  // sentence at all means there is nothing to warn about.
  if (text.empty()) return std::nullopt;
  return "Copied to the model." + text;
}

std::string fit_end_text(FitEnd end) {
  // With no default label, compilers can warn when a new FitEnd value is not handled here. Failed
  // leaves the switch so that the function ends in a return on every path.
  switch (end) {
    case FitEnd::Converged:
      return "Converged";
    case FitEnd::IterationCap:
      return "Stopped at the iteration cap";
    case FitEnd::StoppedByUser:
      return "Stopped by the user";
    case FitEnd::Failed:
      break;
  }
  return "Failed";
}

namespace {

// "name value, name value" of the free parameters at `values`.
std::string point_text(const FitReport& report, const std::vector<double>& values) {
  std::string text;
  std::size_t k = 0;
  for (const auto& p : report.parameters) {
    // `values` holds the free parameters alone, so k moves on just for those while the loop passes
    // over held ones. The size test keeps a short vector from being read past its end.
    if (!p.is_free || k >= values.size()) continue;
    text += (text.empty() ? "" : ", ") + p.name + " " + number(values[k++]);
  }
  return text;
}

std::string interval_text(const std::array<double, 2>& interval) {
  return "[" + number(interval[0]) + ", " + number(interval[1]) + "]";
}

}  // namespace

std::string outcome_summary(const FitReport& report) {
  std::string text = fit_end_text(report.end);
  // A failed fit has no point worth describing, so the reason is the whole outcome and the details
  // below are skipped.
  if (report.end == FitEnd::Failed) {
    text += ": " + (report.failure_reason.empty()
                        ? std::string("the optimiser found no point with a model result to "
                                      "improve on")
                        : report.failure_reason);
    // A failure_reason may already bring its own full stop.
    if (text.back() != '.') text += '.';
    return text;
  }
  // Replaces the plain end text instead of adding to it; the full stop follows below for both
  // forms.
  if (report.end == FitEnd::StoppedByUser && report.starts > 1)
    text = "Stopped by the user after " + std::to_string(report.starts_finished) + " of " +
           std::to_string(report.starts) + " starts";
  text += ".";
  if (report.starts > 1) {
    text += " " + std::to_string(report.starts_at_best) + " of " + std::to_string(report.starts) +
            " starts reached the best point.";
    // With 8 starts of which 5 finished, this adds " 3 starts did not finish."
    const int unfinished = report.starts - report.starts_finished;
    if (unfinished > 0)
      text += " " + std::to_string(unfinished) + (unfinished == 1 ? " start" : " starts") +
              " did not finish.";
  }
  if (report.restarts > 0)
    text += " The fit went on from a lower sum of squares met while profiling (" +
            std::to_string(report.restarts) +
            (report.restarts == 1 ? " restart)." : " restarts).");
  if (report.is_restart_capped)
    text += " Profiling still met a lower sum of squares after " +
            std::to_string(report.restarts) +
            " restarts: this is not the best point; fit again with more starts.";
  std::vector<std::string> undetermined;
  for (const auto& p : report.parameters) {
    if (!p.is_free) continue;
    // A parameter can be on a limit and undetermined at once; it is then named in both sentences.
    if (p.is_on_limit)
      text +=
          " " + p.name + " ended on its " + (is_nearer_upper(p) ? "upper" : "lower") + " limit.";
    if (!p.is_determined) undetermined.push_back(p.name);
  }
  if (!undetermined.empty()) text += " The data cannot determine " + joined(undetermined) + ".";
  if (!report.distinct_minima.empty()) {
    // The best point is not in distinct_minima, hence the 1 added: two entries are announced as 3
    // distinct points.
    text += " The data are met equally well at " +
            std::to_string(report.distinct_minima.size() + 1) + " distinct points:";
    // Gathered in table order, because point_text pairs names and values by position alone.
    std::vector<double> best;
    for (const auto& p : report.parameters)
      if (p.is_free) best.push_back(p.value);
    text += " sum of squares " + number(report.statistics.sum_of_squares) + " at " +
            point_text(report, best);
    for (const auto& m : report.distinct_minima)
      text += "; " + number(m.sum_of_squares) + " at " + point_text(report, m.values) + " (" +
              std::to_string(m.starts) + (m.starts == 1 ? " start)" : " starts)");
    text += ". Report the region, not one point.";
  }
  const ResidualPattern& pattern = report.residual_pattern;
  if (pattern.is_systematic) {
    char buffer[200];
    std::snprintf(buffer, sizeof buffer,
                  " The residuals are systematic (%d runs of one sign where %.1f are expected by "
                  "chance; lag-1 correlation %.2f): the model misses a trend in the data.",
                  pattern.runs, pattern.expected_runs, pattern.lag1_correlation);
    text += buffer;
  }
  for (const auto& note : report.interval_notes) text += " " + note;
  return text;
}

namespace {

constexpr int kStandardErrorDigits = 2;
// Fixed notation between these magnitudes, scientific outside them.
constexpr double kSmallestFixed = 1e-4, kLargestFixed = 1e6;

double rounded_at(double x, int last_place) {
  // For x = 0.0334222 and last_place -3 the unit is 0.001, x / unit rounds to 33 and the result is
  // 0.033. A positive last_place rounds left of the decimal point.
  const double unit = std::pow(10.0, last_place);
  const double r = std::round(x / unit) * unit;
  return r == 0.0 ? 0.0 : r;  // no "-0"
}

}  // namespace

std::string number_to_place(double x, int last_place) {
  // Infinity and NaN have no decimal place, and the exponent cast below would be undefined for
  // them.
  if (!std::isfinite(x)) return number(x);
  // The notation is chosen from the rounded number, not from x: 999999.6 at place 0 becomes
  // 1000000, which is no longer below kLargestFixed and so is written in scientific form.
  const double r = rounded_at(x, last_place);
  char buffer[48];
  const double size = std::abs(r);
  if (size == 0.0 || (size >= kSmallestFixed && size < kLargestFixed)) {
    // A place left of the decimal point needs no decimals: 8613 at place 2 has become 8600 and is
    // written "8600".
    std::snprintf(buffer, sizeof buffer, "%.*f", std::max(0, -last_place), r);
  } else {
    const int exponent = static_cast<int>(std::floor(std::log10(size)));
    // The digits after the point reach from the leading digit down to last_place: 8.61e-05 at
    // place -7 has exponent -5, so 2 digits follow.
    std::snprintf(buffer, sizeof buffer, "%.*e", std::max(0, exponent - last_place), r);
  }
  return buffer;
}

RoundedNumbers rounded_to_error(double value, std::optional<double> standard_error) {
  RoundedNumbers out;
  // The place comes from log10 of the standard error, which needs a finite number above 0;
  // anything else falls back to six digits and leaves last_place empty.
  if (!standard_error || !std::isfinite(*standard_error) || *standard_error <= 0.0 ||
      !std::isfinite(value)) {
    out.value = number(value);
    if (standard_error) out.standard_error = number(*standard_error);
    return out;
  }
  const double se = *standard_error;
  // For a standard error of 0.0334222 the floor of log10 is -2 and one more digit gives place -3,
  // so a value of 0.875528 is written 0.876.
  int place = static_cast<int>(std::floor(std::log10(se))) - (kStandardErrorDigits - 1);
  // 9.96 rounds to 10: two significant digits are then one place further left.
  if (rounded_at(se, place) >= std::pow(10.0, place + kStandardErrorDigits)) ++place;
  out.last_place = place;
  out.value = number_to_place(value, place);
  out.standard_error = number_to_place(se, place);
  return out;
}

namespace {

// x must be finite and above 0, which the callers test first. The second step handles a carry:
// 99.7 starts at place 0, rounds to 100, which is 10^2, and so moves to place 1.
int place_of_second_digit(double x) {
  int place = static_cast<int>(std::floor(std::log10(x))) - (kStandardErrorDigits - 1);
  if (rounded_at(x, place) >= std::pow(10.0, place + kStandardErrorDigits)) ++place;
  return place;
}

// The finest distance a row must show: between the value and each end of its region, and
// across and between the region's pieces. Nothing when the region gives no positive distance.
std::optional<double> finest_interval_distance(const FitParameterReport& p) {
  // A region that is one interval has no pieces, so ci95 stands in for it as a single piece.
  std::vector<std::array<double, 2>> pieces = p.ci95_pieces;
  if (pieces.empty() && p.ci95) pieces.push_back(*p.ci95);
  std::vector<double> distances;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // For a value of 0.5 with pieces [0.4, 0.6] and [0.9, 1.0] the distances are 0.1, 0.1 and 0.2,
    // then 0.4, 0.5 and 0.1, and a gap of 0.3; the finest is 0.1. The gap relies on the pieces
    // being in ascending order.
    for (double end : pieces[i]) distances.push_back(std::abs(p.value - end));
    distances.push_back(pieces[i][1] - pieces[i][0]);
    if (i > 0) distances.push_back(pieces[i][0] - pieces[i - 1][1]);
  }
  std::optional<double> finest;
  // A value lying on an end of its interval gives a distance of 0, which says nothing about digits
  // and has no logarithm, so it is passed over.
  for (double d : distances)
    if (d > 0.0 && std::isfinite(d) && (!finest || d < *finest)) finest = d;
  return finest;
}

// `x` at `place`, or finer where that would leave it fewer than `digits` significant digits:
// a number is never shown as one it is not (8.83 as 0, 0.17 as 0).
std::string shown_at(double x, int place, int digits) {
  // The minimum can make the place finer but never coarser. For 8.83 at place 1 with 2 digits, 0 -
  // 1 = -1 wins and "8.8" is shown. Zero is left out because it has no logarithm.
  if (x != 0.0 && std::isfinite(x))
    place = std::min(place, static_cast<int>(std::floor(std::log10(std::abs(x)))) - (digits - 1));
  return number_to_place(x, place);
}

}  // namespace

RoundedRow rounded_row(const FitParameterReport& p, IntervalMethod method) {
  RoundedRow row;
  const bool has_se = p.standard_error && std::isfinite(*p.standard_error) &&
                      *p.standard_error > 0.0 && std::isfinite(p.value);
  std::optional<int> place;
  // The standard error sets the place first; a profile interval with a usable distance then
  // overrides it. A linear interval follows from the standard error and leaves the place alone.
  if (has_se) place = place_of_second_digit(*p.standard_error);
  // Profile intervals, not the linear standard error, say how well the value is known.
  if (method == IntervalMethod::Profile && p.ci95)
    if (const auto finest = finest_interval_distance(p)) place = place_of_second_digit(*finest);
  if (!place) {
    row.value = number(p.value);
    if (p.standard_error) row.standard_error = number(*p.standard_error);
    const auto six = [](const std::array<double, 2>& i) {
      return "[" + number(i[0]) + ", " + number(i[1]) + "]";
    };
    if (p.ci95) {
      row.low = number((*p.ci95)[0]);
      row.high = number((*p.ci95)[1]);
      row.pieces.push_back(six(*p.ci95));
    }
    for (std::size_t i = 0; i < p.ci95_pieces.size(); ++i) {
      // The whole interval was entered above as one piece; the first real piece removes it so that
      // the region is not listed twice.
      if (i == 0) row.pieces.clear();
      row.pieces.push_back(six(p.ci95_pieces[i]));
    }
    return row;
  }
  // A value smaller than its standard error keeps three significant digits.
  const bool is_swamped = has_se && *p.standard_error >= std::abs(p.value);
  // For 0.0123 with a standard error of 0.5 the row's place is -2, but three digits require place
  // -4, so 0.0123 is shown and not 0.01.
  row.value = shown_at(p.value, *place, is_swamped ? 3 : 2);
  // The standard error is rounded at its own second digit, not at the row's place, so a fine
  // profile distance does not lend it extra digits.
  if (p.standard_error)
    row.standard_error = has_se ? number_to_place(*p.standard_error,
                                                  place_of_second_digit(*p.standard_error))
                                : number(*p.standard_error);
  const auto piece = [&](const std::array<double, 2>& i) {
    return "[" + shown_at(i[0], *place, 2) + ", " + shown_at(i[1], *place, 2) + "]";
  };
  // low and high stay the ends of the whole interval even when the region has several pieces; the
  // gaps show up in `pieces` alone.
  if (p.ci95) {
    row.low = shown_at((*p.ci95)[0], *place, 2);
    row.high = shown_at((*p.ci95)[1], *place, 2);
    if (p.ci95_pieces.size() > 1)
      for (const auto& i : p.ci95_pieces) row.pieces.push_back(piece(i));
    else
      row.pieces.push_back(piece(*p.ci95));
  }
  return row;
}

std::vector<ReportRow> report_rows(const FitReport& report, ReportDigits digits) {
  std::vector<ReportRow> rows;
  rows.reserve(report.parameters.size());
  for (const auto& p : report.parameters) {
    ReportRow row;
    row.name = p.name;
    row.label = p.label.empty() ? p.name : p.label;
    row.unit = p.unit;
    if (digits == ReportDigits::ByStandardError) {
      const RoundedRow rounded = rounded_row(p, report.interval_method);
      row.value = rounded.value;
      row.standard_error = rounded.standard_error;
      // Pieces are joined as a union, "[a, b] ∪ [c, d]"; with no piece the cell stays empty.
      for (std::size_t i = 0; i < rounded.pieces.size(); ++i)
        row.ci95 += (i ? " ∪ " : "") + rounded.pieces[i];
      row.ci95_low = rounded.low;
      row.ci95_high = rounded.high;
    } else {
      row.value = number(p.value);
      if (p.standard_error) row.standard_error = number(*p.standard_error);
      if (p.ci95) {
        if (p.ci95_pieces.size() > 1) {
          for (std::size_t i = 0; i < p.ci95_pieces.size(); ++i)
            row.ci95 += (i ? " ∪ " : "") + interval_text(p.ci95_pieces[i]);
        } else {
          row.ci95 = interval_text(*p.ci95);
        }
        row.ci95_low = number((*p.ci95)[0]);
        row.ci95_high = number((*p.ci95)[1]);
      }
    }
    std::vector<std::string> remarks;
    // A held variable gets this one remark, since the others describe what the fit found for a
    // free one.
    if (!p.is_free) {
      remarks.push_back("held");
    } else {
      if (!p.is_determined) remarks.push_back("undetermined");
      if (p.is_on_limit)
        remarks.push_back(is_nearer_upper(p) ? "on upper limit" : "on lower limit");
      // The case of both limits is tested first, or the single-limit branches would hide it.
      if (p.is_ci_cut_low && p.is_ci_cut_high)
        remarks.push_back("interval cut at both limits");
      else if (p.is_ci_cut_low)
        remarks.push_back("interval cut at the lower limit");
      else if (p.is_ci_cut_high)
        remarks.push_back("interval cut at the upper limit");
      if (p.ci95_pieces.size() > 1)
        remarks.push_back(std::to_string(p.ci95_pieces.size()) + " separate regions");
      if (p.is_poorly_determined) {
        // The percentage is empty when no relative error can be formed; the remark then goes
        // without the bracket.
        const std::string percent = relative_error_percent(p);
        remarks.push_back(percent.empty() ? "poorly determined"
                                          : "poorly determined (SE " + percent + ")");
      }
    }
    for (std::size_t i = 0; i < remarks.size(); ++i) row.remark += (i ? "; " : "") + remarks[i];
    // An interval cut by a limit earns a remark but does not by itself mark the row, and a held
    // variable is never marked.
    row.is_flagged = p.is_free && (!p.is_determined || p.is_on_limit || p.is_poorly_determined ||
                                   p.ci95_pieces.size() > 1);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::string> statistics_lines(const FitReport& report) {
  const auto& s = report.statistics;
  std::vector<std::string> lines;
  // Weighted residuals are divided by their sigma and have no unit, so the lines below drop pA and
  // pA² whenever a weighting is in force.
  const bool is_weighted = report.weighting != FitWeighting::None;
  lines.push_back("Error model: " + weighting_description(report.weighting));
  for (const std::string& note : report.weighting_notes) lines.push_back(note);
  lines.push_back(std::string("Intervals: ") +
                  (report.interval_method == IntervalMethod::Profile
                       ? "profile likelihood (each parameter stepped, the others refitted, "
                         "bounded by the F test on the sum of squares)"
                       : "linear (from the Jacobian at the optimum)"));
  lines.push_back("Points: " + std::to_string(s.points));
  lines.push_back("Free parameters: " + std::to_string(s.free_parameters) +
                  " (degrees of freedom: " + std::to_string(s.degrees_of_freedom) + ")");
  lines.push_back(is_weighted ? "Weighted sum of squares: " + number(s.sum_of_squares)
                              : "Sum of squares: " + number(s.sum_of_squares) + " pA²");
  lines.push_back((is_weighted ? "Weighted residual SD: " : "Residual SD: ") +
                  (s.residual_sd ? number(*s.residual_sd) + (is_weighted ? "" : " pA")
                                 : "none (no degrees of freedom)"));
  if (s.chi_square && s.chi_square_p_value)
    lines.push_back(
        "Chi-square: " + number(*s.chi_square) + " with " + std::to_string(s.degrees_of_freedom) +
        " degrees of freedom, p = " + number(*s.chi_square_p_value) +
        (*s.chi_square_p_value < 0.05 ? " (the model or the SDs do not account for the scatter)"
                                      : ""));
  bool has_undetermined = false;
  // The rank is printed just when a free parameter is undetermined; otherwise it would add nothing
  // to the count of free parameters.
  for (const auto& p : report.parameters) has_undetermined |= p.is_free && !p.is_determined;
  if (has_undetermined)
    lines.push_back("Jacobian rank: " + std::to_string(s.jacobian_rank) + " of " +
                    std::to_string(s.free_parameters));
  // The correlation matrix has rows for free parameters alone, so this list turns its indices back
  // into names. The pointers refer into `report` and must not outlive it.
  std::vector<const FitParameterReport*> free;
  for (const auto& p : report.parameters)
    if (p.is_free) free.push_back(&p);
  // Starting b at a + 1 takes a pair once and skips the diagonal. Both sizes bound the loops, so
  // an empty or smaller matrix just yields fewer lines.
  for (std::size_t a = 0; a < s.correlation.size() && a < free.size(); ++a) {
    for (std::size_t b = a + 1; b < s.correlation[a].size() && b < free.size(); ++b) {
      const double r = s.correlation[a][b];
      // Undetermined parameters have NaN here and are passed over. The size of r counts, not its
      // sign: -0.95 is listed, 0.9 exactly is not.
      if (std::isfinite(r) && std::abs(r) > 0.9)
        lines.push_back("Correlation " + free[a]->name + " / " + free[b]->name + ": " + number(r));
    }
  }
  return lines;
}

}  // namespace kv
