// Each parameter's profile is walked outward from the optimum in both directions: steps of
// about half a standard error while the refitted sum of squares stays below the threshold,
// growing steps once it is above (so that a second region further out is still found), each
// crossing of the threshold located by regula falsi on sqrt(SS - SS_min), which is close to
// linear in the parameter near the optimum. A walk keeps one model for all its refits, so that a
// model that carries its solutions from one evaluation to the next starts each refit from the
// last one's, and each refit starts from the others' values extrapolated along the walk.
#include "fit/profile_intervals.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <thread>
#include <utility>

#include "fit/fit_statistics.h"

namespace kv {
namespace {

constexpr int kCrossingRefinements = 6;
constexpr int kMaxStepsOutside = 12;  // steps beyond the last crossing, looking for another region
constexpr int kMaxSteps = 200;

// The model (the walk's, not owned) with parameter j held at `value` and the others free.
class HeldResiduals final : public ResidualFunction {
 public:
  HeldResiduals(ResidualFunction& inner, std::size_t j, double value)
      : inner_(inner), j_(j), value_(value) {}
  bool residuals(const std::vector<double>& x, std::vector<double>& out) override {
    full_.resize(x.size() + 1);
    for (std::size_t k = 0, i = 0; k < full_.size(); ++k) full_[k] = k == j_ ? value_ : x[i++];
    return inner_.residuals(full_, out);
  }
  // The model's own derivatives, with the held parameter's column taken out.
  bool jacobian(const std::vector<double>& x, std::vector<double>& jacobian,
                std::vector<bool>& filled) override {
    const std::size_t p = x.size();
    const std::size_t rows = p == 0 ? 0 : jacobian.size() / p;
    full_.resize(p + 1);
    for (std::size_t k = 0, i = 0; k < full_.size(); ++k) full_[k] = k == j_ ? value_ : x[i++];
    full_jacobian_.assign(rows * (p + 1), 0.0);
    full_filled_.assign(p + 1, false);
    if (!inner_.jacobian(full_, full_jacobian_, full_filled_)) return false;
    for (std::size_t k = 0, i = 0; k < p + 1; ++k) {
      if (k == j_) continue;
      filled[i] = full_filled_[k];
      if (filled[i]) {
        for (std::size_t r = 0; r < rows; ++r) jacobian[r * p + i] = full_jacobian_[r * (p + 1) + k];
      }
      ++i;
    }
    return true;
  }

 private:
  ResidualFunction& inner_;
  std::size_t j_;
  double value_;
  std::vector<double> full_;
  std::vector<double> full_jacobian_;
  std::vector<bool> full_filled_;
};

class Walker {
 public:
  Walker(const ProfileRequest& request, std::size_t j, double threshold, long long budget)
      : request_(request), j_(j), threshold_(threshold), budget_(budget) {}

  ProfileInterval walk() {
    ProfileInterval interval;
    const auto& problem = *request_.problem;
    const double low = problem.lower[j_], high = problem.upper[j_];
    std::vector<std::array<double, 2>> pieces;
    bool complete = true;
    std::vector<const std::vector<double>*> origins{&request_.best};
    for (const auto& m : request_.other_minima)
      if (m.size() == request_.best.size()) origins.push_back(&m);
    for (std::size_t o = 0; o < origins.size() && complete; ++o) {
      const std::vector<double>& origin = *origins[o];
      const double x0 = origin[j_];
      const bool is_covered = std::any_of(pieces.begin(), pieces.end(), [&](const auto& piece) {
        return piece[0] <= x0 && x0 <= piece[1];
      });
      if (is_covered) continue;
      best_others_.clear();
      for (std::size_t k = 0; k < origin.size(); ++k)
        if (k != j_) best_others_.push_back(origin[k]);
      double origin_ss = request_.best_sum_of_squares;
      if (o > 0) {
        warm_ = best_others_;
        path_.clear();
        const auto ss = refit(x0);
        if (stopped_) {
          complete = false;
          break;
        }
        if (!ss || *ss > threshold_) continue;
        origin_ss = *ss;
        best_others_ = warm_;
      }
      for (const int direction : {-1, +1}) {
        const double limit = direction < 0 ? low : high;
        double piece_start = x0;
        bool cut = false;
        complete =
            walk_direction(direction, limit, x0, origin_ss, pieces, piece_start, cut) && complete;
        if (cut) (direction < 0 ? interval.is_cut_low : interval.is_cut_high) = true;
      }
    }
    // The pieces of both directions, merged where they meet (both begin at the optimum).
    std::sort(pieces.begin(), pieces.end());
    for (const auto& piece : pieces) {
      if (!interval.pieces.empty() && piece[0] <= interval.pieces.back()[1])
        interval.pieces.back()[1] = std::max(interval.pieces.back()[1], piece[1]);
      else
        interval.pieces.push_back(piece);
    }
    interval.is_complete = complete;
    return interval;
  }

