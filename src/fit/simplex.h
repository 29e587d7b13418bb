// Downhill simplex minimiser (Nelder and Mead: reflect, expand, contract, shrink) over the
// fixed tables of the model state, with a random first simplex inside the parameter limits,
// parameter-by-parameter probes before convergence is accepted, and a limit penalty.
#pragma once

#include <cstdint>
#include <string_view>

#include "fit/fit_end.h"
#include "state/messages.h"
#include "state/model_state.h"
#include "state/run_control.h"

namespace kv {

// "Converge", "Max iterations", "Interrupt" or "Failed": the line a run appends to the result box.
std::string_view result_word(FitEnd result);

// What a fit supplies to the minimiser. A column k is a vertex 0 .. ndim-1 or the trial column
// ndim+1 of the vertex table.
class FitProblem {
 public:
  virtual ~FitProblem() = default;
  // Sets nvar, step[1..nvar], hiloparameter[1..nvar] and the seed vertex[1..nvar][0].
  virtual void exp_seeds() = 0;
  // Stores the sum of squares of column k, limit penalty included, in vertex[0][k]. It may
  // change the column's parameters in place; the minimiser uses them as they stand afterwards.
  virtual void sumofsquares(int k) = 0;
};

// What a minimisation gave: its outcome, the best vertex (its column in the vertex table holds
// the parameters, its model curve is left in the fit's arrays), its sum of squares and the
// evaluation count.
struct SimplexRun {
  FitEnd result = FitEnd::IterationCap;
  int best_column = 0;
  double sum_of_squares = 0.0;
  int evaluations = 0;
  Messages messages;  // console lines
};

struct SimplexOptions {
  // The stop-at-convergence switch: the run ends where it would have probed for convergence,
  // reported like a passed cap.
  bool stop_at_convergence = false;
};

// Wichmann-Hill generator (Applied Statistics AS 183) kept in single precision.
// Seeds seed1..seed3 from an integer generator started with the clock in seconds.
void init_seeds(ModelState& state);
// The same with the integer generator started from rng_seed: a repeatable fit.
void init_seeds(ModelState& state, std::uint32_t rng_seed);
// Each seed is the next integer of next_integer() modulo 100. A seed of 0 stays 0 for ever, so
// three zero seeds leave no deviate in (0, 1): such a triple is drawn again.
template <class IntegerSource>
void seed_generator(MinimiserState& m, IntegerSource&& next_integer) {
  do {
    m.seed1 = static_cast<float>(next_integer() % 100u);
    m.seed2 = static_cast<float>(next_integer() % 100u);
    m.seed3 = static_cast<float>(next_integer() % 100u);
  } while (m.seed1 == 0.0f && m.seed2 == 0.0f && m.seed3 == 0.0f);
}
// The next uniform deviate, strictly inside (0, 1).
double strandom(MinimiserState& m);

// The penalty on the sum of squares of column k while limits are enforced (FITLIMITS): for each
// parameter beyond a limit by d, S = 1000 S when d <= 1, S = S + 100 d S when d > 1.
double apply_limit_penalty(const ModelState& state, int k, double sum_of_squares);

// Asks the fit for its seeds and builds the first simplex around them, scattered at random
// inside the limits, with the sum of squares of every vertex.
void firstvertex(ModelState& state, FitProblem& problem);
// Trial point c (1 - a) + a p_h through the face opposite vertex h (c: centroid of the others);
// replaces h when its sum of squares is strictly lower.
void refcon(ModelState& state, FitProblem& problem, int h, float a);
// Probes parameter j of column k by +step[j] s^2, then -step[j] s^2; keeps a move that does not
// raise the sum of squares.
void localsearch(ModelState& state, FitProblem& problem, int k, int j, float scale);
// Runs the minimisation from the simplex that firstvertex built. Twice an iteration it reports
// its progress (evaluations done of the cap) through `control` and then ends with Interrupt if
// a stop was asked for since the iteration began; `control` may be null.
SimplexRun simplex(ModelState& state, FitProblem& problem, const SimplexOptions& options,
                   const RunControl* control);

}  // namespace kv
