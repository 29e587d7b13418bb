// Downhill simplex minimiser over the vertex table of the model state.
#include "fit/simplex.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>

namespace kv {
namespace {

// A sum of squares that is not a number (an overflowing model) counts as the worst possible
// value: NaN compares false both ways and would freeze the simplex. The value leaves room so
// that the relative spread of two such vertices stays finite.
constexpr double kWorstSumOfSquares = 1e300;

constexpr long kPassesPerIteration = 20;
constexpr long kMinPasses = 1000;

double& sum_of_squares(ModelState& s, int k) { return s.vertex[0][static_cast<std::size_t>(k)]; }
double& value(ModelState& s, int j, int k) {
  return s.vertex[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)];
}
int trial_column(const ModelState& s) { return s.ndim + 1; }
int sums_column(const ModelState& s) { return s.ndim; }

void evaluate(ModelState& s, FitProblem& problem, int k) {
  problem.sumofsquares(k);
  double& y = sum_of_squares(s, k);
  if (!std::isfinite(y)) y = kWorstSumOfSquares;
}

void rebuild_sums(ModelState& s) {
  for (int j = 1; j <= s.nvar; ++j) {
    double sum = 0.0;
    for (int k = 0; k < s.ndim; ++k) sum += value(s, j, k);
    value(s, j, sums_column(s)) = sum;
  }
}

// Relative spread of the simplex; the 1 keeps it finite as the sums of squares approach 0.
double relative_spread(ModelState& s, int hi, int lo) {
  const double y_hi = sum_of_squares(s, hi);
  const double y_lo = sum_of_squares(s, lo);
  return 2.0 * std::abs(y_hi - y_lo) / std::abs(y_hi + y_lo + 1.0);
}

void report_progress(const ModelState& s, const RunControl* control) {
  if (control) control->report({0, 0, s.numeval, s.numiterations, ProgressUnit::Evaluations});
}

}  // namespace

std::string_view result_word(FitEnd result) {
  switch (result) {
    case FitEnd::Converged:
      return "Converge";
    case FitEnd::IterationCap:
      return "Max iterations";
    case FitEnd::StoppedByUser:
      return "Interrupt";
    case FitEnd::Failed:
      return "Failed";
  }
  return "";
}

void init_seeds(ModelState& s) { init_seeds(s, static_cast<std::uint32_t>(std::time(nullptr))); }

void init_seeds(ModelState& s, std::uint32_t rng_seed) {
  std::minstd_rand integers(rng_seed);
  seed_generator(s, [&integers] { return static_cast<std::uint32_t>(integers()); });
}

double strandom(MinimiserState& m) {
  double r = 0.0;
  do {
    m.seed1 = static_cast<float>(std::fmod(171.0 * m.seed1, 30269.0));
    m.seed2 = static_cast<float>(std::fmod(172.0 * m.seed2, 30307.0));
    m.seed3 = static_cast<float>(std::fmod(170.0 * m.seed3, 30323.0));
    r = std::fmod(m.seed1 / 30269.0 + m.seed2 / 30307.0 + m.seed3 / 30323.0, 1.0);
  } while (r == 0.0);
  return r;
}

double apply_limit_penalty(const ModelState& s, int k, double sum) {
  if (!s.FITLIMITS) return sum;
  for (int j = 1; j <= s.nvar; ++j) {
    const double v = s.vertex[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)];
    const auto& limits = s.hiloparameter[static_cast<std::size_t>(j)];
    double excess = 0.0;
    if (v > limits[1]) {
      excess = v - limits[1];
    } else if (v < limits[0]) {
      excess = limits[0] - v;
    } else {
      continue;
    }
    sum = excess <= 1.0 ? 1000.0 * sum : sum + 100.0 * excess * sum;
  }
  return sum;
}

void firstvertex(ModelState& s, FitProblem& problem) {
  problem.exp_seeds();
  // The table has room for the sums and trial columns beside the vertices.
  s.nvar = std::clamp(s.nvar, 1, kMaxFitParameters);
  s.ndim = s.nvar + 1;
  if (s.FITLIMITS) {
    for (int j = 1; j <= s.nvar; ++j) {
      const auto& limits = s.hiloparameter[static_cast<std::size_t>(j)];
      double& seed = value(s, j, 0);
      if (seed > limits[1] || seed < limits[0]) seed = limits[0] + (limits[1] - limits[0]) / 2.0;
    }
  }
  evaluate(s, problem, 0);
  for (int k = 1; k <= s.nvar; ++k) {
    for (int j = 1; j <= s.nvar; ++j) {
      const double r = strandom(s);
      const double p0 = value(s, j, 0);
      const double step = s.step[static_cast<std::size_t>(j)];
      const double d = 0.5 - r;
      // Multiplicative scatter: the seed times step (1 - 2r) below r = 0.5, divided by
      // step (2r - 1) above.
      double v = d > 0.0 ? 2.0 * p0 * d * step : p0 / (step * (-2.0 * d));
      if (p0 == 0.0) v = 0.0;
      if (s.FITLIMITS) {
        const auto& limits = s.hiloparameter[static_cast<std::size_t>(j)];
        if (v > limits[1]) {
          v = p0 + strandom(s) * (limits[1] - p0);
        } else if (v < limits[0]) {
          v = p0 + strandom(s) * (limits[0] - p0);
        }
      }
      value(s, j, k) = v;
    }
    evaluate(s, problem, k);
  }
}

