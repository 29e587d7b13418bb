// A small bounded Levenberg-Marquardt for dense problems of a few parameters: a trust region on
// the scaled Gauss-Newton step, steps projected onto the limits, some coordinates held fixed.
#pragma once

#include <functional>
#include <vector>

namespace kv {

// The model as the minimiser sees it: residuals at x (false: no result there, the step is
// refused), and the Jacobian (row-major, residuals x parameters) at the point of the latest
// successful residuals call (false: none, the run fails).
struct LmModel {
  std::function<bool(const std::vector<double>& x, std::vector<double>& residuals)> residuals;
  std::function<bool(const std::vector<double>& x, const std::vector<double>& residuals,
                     std::vector<double>& jacobian)>
      jacobian;
  std::function<bool()> stop_requested;  // polled between iterations; may be empty
};

struct LmSettings {
  int max_iterations = 100;           // trial steps, accepted or refused
  double function_tolerance = 1e-8;   // relative decrease of the cost below which it has converged
  double parameter_tolerance = 1e-8;  // relative step size below which it has converged
  double gradient_tolerance = 1e-14;  // largest projected gradient below which it has converged
};

enum class LmEnd { Converged, IterationCap, Stopped, Failed };

struct LmResult {
  LmEnd end = LmEnd::Failed;
  int iterations = 0;  // trial steps taken
};

// Minimises half the sum of squared residuals from x inside [lower, upper], keeping the
// coordinates in `held` where they are; x ends at the lowest point accepted.
LmResult bounded_levenberg_marquardt(const LmModel& model, const std::vector<double>& lower,
                                     const std::vector<double>& upper, const std::vector<int>& held,
                                     const LmSettings& settings, std::vector<double>& x);

}  // namespace kv