  long long evaluations() const { return evaluations_; }
  const std::optional<std::vector<double>>& better_point() const { return better_; }
  double better_sum_of_squares() const { return better_ss_; }

 private:
  // Walks from the optimum towards `limit`, adding the pieces of the region met on the way as
  // [low, high] pairs. False when the budget or a stop cut the walk short.
  bool walk_direction(int direction, double limit, double x0, double x0_ss,
                      std::vector<std::array<double, 2>>& pieces, double& piece_start, bool& cut) {
    const auto& problem = *request_.problem;
    const double range = problem.upper[j_] - problem.lower[j_];
    const auto& se = request_.standard_errors;
    double step = j_ < se.size() && se[j_] && *se[j_] > 0.0
                      ? std::clamp(0.5 * *se[j_], 1e-4 * range, range / 50.0)
                      : range / 50.0;
    warm_ = best_others_;
    path_ = {{x0, best_others_}};
    double previous = x0;
    double previous_ss = x0_ss;
    bool inside = true;
    int outside_steps = 0;
    const auto close = [&](double end) {
      pieces.push_back({std::min(piece_start, end), std::max(piece_start, end)});
    };
    for (int k = 0; k < kMaxSteps; ++k) {
      if ((limit - previous) * direction <= 0.0) break;
      double value = previous + direction * step;
      if ((limit - value) * direction <= 0.0) value = limit;
      const auto ss = refit(value);
      if (!ss && stopped_) return false;
      const double at = ss.value_or(INFINITY);
      const bool now_inside = at <= threshold_;
      if (now_inside != inside) {
        const double crossing =
            locate_crossing(inside ? previous : value, inside ? previous_ss : at,
                            inside ? value : previous, inside ? at : previous_ss);
        if (stopped_) return false;
        if (inside)
          close(crossing);
        else
          piece_start = crossing;
        inside = now_inside;
        outside_steps = 0;
      }
      previous = value;
      previous_ss = at;
      if (value == limit) break;
      if (!inside) {
        if (++outside_steps > kMaxStepsOutside) break;
        step = std::min(step * 2.0, range / 8.0);
      }
    }
    if (inside) {
      close(previous);
      cut = previous == limit;
    }
    return true;
  }

  // Where the profile crosses the threshold between a point inside (a) and one outside (b).
  double locate_crossing(double a, double ss_a, double b, double ss_b) {
    const double best = request_.best_sum_of_squares;
    const auto g = [&](double ss) {
      return std::isfinite(ss) ? std::sqrt(std::max(ss - best, 0.0)) : INFINITY;
    };
    const double target = std::sqrt(threshold_ - best);
    double ga = g(ss_a) - target, gb = g(ss_b) - target;
    int same_side = 0;
    for (int i = 0; i < kCrossingRefinements; ++i) {
      double x = std::isfinite(gb) && gb != ga ? a + (b - a) * ga / (ga - gb) : 0.5 * (a + b);
      if (!(x > std::min(a, b) && x < std::max(a, b))) x = 0.5 * (a + b);
      const auto ss = refit(x);
      if (stopped_) return a;
      const double gx = g(ss.value_or(INFINITY)) - target;
      if (gx <= 0.0) {
        a = x;
        ga = gx;
        if (++same_side >= 2 && std::isfinite(gb)) gb *= 0.5;  // Illinois: unstick the far end
      } else {
        b = x;
        gb = gx;
        same_side = 0;
      }
    }
    // The crossing lies between a (inside) and b (outside): the interpolated point between them.
    if (std::isfinite(gb) && gb != ga) return a + (b - a) * ga / (ga - gb);
    return 0.5 * (a + b);
  }

