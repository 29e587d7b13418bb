// The Woodhull block fit: model function, objective, fit points, seeds and the whole fit.
#include "model_fit/woodhull_fit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fit/fit_analysis.h"
#include "fit/weighting.h"
#include "model_fit/woodhull_profile.h"
#include "model_fit/woodhull_report.h"
#include "models/reversal.h"
#include "models/woodhull_block.h"

namespace kv {
namespace {

std::size_t slot(int i) { return static_cast<std::size_t>(i); }

double& parameter(ModelState& s, int row, int k) { return s.vertex[slot(row)][slot(k)]; }

bool is_marked_for_fitting(const ModelState& s, int list) { return s.use_paramlist[slot(list)] != 0; }

}  // namespace

void woodhull_func(ModelState& s, int k) {
  double& kd_row = parameter(s, 1, k);
  kd_row = std::abs(kd_row);
  const bool is_multwood = s.RAWDATATYPE == RAW_MULTWOOD;
  const int n = std::clamp(s.numfitpts, 0, kMaxFitPoints);
  auto& model = s.fitarray[2];

  if (s.woodhull_internal_external == PERMEANT_BLOCK) {
    const double k1 = parameter(s, 1, k), k2 = parameter(s, 2, k);
    const double z = parameter(s, 3, k), delta = parameter(s, 4, k);
    const double scale = parameter(s, 5, k);
    for (int i = 0; i < n; ++i) {
      if (is_multwood) {
        s.woodhull_external_conc = s.data_conc_external[slot(i)];
        s.woodhull_internal_conc = s.data_conc_internal[slot(i)];
      }
      const double v_mV = s.fitarray[0][slot(i)];
      if (v_mV == s.fit_vrev_mV) {
        model[slot(i)] = 0.0;
        continue;
      }
      const double f =
          woodhull::permeant_unblocked_fraction(k1, k2, z, delta, s.woodhull_internal_conc,
                                                s.woodhull_external_conc, v_mV, s.temperature) *
          scale;
      model[slot(i)] = static_cast<double>(s.data_current[slot(i)]) * f;
    }
    return;
  }

  // One-sided block: the z*delta row stands for z(1 - delta) when the blocker enters from inside.
  const bool is_internal = s.woodhull_internal_external == INTERNAL_BLOCK;
  const double side_sign = is_internal ? -1.0 : 1.0;
  const double kd_zero = parameter(s, 1, k), zd = parameter(s, 2, k);
  const double scale = parameter(s, 3, k);
  for (int i = 0; i < n; ++i) {
    const double v_mV = s.fitarray[0][slot(i)];
    if (v_mV == s.fit_vrev_mV) {
      model[slot(i)] = 0.0;
      continue;
    }
    double blocker_M = is_internal ? s.woodhull_internal_conc : s.woodhull_external_conc;
    if (is_multwood) {
      blocker_M = is_internal ? s.data_conc_internal[slot(i)] : s.data_conc_external[slot(i)];
    }
    const double f = woodhull::one_side_unblocked_fraction(kd_zero, side_sign, zd, blocker_M, v_mV,
                                                           s.temperature);
    model[slot(i)] = static_cast<double>(s.data_current[slot(i)]) * f * scale;
  }
}

FitDataCheck check_woodhull_fit_data(const ModelState& s) {
  FitDataCheck check;
  if (s.RAWDATATYPE != RAW_WOOD && s.RAWDATATYPE != RAW_MULTWOOD) return check;
  if (s.num_data_points > kMaxFitPoints) {
    check.messages.popup("! Error", "The measured curve has " + std::to_string(s.num_data_points) +
                                        " points; a fit takes at most " +
                                        std::to_string(kMaxFitPoints) +
                                        ".\nThin the curve (keep every N-th point), or average "
                                        "the points measured at one voltage (`kestrevane-cli "
                                        "data FILE --average -o OUT`), then choose the fit "
                                        "again.");
    return check;
  }
  check.can_fit = true;
  return check;
}

void load_woodhull_fit_points(ModelState& s) {
  s.numfitpts = std::max(s.num_data_points, 0);
  std::vector<double> unblocked_pA(slot(s.numfitpts));
  for (int i = 0; i < s.numfitpts; ++i) {
    s.fitarray[0][slot(i)] = s.data_voltage[slot(i)];
    s.fitarray[1][slot(i)] = s.data_blocked_current[slot(i)];
    unblocked_pA[slot(i)] = s.data_current[slot(i)];
  }
  s.fit_vrev_mV = zero_crossing(s.fitarray[0].data(), unblocked_pA.data(), s.numfitpts);
}

WoodhullFitValues woodhull_seeds(const ModelState& s) {
  WoodhullFitValues seeds;
  seeds.kd_M = s.kdzero;
  seeds.kd2_M = s.kdzero2;
  seeds.zdelta = s.woodhull_internal_external == INTERNAL_BLOCK
                     ? s.woodhull_z * (1.0 - s.woodhull_delta)
                     : s.woodhull_z * s.woodhull_delta;
  seeds.z = s.woodhull_z;
  seeds.delta = s.woodhull_delta;
  seeds.scale = 1.0;
  return seeds;
}

std::vector<WoodhullFreeParameter> woodhull_free_parameters(const ModelState& s,
                                                            const WoodhullFitValues& v) {
  const WoodhullFreeParameter kd{"kd",
                                 "M",
                                 "Kd at 0 mV",
                                 &WoodhullFitValues::kd_M,
                                 v.kd_M,
                                 s.woodhull_kdzero_min,
                                 s.woodhull_kdzero_max,
                                 2.0f};
  const WoodhullFreeParameter scale{"scale",
                                    "",
                                    "Scale",
                                    &WoodhullFitValues::scale,
                                    v.scale,
                                    s.woodhull_scale_min,
                                    s.woodhull_scale_max,
                                    1.0f};
  if (s.woodhull_internal_external == PERMEANT_BLOCK) {
    return {kd,
            {"kd2", "M", "Kd2", &WoodhullFitValues::kd2_M, v.kd2_M, s.woodhull_kdzero2_min,
             s.woodhull_kdzero2_max, 2.0f},
            {"z", "", "z", &WoodhullFitValues::z, v.z, s.woodhull_z_min, s.woodhull_z_max, 2.0f},
            {"delta", "fraction", "\u03b4", &WoodhullFitValues::delta, v.delta,
             s.woodhull_delta_min, s.woodhull_delta_max, 1.0f},
            scale};
  }
  return {kd,
          {"zdelta", "", "z\u00b7\u03b4", &WoodhullFitValues::zdelta, v.zdelta,
           s.woodhull_zdelta_min, s.woodhull_zdelta_max, 1.0f},
          scale};
}

bool is_held(const std::vector<std::string>& held, const char* name) {
  return std::find(held.begin(), held.end(), name) != held.end();
}

WoodhullFitValues scattered_woodhull_seeds(ModelState& s, const WoodhullFitValues& seeds,
                                           const std::vector<std::string>& held) {
  // A dissociation constant is drawn over at most this many decades below its upper limit.
  constexpr double kMaxDecades = 6.0;
  WoodhullFitValues scattered = seeds;
  for (const WoodhullFreeParameter& p : woodhull_free_parameters(s, seeds)) {
    if (is_held(held, p.name)) continue;
    const double r = strandom(s);
    const bool is_concentration = std::string_view(p.unit) == "M";
    double value = p.low + r * (p.high - p.low);
    if (is_concentration && p.high > 0.0 && p.high > p.low) {
      const double log_high = std::log10(p.high);
      const double log_low = p.low > 0.0 ? std::max(std::log10(p.low), log_high - kMaxDecades)
                                         : log_high - kMaxDecades;
      value = std::pow(10.0, log_low + r * (log_high - log_low));
    }
    scattered.*p.field = value;
  }
  return scattered;
}

void WoodhullFitProblem::exp_seeds() {
  ModelState& s = state_;
  const std::vector<WoodhullFreeParameter> free = woodhull_free_parameters(s, seeds_);
  s.nvar = static_cast<int>(free.size());
  for (int j = 1; j <= s.nvar; ++j) {
    const WoodhullFreeParameter& f = free[slot(j - 1)];
    parameter(s, j, 0) = f.seed;
    s.hiloparameter[slot(j)] = is_held(held_, f.name) ? std::array<double, 2>{f.seed, f.seed}
                                                      : std::array<double, 2>{f.low, f.high};
    s.step[slot(j)] = f.step;
  }
  s.ndim = s.nvar + 1;
}

void WoodhullFitProblem::sumofsquares(int k) {
  ModelState& s = state_;
  woodhull_func(s, k);
  ++curves_computed_;
  for (int list = 1; list <= kNumParamLists; ++list) {
    if (is_marked_for_fitting(s, list) && control_) {
      control_->report({0, 0, s.numeval, s.numiterations, ProgressUnit::Evaluations});
    }
  }
  double sum = 0.0;
  const int n = std::clamp(s.numfitpts, 0, kMaxFitPoints);
  const bool is_weighted = weights_ != nullptr && weights_->size() >= static_cast<std::size_t>(n);
  for (int i = 0; i < n; ++i) {
    double residual = s.fitarray[2][slot(i)] - s.fitarray[1][slot(i)];
    if (is_weighted) residual *= (*weights_)[slot(i)];
    s.fitarray[3][slot(i)] = residual * residual;
    sum += s.fitarray[3][slot(i)];
  }
  parameter(s, 0, k) = apply_limit_penalty(s, k, sum);
}

namespace {

// Progress of a fit of several starts: the evaluations of every start so far against the caps
// of all starts together; a stop asked of `outer` reaches the running start at its next report.
class MultiStartControl {
 public:
  MultiStartControl(const RunControl* outer, int starts, int cap)
      : outer_(outer),
        total_(static_cast<int>(std::min<long long>(
            static_cast<long long>(starts) * std::max(cap, 0), std::numeric_limits<int>::max()))),
        inner_([this](const RunProgress& p) {
          if (!outer_) return;
          RunProgress all = p;
          all.done = done_before_ + p.done;
          all.total = total_;
          outer_->report(all);
          if (outer_->stop_requested()) inner_.request_stop();
        }) {}
  const RunControl* control() const { return outer_ ? &inner_ : nullptr; }
  void start_finished(int evaluations) { done_before_ += evaluations; }