void refcon(ModelState& s, FitProblem& problem, int h, float a) {
  const float f1 = (1.0f - a) / static_cast<float>(s.ndim - 1);
  const float f2 = f1 - a;
  const int t = trial_column(s);
  const int sums = sums_column(s);
  for (int j = 1; j <= s.nvar; ++j) {
    value(s, j, t) =
        value(s, j, sums) * static_cast<double>(f1) - value(s, j, h) * static_cast<double>(f2);
  }
  evaluate(s, problem, t);
  if (sum_of_squares(s, t) < sum_of_squares(s, h)) {
    for (int j = 1; j <= s.nvar; ++j) {
      value(s, j, sums) += value(s, j, t) - value(s, j, h);
      value(s, j, h) = value(s, j, t);
    }
    sum_of_squares(s, h) = sum_of_squares(s, t);
    ++s.numeval;
  }
}

void localsearch(ModelState& s, FitProblem& problem, int k, int j, float scale) {
  const double old_value = value(s, j, k);
  const double old_sum = sum_of_squares(s, k);
  const double move = static_cast<double>(s.step[static_cast<std::size_t>(j)]) *
                      static_cast<double>(scale) * static_cast<double>(scale);
  value(s, j, k) = old_value + move;
  evaluate(s, problem, k);
  if (sum_of_squares(s, k) > old_sum) {
    value(s, j, k) = old_value - move;
    evaluate(s, problem, k);
    if (sum_of_squares(s, k) > old_sum) {
      value(s, j, k) = old_value;
      sum_of_squares(s, k) = old_sum;
    }
  }
  value(s, j, sums_column(s)) += value(s, j, k) - old_value;
}

SimplexRun simplex(ModelState& s, FitProblem& problem, const SimplexOptions& options,
                   const RunControl* control) {
  SimplexRun run;
  s.numeval = 1;
  s.CONVERGE = 0;
  rebuild_sums(s);
  const auto y = [&s](int k) { return sum_of_squares(s, k); };
  int hi = 0, nhi = 0, lo = 0;
  bool done = false;
  bool interrupted = false;
  // The evaluation count grows only with accepted moves: a simplex that accepts none (a flat
  // or not-a-number objective, a tolerance no spread can pass) would never reach the cap, so
  // the passes through the loop are bounded too.
  const long max_passes = kPassesPerIteration * std::max<long>(s.numiterations, 1) + kMinPasses;
  long passes = 0;
  while (!done) {
    if (++passes > max_passes) break;
    report_progress(s, control);
    if (control && control->stop_requested()) {
      interrupted = true;
      break;
    }
    const int previous_lo = lo;
    for (int k = 0; k < s.ndim; ++k) {
      if (y(k) > y(hi)) hi = k;
      if (y(k) < y(lo)) lo = k;
    }
    nhi = lo;
    for (int k = 0; k < s.ndim; ++k) {
      if (y(k) > y(nhi) && k != hi) nhi = k;
    }
    s.fracresidual = relative_spread(s, hi, lo);
    report_progress(s, control);

    // A simplex whose vertices are all not-a-number ties at the worst value: no trial can beat
    // it, and no minimum was found, so the run ends without reporting convergence.
    const bool is_frozen_at_worst = y(lo) >= kWorstSumOfSquares;
    if (s.fracresidual < s.fractolerance && is_frozen_at_worst) done = true;
    // Convergence is accepted only if probing the best vertex finds no lower neighbour.
    if (s.fracresidual < s.fractolerance && !is_frozen_at_worst) {
      for (int j = 1; j <= s.nvar; ++j) localsearch(s, problem, lo, j, 2.0f);
      s.fracresidual = relative_spread(s, hi, lo);
      if (s.fracresidual < s.fractolerance) {
        for (int pass = 0; pass < 8 && s.fracresidual < y(lo) && s.fracresidual < s.fractolerance;
             ++pass) {
          for (int j = 1; j <= s.nvar; ++j) {
            localsearch(s, problem, lo, j, static_cast<float>(3.0 * strandom(s)));
          }
          s.fracresidual = relative_spread(s, hi, lo);
        }
        // The stop-at-convergence switch ends the run here, reported like a passed cap.
        if (options.stop_at_convergence) {
          run.messages.console("stopswitch set");
          break;
        }
        if (s.fracresidual < s.fractolerance) {
          s.CONVERGE = 1;
          done = true;
        }
      }
    }
    if (s.numeval > s.numiterations) done = true;

    refcon(s, problem, hi, -1.0f);
    const double reflected = y(trial_column(s));
    if (reflected <= y(lo)) {
      refcon(s, problem, hi, 2.0f);
    } else if (reflected >= y(nhi)) {
      const double worst_before = y(hi);
      refcon(s, problem, hi, 0.5f);
      if (lo != previous_lo) localsearch(s, problem, lo, s.nvar, 0.55f);
      if (y(trial_column(s)) >= worst_before) {
        for (int k = 0; k < s.ndim; ++k) {
          if (k != lo) {
            for (int j = 1; j <= s.nvar; ++j)
              value(s, j, k) = (value(s, j, k) + value(s, j, lo)) / 2.0;
            evaluate(s, problem, k);
          }
          ++s.numeval;
        }
      }
      rebuild_sums(s);
    }
  }

  for (int k = 0; k < s.ndim; ++k) evaluate(s, problem, k);
  int best = 0;
  for (int k = 1; k < s.ndim; ++k) {
    if (y(k) < y(best)) best = k;
  }
  evaluate(s, problem, best);

  if (s.CONVERGE) {
    run.result = FitEnd::Converged;
  } else if (interrupted) {
    run.result = FitEnd::StoppedByUser;
  }
  run.best_column = best;
  run.sum_of_squares = y(best);
  run.evaluations = s.numeval;
  return run;
}

}  // namespace kv