  std::optional<double> refit(double value) {
    if (evaluations_ >= budget_ ||
        (request_.control != nullptr && request_.control->stop_requested())) {
      stopped_ = true;
      return std::nullopt;
    }
    const auto& problem = *request_.problem;
    LeastSquaresProblem held;
    held.residual_count = problem.residual_count;
    for (std::size_t k = 0; k < problem.lower.size(); ++k) {
      if (k == j_) continue;
      held.lower.push_back(problem.lower[k]);
      held.upper.push_back(problem.upper[k]);
      if (k < problem.difference_step.size())
        held.difference_step.push_back(problem.difference_step[k]);
    }
    held.initial = predicted(value, held.lower, held.upper);
    if (!model_) model_ = problem.make_residuals();
    ResidualFunction& model = *model_;
    const std::size_t j = j_;
    held.make_residuals = [&model, j, value] {
      return std::make_unique<HeldResiduals>(model, j, value);
    };
    LeastSquaresOptions options;
    options.starts = 1;
    options.threads = 1;
    options.max_iterations = request_.max_iterations;
    options.control = request_.control;
    options.jacobian = false;
    const LeastSquaresResult result = solve_least_squares(held, options);
    evaluations_ += result.evaluations;
    if (result.end == FitEnd::StoppedByUser) {
      stopped_ = true;
      return std::nullopt;
    }
    if (result.best.size() != warm_.size() || !std::isfinite(result.sum_of_squares) ||
        (warm_.empty() && result.end == FitEnd::Failed))
      return std::nullopt;
    warm_ = result.best;
    if (path_.size() == 2) path_.erase(path_.begin());
    path_.push_back({value, warm_});
    // Lower by a share of the threshold's margin that the optimiser's tolerance cannot explain.
    const double best = request_.best_sum_of_squares;
    if (result.sum_of_squares < best - 0.01 * (threshold_ - best) &&
        (!better_ || result.sum_of_squares < better_ss_)) {
      std::vector<double> full;
      for (std::size_t k = 0, i = 0; k < request_.best.size(); ++k)
        full.push_back(k == j_ ? value : warm_[i++]);
      better_ = full;
      better_ss_ = result.sum_of_squares;
    }
    return result.sum_of_squares;
  }

  // The start of the refit at `value`: the other parameters on the line through the last two
  // refitted points of the walk (the tangent of the profile's path), inside their limits; the
  // last refit's values where there is no such line or it would reach more than two of its
  // steps ahead.
  std::vector<double> predicted(double value, const std::vector<double>& lower,
                                const std::vector<double>& upper) const {
    if (path_.size() < 2 || path_[0].others.size() != warm_.size() ||
        path_[1].others != warm_)
      return warm_;
    const double span = path_[1].value - path_[0].value;
    const double t = span != 0.0 ? (value - path_[1].value) / span : 0.0;
    if (!(std::abs(t) <= 2.0)) return warm_;
    std::vector<double> start = warm_;
    for (std::size_t k = 0; k < start.size(); ++k) {
      start[k] = std::clamp(warm_[k] + t * (warm_[k] - path_[0].others[k]), lower[k], upper[k]);
    }
    return start;
  }

  // A refitted point of the walk: the held value and the others' values.
  struct PathPoint {
    double value;
    std::vector<double> others;
  };

  const ProfileRequest& request_;
  std::unique_ptr<ResidualFunction> model_;  // made at the first refit, kept for the walk
  std::vector<PathPoint> path_;              // the last two refitted points, in order
  std::size_t j_;
  double threshold_;
  long long budget_;
  long long evaluations_ = 0;
  bool stopped_ = false;
  std::vector<double> best_others_, warm_;
  std::optional<std::vector<double>> better_;
  double better_ss_ = 0.0;
};

}  // namespace

ProfileResult profile_intervals(const ProfileRequest& request) {
  ProfileResult result;
  const std::size_t p = request.best.size();
  result.intervals.resize(p);
  if (request.problem == nullptr || p == 0 || request.degrees_of_freedom < 1) return result;
  const double threshold =
      profile_threshold(request.best_sum_of_squares, request.degrees_of_freedom);
  const long long budget =
      std::max<long long>(request.evaluation_budget / static_cast<long long>(p), 1);
  std::vector<long long> evaluations(p, 0);
  std::vector<std::optional<std::vector<double>>> better(p);
  std::vector<double> better_ss(p, 0.0);
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t j = next++; j < p; j = next++) {
      Walker walker(request, j, threshold, budget);
      result.intervals[j] = walker.walk();
      evaluations[j] = walker.evaluations();
      better[j] = walker.better_point();
      better_ss[j] = walker.better_sum_of_squares();
    }
  };
  const int thread_count = std::clamp(request.threads, 1, static_cast<int>(p));
  std::vector<std::thread> threads;
  for (int t = 1; t < thread_count; ++t) threads.emplace_back(worker);
  worker();
  for (auto& thread : threads) thread.join();
  for (std::size_t j = 0; j < p; ++j) {
    result.evaluations += evaluations[j];
    if (better[j] && (!result.better_point || better_ss[j] < result.better_sum_of_squares)) {
      result.better_point = better[j];
      result.better_sum_of_squares = better_ss[j];
    }
  }
  return result;
}

}  // namespace kv