 private:
  const RunControl* outer_;
  int total_;
  int done_before_ = 0;
  RunControl inner_;
};

// The minimiser's tables of a start, kept while the other starts run.
struct StartResult {
  MinimiserState tables;
  SimplexRun run;
  WoodhullFitValues seeds;
};

// Whether two sums of squares (pA^2) are the same minimum: their spread measured as the simplex
// measures its own, 2 |a - b| / (a + b + 1), within the 1e-4 the report uses. The 1 pA^2 keeps
// curves fitted to their rounding (sums of 1e-7 and 1e-6) from counting as disagreeing starts.
bool is_at_best(double sum, double best) {
  return 2.0 * std::abs(sum - best) <= 1e-4 * std::abs(sum + best + 1.0);
}

// 1/sigma of every fit point under the error model; the refusal in words when the curve
// cannot be weighted so.
std::vector<double> woodhull_point_weights(const ModelState& s, FitWeighting weighting,
                                           std::optional<std::string>& refusal) {
  const int n = std::clamp(s.numfitpts, 0, kMaxFitPoints);
  std::vector<double> measured(slot(n)), sd(slot(n), 0.0);
  for (int i = 0; i < n; ++i) {
    measured[slot(i)] = s.fitarray[1][slot(i)];
    if (s.RAWDATASD) sd[slot(i)] = s.data_blocked_current_sd[slot(i)];
  }
  PointWeights weights = point_weights(weighting, measured, sd, [&](std::size_t i) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "point %zu (%g mV)", i + 1, s.fitarray[0][i]);
    return std::string(buffer);
  });
  refusal = std::move(weights.refusal);
  return weights.weights;
}

}  // namespace

