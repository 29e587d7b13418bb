// Profile-likelihood intervals: each free parameter stepped away from the optimum, the others
// refitted at every step, and the region where the refitted sum of squares stays below the
// F-test threshold taken as its 95 % interval. The region may be several pieces (a second,
// mirrored minimum) and may run into a limit, which then cuts it.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "fit/least_squares.h"
#include "state/run_control.h"

namespace kv {

struct ProfileRequest {
  const LeastSquaresProblem* problem = nullptr;  // the fit's problem, weights included
  std::vector<double> best;                      // the optimum of the free parameters
  // Other points the data meet about as well (distinct minima of the starts): each is walked
  // from too, so that a narrow second region far from the optimum is not stepped over.
  std::vector<std::vector<double>> other_minima;
  double best_sum_of_squares = 0.0;
  int degrees_of_freedom = 0;
  // Linear standard errors at the optimum (nothing where undetermined): the first step size.
  std::vector<std::optional<double>> standard_errors;
  long long evaluation_budget = 0;  // model evaluations allowed for all profiles together
  int threads = 2;
  int max_iterations = 50;  // per refit
  const RunControl* control = nullptr;
};

struct ProfileInterval {
  bool is_complete = false;  // false: stopped, or the budget ran out before this one ended
  std::vector<std::array<double, 2>> pieces;  // ascending; the hull is the 95 % interval
  bool is_cut_low = false, is_cut_high = false;
};

struct ProfileResult {
  std::vector<ProfileInterval> intervals;  // one per free parameter
  long long evaluations = 0;
  // A point found while profiling whose refitted sum of squares is below the optimum's: the fit
  // had not found the best point.
  std::optional<std::vector<double>> better_point;
  double better_sum_of_squares = 0.0;
};

ProfileResult profile_intervals(const ProfileRequest& request);

}  // namespace kv
