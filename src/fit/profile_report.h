// Profile-likelihood intervals put into a fit's report: every free parameter profiled from the
// optimum (and from the distinct minima the report names) within a budget of model
// evaluations, the pieces and the cuts by the limits taken into the report, and notes where a
// profile fell back to the linear interval or met a lower sum of squares.
#pragma once

#include <optional>
#include <vector>

#include "fit/fit_report.h"
#include "fit/least_squares.h"
#include "state/run_control.h"

namespace kv {

struct ProfileSettings {
  const LeastSquaresProblem* problem = nullptr;  // the fit's problem, weights included
  std::vector<double> best;                      // the optimum of the free parameters
  double best_sum_of_squares = 0.0;
  int fit_evaluations = 0;  // the profiles may cost cost_factor times these (at least 100)
  int cost_factor = 20;
  int threads = 2;
  const RunControl* control = nullptr;
};

// A point of the free parameters, met while profiling, whose sum of squares is below the
// optimum's: the fit had not reached its best point and can go on from there.
struct BetterPoint {
  std::vector<double> x;
  double sum_of_squares = 0.0;
};

// Replaces the linear intervals of the report's free parameters by their profile intervals,
// where the profile ends within the budget, and sets the interval method to profile. Returns
// the lowest point met below the optimum, if any (also named in the report's notes).
std::optional<BetterPoint> add_profile_intervals(FitReport& report,
                                                 const ProfileSettings& settings);

}  // namespace kv