namespace {

// The starts run so far: the best of them with its tables, where each ended, the model curves
// computed, and whether a stop ended them.
struct WoodhullStarts {
  std::optional<StartResult> best;
  LeastSquaresResult ends;  // start_ends only
  int curves = 0;
  bool is_stopped = false;
};

// What every start of one fit shares.
struct WoodhullFitContext {
  const WoodhullFitSettings& settings;
  const std::vector<double>& weights;
  MultiStartControl& multi_start;
  const RunControl* start_control;
  const RunControl* control;
};

// One simplex run from `seeds`; `start` < 0 marks a restart from a better point, which is no
// start of its own among the ends.
void run_woodhull_start(ModelState& s, const WoodhullFitContext& c, const WoodhullFitValues& seeds,
                        int start, WoodhullStarts& starts, WoodhullFitRun& fit) {
  // The minimiser's count starts again with each start; the seeding step reports it already.
  if (start != 0) s.numeval = 0;
  WoodhullFitProblem problem(s, seeds, c.start_control, &c.weights, c.settings.held);
  firstvertex(s, problem);
  SimplexRun run = simplex(s, problem, c.settings.simplex, c.start_control);
  starts.curves += problem.curves_computed();
  c.multi_start.start_finished(run.evaluations);
  fit.evaluations += run.evaluations;
  fit.messages.append(run.messages);
  starts.is_stopped = run.result == FitEnd::StoppedByUser;
  if (!starts.is_stopped && start >= 0) {
    std::vector<double> end;
    for (int j = 1; j <= s.nvar; ++j) end.push_back(parameter(s, j, run.best_column));
    starts.ends.start_ends.push_back({start, run.result, run.sum_of_squares, std::move(end)});
  }
  if (!starts.best || run.sum_of_squares < starts.best->run.sum_of_squares) {
    starts.best = StartResult{s, std::move(run), seeds};
  }
}

// The ends of the starts with the held parameters left out, as the report's free parameters.
LeastSquaresResult free_ends(const LeastSquaresResult& ends,
                             const std::vector<WoodhullFreeParameter>& parameters,
                             const std::vector<std::string>& held) {
  LeastSquaresResult free = ends;
  for (StartEnd& e : free.start_ends) {
    std::vector<double> x;
    for (std::size_t j = 0; j < e.x.size() && j < parameters.size(); ++j)
      if (!is_held(held, parameters[j].name)) x.push_back(e.x[j]);
    e.x = std::move(x);
  }
  return free;
}

// Runs of one sign and lag-1 correlation of the weighted residuals of the report.
ResidualPattern woodhull_residual_pattern(const FitReport& report,
                                          const std::vector<double>& weights) {
  std::vector<double> weighted(report.residuals.size());
  double scale = 0.0;
  for (std::size_t i = 0; i < weighted.size() && i < weights.size(); ++i) {
    const FitResidual& r = report.residuals[i];
    weighted[i] = (r.model_pA - r.measured_pA) * weights[i];
    scale = std::max(scale, std::abs(r.measured_pA) * weights[i]);
  }
  return residual_pattern(weighted, std::vector<int>(weighted.size(), 0), scale);
}

// The best start's tables back in place, keeping the generator where the last start left it,
// its values in `fit` and its report with statistics, distinct minima and intervals. Returns the
// free parameters' values (block mode order, held ones included) of a point below the best
// that profiling met, if any.
std::optional<std::vector<double>> report_best_start(ModelState& s, const WoodhullFitContext& c,
                                                     WoodhullStarts& starts, WoodhullFitRun& fit) {
  const WoodhullFitSettings& settings = c.settings;
  const MinimiserState generator = s;
  static_cast<MinimiserState&>(s) = starts.best->tables;
  s.seed1 = generator.seed1;
  s.seed2 = generator.seed2;
  s.seed3 = generator.seed3;
  s.is_fit_running = generator.is_fit_running;

  const int k = starts.best->run.best_column;
  fit.report = woodhull_vertex_report(s, k, starts.best->seeds, &c.weights, settings.held);
  // The best vertex once more: its model curve stays in the fit arrays for display.
  WoodhullFitProblem problem(s, starts.best->seeds, settings.starts == 1 ? c.control : nullptr,
                             &c.weights, settings.held);
  problem.sumofsquares(k);
  starts.curves += problem.curves_computed();

  fit.result = starts.is_stopped ? FitEnd::StoppedByUser : starts.best->run.result;
  fit.values = settings.seeds;
  const std::vector<WoodhullFreeParameter> free = woodhull_free_parameters(s, starts.best->seeds);
  for (int j = 0; j < static_cast<int>(free.size()); ++j) {
    fit.values.*free[slot(j)].field = parameter(s, j + 1, k);
  }
  if (s.woodhull_internal_external == PERMEANT_BLOCK) {
    fit.values.zdelta = fit.values.z * fit.values.delta;
  }
  fit.sum_of_squares = parameter(s, 0, k);

  FitReport& report = fit.report;
  report.end = fit.result;
  report.starts = std::max(settings.starts, 1);
  report.starts_finished = static_cast<int>(starts.ends.start_ends.size());
  report.evaluations = starts.curves;
  report.weighting = settings.weighting;
  std::vector<double> counts;
  for (int i = 0; s.RAWDATACOUNT && i < std::clamp(s.numfitpts, 0, kMaxFitPoints); ++i)
    counts.push_back(s.data_replicates[slot(i)]);
  if (auto note = replicate_note(settings.weighting, counts)) report.weighting_notes = {*note};
  add_goodness_of_fit(report);
  // Starts count as reaching the best when they ended at its point, not merely at its sum of
  // squares; ends the data cannot tell apart elsewhere are distinct minima.
  LeastSquaresResult& ends = starts.ends;
  report.starts_at_best =
      static_cast<int>(std::count_if(ends.start_ends.begin(), ends.start_ends.end(),
                                     [&](const StartEnd& e) {
                                       return is_at_best(e.sum_of_squares, fit.sum_of_squares);
                                     }));
  if (!starts.is_stopped && report.end != FitEnd::Failed) {
    ends.best.clear();
    for (int j = 1; j <= s.nvar; ++j)
      if (!is_held(settings.held, free[slot(j - 1)].name)) ends.best.push_back(parameter(s, j, k));
    ends.sum_of_squares = fit.sum_of_squares;
    // The simplex stops when its vertices' sums agree to 1e-4 (is_at_best): ends that close
    // in sum, and within 1 % in every value, are the same point.
    find_distinct_minima(report, free_ends(ends, free, settings.held),
                         {1e-4 * (fit.sum_of_squares + 0.5), 1e-2});
  }
  std::optional<std::vector<double>> better;
  if (settings.intervals == IntervalMethod::Profile && !starts.is_stopped &&
      report.end != FitEnd::Failed && report.statistics.degrees_of_freedom > 0) {
    better = add_woodhull_profiles(s, k, c.weights, report, settings.profile_cost_factor,
                                   c.control);
  }
  if (report.interval_method == IntervalMethod::Linear) add_mirrored_regions(report);
  clip_intervals_to_limits(report);
  report.residual_pattern = woodhull_residual_pattern(report, c.weights);
  judge_trend_against_resolution(report);
  return better;
}

}  // namespace

