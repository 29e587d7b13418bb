// Bounded nonlinear least squares from several starts spread inside the limits, run on worker
// threads, keeping the best: the optimiser of the barrier and PNP fits. Derivatives come from
// the model where it gives them, else from differences. A run control stops it
// between two model evaluations, and the best point reached so far is kept.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fit/fit_report.h"
#include "state/run_control.h"

namespace kv {

// The model side of a fit: residuals (model - measured, pA) at the free parameters' values.
// Each start gets its own instance, so an instance may keep state between calls (a warm start).
class ResidualFunction {
 public:
  virtual ~ResidualFunction() = default;
  // false when the model has no result at x (the optimiser then refuses the step).
  virtual bool residuals(const std::vector<double>& x, std::vector<double>& out) = 0;
  // Derivatives of the residuals at x, for the columns the model can differentiate: `jacobian`
  // comes sized residual_count x x.size() (row-major); the model fills the columns it can and
  // marks them in `filled` (sized x.size(), all false); the optimiser takes the others by
  // differences. The optimiser mostly asks right after a successful residuals call at the same
  // x, so a model may keep derivatives from that call (checking that x is the same).
  // false when the model has no result at x. The default differentiates nothing.
  virtual bool jacobian(const std::vector<double>& x, std::vector<double>& jacobian,
                        std::vector<bool>& filled) {
    (void)x, (void)jacobian, (void)filled;
    return true;
  }
};

struct LeastSquaresProblem {
  int residual_count = 0;
  std::vector<double> lower, upper;  // limits of the free parameters
  std::vector<double> initial;       // the first start; the others are spread inside the limits
  // Finite-difference step of each free parameter for the Jacobian; 0 or empty: a small
  // fraction of the value, or of the parameter's typical size where the value is near 0. A
  // variable that acts only at grid points (a charge step's edge on the charge profile's grid)
  // needs a step of at least one grid spacing.
  std::vector<double> difference_step;
  // The size a parameter has in its model (e.g. 1 kT for an energy); 0 or empty: the magnitude
  // of its initial value, or 1 where that is 0. Never the width of the limits, which may be
  // arbitrarily wide.
  std::vector<double> typical_size;
  std::function<std::unique_ptr<ResidualFunction>()> make_residuals;
};

// The largest counts a fit accepts: starts x iterations x (2 p + 1) evaluations stay countable
// in an int for up to 9 free parameters.
inline constexpr int kMaxFitStarts = 10000;
inline constexpr int kMaxFitIterations = 10000;

struct LeastSquaresOptions {
  int starts = 8;              // 1 .. kMaxFitStarts
  std::uint32_t rng_seed = 1;  // spreads the starts; the same seed gives the same fit
  int threads = 2;
  int max_iterations = 100;             // per start, 1 .. kMaxFitIterations
  const RunControl* control = nullptr;  // polled before every evaluation; told evaluations done
  bool jacobian = true;  // false: no Jacobian at the best point (a refit that needs only the SS)
  // Relative change of the sum of squares and of the parameters below which a start has
  // converged. The model fits' data hold a few significant digits; reference problems with
  // certified results to 10 digits need about 1e-15.
  double tolerance = 1e-8;
};

// Where one start ended: the lowest sum of squares it evaluated and the point of it.
struct StartEnd {
  int start = 0;  // 0-based, in start order
  FitEnd end = FitEnd::Failed;
  double sum_of_squares = 0.0;
  std::vector<double> x;
};

struct LeastSquaresResult {
  FitEnd end = FitEnd::Failed;  // of the start that gave the best point
  std::vector<double> best;     // lowest sum of squares found (when stopped: so far)
  double sum_of_squares = 0.0;
  std::vector<double> residuals;  // at best
  // residual_count x parameters, row-major, at best; empty if none (a stopped fit returns at once,
  // without it)
  std::vector<double> jacobian;
  int starts = 0, starts_finished = 0, starts_at_best = 0;
  int evaluations = 0;
  std::vector<double> start_sums_of_squares;  // of each start that finished, in start order
  std::vector<StartEnd> start_ends;           // of each start that finished with a point
};

// The point start s (0-based) begins from: start 0 at the initial values clamped into the
// limits, the others a Latin hypercube over the limits (each parameter's range cut into
// starts - 1 strata, one start in each, the strata permuted independently for every parameter).
// Computed on demand, so that no start costs memory before it runs.
std::vector<double> starting_point(const LeastSquaresProblem& problem, int starts, int s,
                                   std::uint32_t rng_seed);

LeastSquaresResult solve_least_squares(const LeastSquaresProblem& problem,
                                       const LeastSquaresOptions& options);

}  // namespace kv
