// What a least-squares fit's end says beyond the optimum: chi-square with sd weights, intervals
// kept inside the limits, the distinct points where the starts ended, and patterns in the
// residuals that chance would rarely give.
#pragma once

#include <vector>

#include "fit/fit_report.h"
#include "fit/least_squares.h"

namespace kv {

// With sd weights: chi-square (the weighted sum of squares) and its p-value.
void add_goodness_of_fit(FitReport& report);

// Clips every free parameter's interval (and its pieces) to its limits and marks where a limit
// cuts it.
void clip_intervals_to_limits(FitReport& report);

// Groups the starts' end points: ends whose sums of squares lie within the profile threshold of
// the best (the data cannot tell them apart) but whose values differ from the best point's, in
// some determined parameter, by more than that parameter's interval half-width, are distinct
// minima (one per group, its lowest end). Sets report.distinct_minima and report.starts_at_best
// (starts that ended at the best point). `free` are the report's free parameters in order.
// An optimiser that stops short of the minimum by its own tolerances (a simplex) gives the
// resolution of its ends: sums within `sum_tolerance` of the best are not told apart from it,
// nor values within `relative_value_tolerance` of the best point's.
struct EndResolution {
  double sum_tolerance = 0.0;
  double relative_value_tolerance = 0.0;
};
void find_distinct_minima(FitReport& report, const LeastSquaresResult& solved,
                          EndResolution resolution = {});

// Linear intervals where the starts found distinct minima: each free parameter's region is its
// interval about the best point together with the interval of the same half-width about each
// distinct minimum's value (overlaps merged), so that the mirrored region is shown, not only
// the one about the best point.
void add_mirrored_regions(FitReport& report);

// The step of the measured values as they were written: the largest power of ten that every
// value is a whole multiple of, to the precision of a float (1e-6 for values written to 6
// decimals, at most about 7 significant digits); 0 when none from 1e3 down to 1e-12 is.
double printed_resolution(const std::vector<double>& values);

// Drops the remark of systematic residuals where their SD does not exceed the printed
// resolution of the measured values: data that a model meets to their last digit leave only
// rounding, whose runs are no trend.
void judge_trend_against_resolution(FitReport& report);

// Runs of one sign and lag-1 autocorrelation of the (weighted) residuals within each curve;
// `curve_of_point` gives each residual's curve. Not judged for a fit that meets its data to
// rounding.
ResidualPattern residual_pattern(const std::vector<double>& residuals,
                                 const std::vector<int>& curve_of_point, double data_scale);

}  // namespace kv