WoodhullFitRun fit_woodhull(ModelState& s, const WoodhullFitSettings& settings,
                            const RunControl* control) {
  if (settings.rng_seed) {
    init_seeds(s, *settings.rng_seed);
  } else {
    init_seeds(s);
  }
  const int starts = std::max(settings.starts, 1);
  WoodhullFitRun fit;
  const std::vector<double> weights = woodhull_point_weights(s, settings.weighting, fit.refusal);
  if (fit.refusal) {
    fit.messages.popup("! Error", "The Woodhull fit was not run: " + *fit.refusal + ".");
    fit.report.model = "woodhull";
    fit.report.end = FitEnd::Failed;
    fit.report.failure_reason = *fit.refusal;
    return fit;
  }
  MultiStartControl multi_start(control, starts, s.numiterations);
  const WoodhullFitContext context{settings, weights, multi_start,
                                   starts == 1 ? control : multi_start.control(), control};
  WoodhullStarts run;
  for (int start = 0; start < starts && !run.is_stopped; ++start) {
    const WoodhullFitValues seeds =
        start == 0 ? settings.seeds : scattered_woodhull_seeds(s, settings.seeds, settings.held);
    run_woodhull_start(s, context, seeds, start, run, fit);
  }
  // Where profiling meets a lower sum of squares, the fit goes on from there.
  int earlier_profile_curves = 0;
  for (int restarts = 0;; ++restarts) {
    const auto better = report_best_start(s, context, run, fit);
    fit.report.restarts = restarts;
    const int profile_curves = fit.report.evaluations - run.curves;
    fit.report.evaluations += earlier_profile_curves;
    earlier_profile_curves += profile_curves;
    if (!better || run.is_stopped) break;
    if (restarts == kMaxFitRestarts) {
      fit.report.is_restart_capped = true;
      if (fit.result == FitEnd::Converged) fit.result = fit.report.end = FitEnd::IterationCap;
      break;
    }
    WoodhullFitValues seeds = run.best->seeds;
    const auto free = woodhull_free_parameters(s, seeds);
    for (std::size_t j = 0; j < free.size() && j < better->size(); ++j)
      seeds.*free[j].field = (*better)[j];
    run_woodhull_start(s, context, seeds, -1, run, fit);
  }
  return fit;
}

}  // namespace kv
