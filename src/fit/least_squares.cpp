// Bounded Levenberg-Marquardt from several starts on worker threads. The Jacobian's columns
// that the model cannot give are taken by central differences, one-sided where a limit or a
// point without a model result is within one step. Each start keeps the lowest sum of squares it
// evaluated; the starts are combined in start order afterwards, so the result does not depend on
// which thread ran which start.
#include "fit/least_squares.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstddef>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>

#include "fit/bounded_lm.h"

namespace kv {
namespace {

using Clock = std::chrono::steady_clock;

double sum_of_squares(const std::vector<double>& r) {
  double ss = 0.0;
  for (double v : r) ss += v * v;
  return ss;
}

bool all_finite(const std::vector<double>& r) {
  return std::all_of(r.begin(), r.end(), [](double v) { return std::isfinite(v); });
}

// What all starts share: the evaluation count and the progress reports, sent at most every
// 50 ms from whichever thread evaluates.
class SharedProgress {
 public:
  SharedProgress(const RunControl* control, int total) : control_(control), total_(total) {}

  bool stop_requested() const { return control_ && control_->stop_requested(); }
  int evaluations() const { return evaluations_.load(); }

  void count_evaluation() {
    const int done = ++evaluations_;
    if (!control_) return;
    std::unique_lock lock(report_mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return;
    const auto now = Clock::now();
    if (now - last_report_ < std::chrono::milliseconds(50)) return;
    last_report_ = now;
    control_->report({.done = done, .total = total_, .unit = ProgressUnit::Evaluations});
  }

 private:
  const RunControl* control_;
  int total_;
  std::atomic<int> evaluations_{0};
  std::mutex report_mutex_;
  Clock::time_point last_report_{};
};

// One start's view of the model: residuals with a stop check before each evaluation, a cache of
// the last point (asked for again together with its Jacobian), and the lowest sum of squares
// seen.
class StartModel {
 public:
  StartModel(std::unique_ptr<ResidualFunction> function, int residual_count,
             SharedProgress* progress, bool may_stop)
      : function_(std::move(function)),
        residual_count_(residual_count),
        progress_(progress),
        may_stop_(may_stop) {}

  bool evaluate(const std::vector<double>& x, std::vector<double>& out) {
    if (may_stop_ && progress_->stop_requested()) {
      was_stopped_ = true;
      return false;
    }
    if (has_cache_ && x == cached_x_) {
      out = cached_residuals_;
      return true;
    }
    out.assign(static_cast<std::size_t>(residual_count_), 0.0);
    const bool ok = function_->residuals(x, out) &&
                    out.size() == static_cast<std::size_t>(residual_count_) && all_finite(out);
    progress_->count_evaluation();
    if (!ok) return false;
    cached_x_ = x;
    cached_residuals_ = out;
    has_cache_ = true;
    const double ss = sum_of_squares(out);
    if (!std::isfinite(first_ss_)) first_ss_ = ss;
    if (ss < best_ss_) {
      best_ss_ = ss;
      best_x_ = x;
      best_residuals_ = out;
    }
    return true;
  }

  // The model's own derivatives at x; `filled` marks the columns it gave.
  bool model_jacobian(const std::vector<double>& x, std::vector<double>& jacobian,
                      std::vector<bool>& filled) {
    filled.assign(x.size(), false);
    return function_->jacobian(x, jacobian, filled) && filled.size() == x.size();
  }

  bool was_stopped() const { return was_stopped_; }
  double best_sum_of_squares() const { return best_ss_; }
  double first_sum_of_squares() const { return first_ss_; }
  const std::vector<double>& best_x() const { return best_x_; }
  const std::vector<double>& best_residuals() const { return best_residuals_; }

 private:
  std::unique_ptr<ResidualFunction> function_;
  int residual_count_;
  SharedProgress* progress_;
  bool may_stop_;
  bool was_stopped_ = false;
  bool has_cache_ = false;
  std::vector<double> cached_x_, cached_residuals_;
  double best_ss_ = std::numeric_limits<double>::infinity();
  double first_ss_ = std::numeric_limits<double>::infinity();
  std::vector<double> best_x_, best_residuals_;
};

double difference_step(const LeastSquaresProblem& problem, std::size_t j, double x) {
  if (j < problem.difference_step.size() && problem.difference_step[j] > 0.0)
    return problem.difference_step[j];
  double typical = j < problem.typical_size.size() ? problem.typical_size[j] : 0.0;
  if (!(typical > 0.0)) typical = j < problem.initial.size() ? std::abs(problem.initial[j]) : 0.0;
  if (!(typical > 0.0) || !std::isfinite(typical)) typical = 1.0;
  // About the cube root of the double precision for central differences, on the scale of the
  // value; a value passing near 0 is stepped on a thousandth of its typical size instead.
  return 1e-5 * std::max(std::abs(x), 1e-3 * typical);
}

// Jacobian (row-major, residuals x parameters) at x whose residuals are r0: central differences
// where both neighbours lie inside the limits and have a model result, else one-sided.
bool finite_difference_jacobian(StartModel& model, const LeastSquaresProblem& problem,
                                const std::vector<double>& x, const std::vector<double>& r0,
                                double* jacobian, const std::vector<bool>& skip = {}) {
  const std::size_t n = r0.size(), p = x.size();
  std::vector<double> probe = x, r_plus, r_minus;
  for (std::size_t j = 0; j < p; ++j) {
    if (j < skip.size() && skip[j]) continue;
    const double h = difference_step(problem, j, x[j]);
    const double x_plus = x[j] + h, x_minus = x[j] - h;
    bool has_plus = false, has_minus = false;
    if (x_plus <= problem.upper[j]) {
      probe[j] = x_plus;
      has_plus = model.evaluate(probe, r_plus);
      if (model.was_stopped()) return false;
    }
    if (x_minus >= problem.lower[j]) {
      probe[j] = x_minus;
      has_minus = model.evaluate(probe, r_minus);
      if (model.was_stopped()) return false;
    }
    probe[j] = x[j];
    if (!has_plus && !has_minus) return false;
    for (std::size_t i = 0; i < n; ++i) {
      double d;
      if (has_plus && has_minus)
        d = (r_plus[i] - r_minus[i]) / (x_plus - x_minus);
      else if (has_plus)
        d = (r_plus[i] - r0[i]) / (x_plus - x[j]);
      else
        d = (r0[i] - r_minus[i]) / (x[j] - x_minus);
      jacobian[i * p + j] = d;
    }
  }
  return true;
}

// The Jacobian at x whose residuals are r0: the model's own columns, the others by differences.
bool full_jacobian(StartModel& model, const LeastSquaresProblem& problem,
                   const std::vector<double>& x, const std::vector<double>& r0,
                   std::vector<double>& jacobian) {
  jacobian.assign(r0.size() * x.size(), 0.0);
  std::vector<bool> filled;
  if (!model.model_jacobian(x, jacobian, filled)) return false;
  if (std::all_of(filled.begin(), filled.end(), [](bool f) { return f; })) return true;
  return finite_difference_jacobian(model, problem, x, r0, jacobian.data(), filled);
}

struct StartOutcome {
  bool has_run = false;
  bool is_finished = false;  // ran to its own end, not stopped
  FitEnd end = FitEnd::Failed;
  double best_ss = std::numeric_limits<double>::infinity();
  double first_ss = std::numeric_limits<double>::infinity();  // at its starting point
  std::vector<double> best_x, best_residuals;
};

// A uniform deviate in [0, 1) from the generator's raw output, the same on every platform.
double uniform(std::mt19937& generator) { return generator() / 4294967296.0; }

// A 64-bit mix (splitmix64's finaliser): independent-looking outputs for neighbouring keys.
std::uint64_t mix(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// A permutation of [0, n) chosen by `key`, evaluated at one index: a four-round Feistel network
// on the smallest even power of two holding n, walked until it lands inside [0, n).
std::uint64_t permuted(std::uint64_t index, std::uint64_t n, std::uint64_t key) {
  int half_bits = 1;
  while ((std::uint64_t{1} << (2 * half_bits)) < n) ++half_bits;
  const std::uint64_t mask = (std::uint64_t{1} << half_bits) - 1;
  std::uint64_t v = index;
  do {
    std::uint64_t left = v >> half_bits, right = v & mask;
    for (std::uint64_t round = 0; round < 4; ++round) {
      const std::uint64_t next = left ^ (mix(key ^ (round << 56) ^ right) & mask);
      left = right;
      right = next;
    }
    v = (left << half_bits) | right;
  } while (v >= n);
  return v;
}

// A start whose point has no model result (outside the model's domain, e.g. positions out of
// order) is moved to another point drawn uniformly inside the limits, from a generator of its
// own so that the draw does not depend on the other starts.
constexpr int kStartRedraws = 50;

bool find_valid_start(StartModel& model, const LeastSquaresProblem& problem, int start_index,
                      std::uint32_t rng_seed, std::vector<double>& x) {
  std::vector<double> r;
  if (model.evaluate(x, r)) return true;
  std::mt19937 generator(rng_seed ^ (0x9e3779b9u * static_cast<std::uint32_t>(start_index + 1)));
  for (int attempt = 0; attempt < kStartRedraws && !model.was_stopped(); ++attempt) {
    for (std::size_t j = 0; j < x.size(); ++j)
      x[j] = problem.lower[j] + uniform(generator) * (problem.upper[j] - problem.lower[j]);
    if (model.evaluate(x, r)) return true;
  }
  return false;
}

FitEnd fit_end_of(LmEnd end, bool was_stopped) {
  switch (end) {
    case LmEnd::Converged:
      return FitEnd::Converged;
    case LmEnd::IterationCap:
      return FitEnd::IterationCap;
    case LmEnd::Stopped:
      return FitEnd::StoppedByUser;
    default:
      return was_stopped ? FitEnd::StoppedByUser : FitEnd::Failed;
  }
}

// One Levenberg-Marquardt run from x with the coordinates in `held` kept where they are.
LmResult solve_once(StartModel& model, const LeastSquaresProblem& problem, std::vector<double>& x,
                    const std::vector<int>& held, int max_iterations, double tolerance,
                    SharedProgress& progress) {
  LmModel lm;
  lm.residuals = [&](const std::vector<double>& at, std::vector<double>& r) {
    return model.evaluate(at, r);
  };
  lm.jacobian = [&](const std::vector<double>& at, const std::vector<double>& r,
                    std::vector<double>& jacobian) {
    return full_jacobian(model, problem, at, r, jacobian);
  };
  lm.stop_requested = [&] { return progress.stop_requested(); };
  return bounded_levenberg_marquardt(lm, problem.lower, problem.upper, held,
                                     {.max_iterations = max_iterations,
                                      .function_tolerance = tolerance,
                                      .parameter_tolerance = tolerance}, x);
}

bool is_at_limit(const LeastSquaresProblem& problem, const std::vector<double>& x, std::size_t j) {
  const double tolerance = 1e-12 * (problem.upper[j] - problem.lower[j]);
  return x[j] <= problem.lower[j] + tolerance || x[j] >= problem.upper[j] - tolerance;
}

bool is_at_a_limit(const LeastSquaresProblem& problem, const std::vector<double>& x) {
  for (std::size_t j = 0; j < x.size(); ++j)
    if (is_at_limit(problem, x, j)) return true;
  return false;
}

// The coordinates that belong on a limit at x: those at a limit whose gradient of the sum of
// squares points out of the box. The steps are projected onto the limits, which stalls the
// other coordinates once one of them presses on a limit; holding it there lets them finish.
std::optional<std::vector<int>> active_limits(StartModel& model, const LeastSquaresProblem& problem,
                                              const std::vector<double>& x) {
  std::vector<double> r;
  if (!model.evaluate(x, r)) return std::nullopt;
  const std::size_t n = r.size(), p = x.size();
  std::vector<double> jacobian;
  if (!full_jacobian(model, problem, x, r, jacobian)) return std::nullopt;
  std::vector<int> held;
  for (std::size_t j = 0; j < p; ++j) {
    double gradient = 0.0;
    for (std::size_t i = 0; i < n; ++i) gradient += jacobian[i * p + j] * r[i];
    if (!is_at_limit(problem, x, j)) continue;
    const bool is_upper = x[j] - problem.lower[j] > problem.upper[j] - x[j];
    if ((!is_upper && gradient > 0.0) || (is_upper && gradient < 0.0))
      held.push_back(static_cast<int>(j));
  }
  return held;
}

StartOutcome run_start(const LeastSquaresProblem& problem, const LeastSquaresOptions& options,
                       std::vector<double> x, int start_index, SharedProgress& progress) {
  StartOutcome outcome;
  outcome.has_run = true;
  StartModel model(problem.make_residuals(), problem.residual_count, &progress, true);
  const bool has_start = find_valid_start(model, problem, start_index, options.rng_seed, x);
  if (has_start && !x.empty()) {
    int iterations_left = std::max(options.max_iterations, 1);
    std::vector<int> held;
    // Solves, then holds the coordinates that press on a limit and frees those that no longer
    // do, until the set stays the same (a few rounds at most in practice).
    for (int round = 0; round < 2 * static_cast<int>(x.size()) + 2; ++round) {
      if (held.size() < x.size()) {
        const LmResult lm = solve_once(model, problem, x, held, iterations_left,
                                         options.tolerance, progress);
        iterations_left -= lm.iterations;
        outcome.end = fit_end_of(lm.end, model.was_stopped());
      } else {
        outcome.end = FitEnd::Converged;
      }
      if (outcome.end != FitEnd::Converged || iterations_left <= 0) break;
      if (held.empty() && !is_at_a_limit(problem, x)) break;
      const auto next = active_limits(model, problem, x);
      if (!next || *next == held) break;
      held = *next;
    }
  } else if (has_start) {
    outcome.end = FitEnd::Converged;  // nothing free: the one evaluation is the fit
  }
  if (model.was_stopped() || progress.stop_requested()) {
    if (outcome.end != FitEnd::Converged && outcome.end != FitEnd::IterationCap)
      outcome.end = FitEnd::StoppedByUser;
  }
  outcome.is_finished = outcome.end != FitEnd::StoppedByUser;
  outcome.best_ss = model.best_sum_of_squares();
  outcome.first_ss = model.first_sum_of_squares();
  outcome.best_x = model.best_x();
  outcome.best_residuals = model.best_residuals();
  return outcome;
}

// Starts that reached the same minimum end within the optimiser's tolerances of each other,
// while distinct local minima differ by far more; the floor, relative to the sums of squares at
// the starting points, covers a perfect fit.
bool is_at_best(double ss, double best_ss, double scale_ss) {
  return ss - best_ss <= 1e-4 * best_ss + 1e-12 * scale_ss;
}

}  // namespace

std::vector<double> starting_point(const LeastSquaresProblem& problem, int starts, int s,
                                   std::uint32_t rng_seed) {
  const std::size_t p = problem.lower.size();
  std::vector<double> x(p);
  for (std::size_t j = 0; j < p; ++j) {
    if (s == 0) {
      const double x0 = j < problem.initial.size() ? problem.initial[j] : problem.lower[j];
      x[j] = std::clamp(x0, problem.lower[j], problem.upper[j]);
      continue;
    }
    const auto others = static_cast<std::uint64_t>(std::max(starts - 1, 1));
    const std::uint64_t key = mix((std::uint64_t{rng_seed} << 32) ^ j);
    const std::uint64_t stratum = permuted(static_cast<std::uint64_t>(s - 1), others, key);
    const double jitter =
        static_cast<double>(mix(key ^ (static_cast<std::uint64_t>(s) << 20)) >> 11) * 0x1.0p-53;
    const double u = (static_cast<double>(stratum) + jitter) / static_cast<double>(others);
    x[j] = problem.lower[j] + u * (problem.upper[j] - problem.lower[j]);
  }
  return x;
}

LeastSquaresResult solve_least_squares(const LeastSquaresProblem& problem,
                                       const LeastSquaresOptions& options) {
  LeastSquaresResult result;
  const int starts = std::clamp(options.starts, 1, kMaxFitStarts);
  result.starts = starts;
  const int p = static_cast<int>(problem.lower.size());
  const long long planned = static_cast<long long>(starts) *
                            std::clamp(options.max_iterations, 1, kMaxFitIterations) *
                            (2LL * p + 1);
  SharedProgress progress(options.control, static_cast<int>(std::min<long long>(planned, INT_MAX)));

  std::vector<StartOutcome> outcomes(static_cast<std::size_t>(starts));
  std::atomic<int> next_start{0};
  auto worker = [&] {
    for (int s = next_start++; s < starts; s = next_start++) {
      if (progress.stop_requested()) return;
      outcomes[static_cast<std::size_t>(s)] = run_start(
          problem, options, starting_point(problem, starts, s, options.rng_seed), s, progress);
    }
  };
  const int thread_count = std::clamp(options.threads, 1, starts);
  std::vector<std::thread> threads;
  for (int t = 1; t < thread_count; ++t) threads.emplace_back(worker);
  worker();
  for (auto& thread : threads) thread.join();

  std::optional<std::size_t> best;
  for (std::size_t s = 0; s < outcomes.size(); ++s) {
    const auto& o = outcomes[s];
    if (!o.best_x.empty() || (p == 0 && std::isfinite(o.best_ss))) {
      if (!best || o.best_ss < outcomes[*best].best_ss) best = s;
    }
  }
  result.evaluations = progress.evaluations();
  const bool was_stopped = progress.stop_requested() &&
                           std::any_of(outcomes.begin(), outcomes.end(),
                                       [](const StartOutcome& o) { return !o.is_finished; });
  for (std::size_t s = 0; s < outcomes.size(); ++s) {
    const auto& o = outcomes[s];
    if (!o.has_run || !o.is_finished) continue;
    ++result.starts_finished;
    if (std::isfinite(o.best_ss)) result.start_sums_of_squares.push_back(o.best_ss);
    if (!o.best_x.empty())
      result.start_ends.push_back({static_cast<int>(s), o.end, o.best_ss, o.best_x});
  }
  if (!best) {
    result.end = was_stopped ? FitEnd::StoppedByUser : FitEnd::Failed;
    return result;
  }
  const StartOutcome& winner = outcomes[*best];
  result.end = was_stopped ? FitEnd::StoppedByUser : winner.end;
  result.best = winner.best_x;
  result.sum_of_squares = winner.best_ss;
  result.residuals = winner.best_residuals;
  double scale_ss = 0.0;
  for (const auto& o : outcomes)
    if (std::isfinite(o.first_ss)) scale_ss = std::max(scale_ss, o.first_ss);
  for (double ss : result.start_sums_of_squares)
    if (is_at_best(ss, result.sum_of_squares, scale_ss)) ++result.starts_at_best;

  // The Jacobian for the statistics, by the same rule; a stopped fit returns at once
  // with the best point, without it.
  if (!was_stopped && p > 0 && options.jacobian) {
    SharedProgress final_progress(nullptr, 0);
    StartModel model(problem.make_residuals(), problem.residual_count, &final_progress, false);
    std::vector<double> r0;
    if (model.evaluate(result.best, r0) &&
        !full_jacobian(model, problem, result.best, r0, result.jacobian))
      result.jacobian.clear();
    result.evaluations += final_progress.evaluations();
  }
  return result;
}

}  // namespace kv
