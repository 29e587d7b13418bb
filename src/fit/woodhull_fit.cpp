// The Woodhull block fit: model function, objective, fit points, seeds and the whole fit.
#include "fit/woodhull_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "models/reversal.h"
#include "models/woodhull_block.h"

namespace kv {
namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Row 0 of a column holds its sum of squares; the parameters start at row 1.
double& parameter(ModelState& s, int row, int k) { return s.vertex[at(row)][at(k)]; }

// Filled by position in exp_seeds, so the order of the fields matters.
struct FreeParameter {
  double seed;
  double low, high;  // limits, in the parameter's unit
  float step;        // scatter and probe step
};

bool is_marked_for_fitting(const ModelState& s, int list) { return s.use_paramlist[at(list)] != 0; }

}  // namespace

void woodhull_func(ModelState& s, int k) {
  // A reference into the vertex table: the minimiser carries on from the folded value, not from
  // the negative one it proposed. Only row 1 is folded; K2 of the permeant block is used as it
  // stands.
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
      // These writes outlast the loop, so the state ends with the concentrations of the last
      // point.
      if (is_multwood) {
        s.woodhull_external_conc = s.data_conc_external[at(i)];
        s.woodhull_internal_conc = s.data_conc_internal[at(i)];
      }
      const double v_mV = s.fitarray[0][at(i)];
      // The comparison is exact: only a point whose voltage equals the stored crossing is set to
      // 0, and its neighbours go through the block model.
      if (v_mV == s.fit_vrev_mV) {
        model[at(i)] = 0.0;
        continue;
      }
      const double f =
          woodhull::permeant_unblocked_fraction(k1, k2, z, delta, s.woodhull_internal_conc,
                                                s.woodhull_external_conc, v_mV, s.temperature) *
          scale;
      model[at(i)] = static_cast<double>(s.data_current[at(i)]) * f;
    }
    return;
  }

  // One-sided block: the z*delta row stands for z(1 - delta) when the blocker enters from inside.
  const bool is_internal = s.woodhull_internal_external == INTERNAL_BLOCK;
  // Both one-sided modes share one formula and differ only in this sign and in the concentration
  // picked below.
  const double side_sign = is_internal ? -1.0 : 1.0;
  const double kd_zero = parameter(s, 1, k), zd = parameter(s, 2, k);
  const double scale = parameter(s, 3, k);
  for (int i = 0; i < n; ++i) {
    const double v_mV = s.fitarray[0][at(i)];
    if (v_mV == s.fit_vrev_mV) {
      model[at(i)] = 0.0;
      continue;
    }
    // Chosen in a local, so unlike the permeant branch this one leaves the concentrations in the
    // state unchanged.
    double blocker_M = is_internal ? s.woodhull_internal_conc : s.woodhull_external_conc;
    if (is_multwood) {
      blocker_M = is_internal ? s.data_conc_internal[at(i)] : s.data_conc_external[at(i)];
    }
    const double f = woodhull::one_side_unblocked_fraction(kd_zero, side_sign, zd, blocker_M, v_mV,
                                                           s.temperature);
    model[at(i)] = static_cast<double>(s.data_current[at(i)]) * f * scale;
  }
}

FitDataCheck check_woodhull_fit_data(const ModelState& s) {
  FitDataCheck check;
  // Other kinds of data are turned down without a message; can_fit simply stays false.
  if (s.RAWDATATYPE != RAW_WOOD && s.RAWDATATYPE != RAW_MULTWOOD) return check;
  if (s.num_data_points > kMaxFitPoints) {
    check.messages.popup("! Error", "The measured curve has " + std::to_string(s.num_data_points) +
                                        " points; a fit takes at most " +
                                        std::to_string(kMaxFitPoints) +
                                        ".\nThin the curve first, then choose the fit again.");
    return check;
  }
  check.can_fit = true;
  return check;
}

// Copies every data point with no upper limit of its own, so check_woodhull_fit_data has to pass
// first. It must also run before the first model evaluation, which reads the voltages and the
// reversal potential set here.
void load_woodhull_fit_points(ModelState& s) {
  s.numfitpts = std::max(s.num_data_points, 0);
  std::vector<double> unblocked_pA(at(s.numfitpts));
  for (int i = 0; i < s.numfitpts; ++i) {
    s.fitarray[0][at(i)] = s.data_voltage[at(i)];
    s.fitarray[1][at(i)] = s.data_blocked_current[at(i)];
    unblocked_pA[at(i)] = s.data_current[at(i)];
  }
  // The crossing is sought in the unblocked current, the curve that the model scales, not in the
  // blocked one being fitted.
  s.fit_vrev_mV = zero_crossing(s.fitarray[0].data(), unblocked_pA.data(), s.numfitpts);
}

WoodhullFitValues woodhull_seeds(const ModelState& s) {
  WoodhullFitValues seeds;
  seeds.kd_M = s.kdzero;
  seeds.kd2_M = s.kdzero2;
  // With z = 2 and delta = 0.3 the seed is 2 * 0.7 = 1.4 for an internal blocker and 2 * 0.3 = 0.6
  // otherwise.
  seeds.zdelta = s.woodhull_internal_external == INTERNAL_BLOCK
                     ? s.woodhull_z * (1.0 - s.woodhull_delta)
                     : s.woodhull_z * s.woodhull_delta;
  seeds.z = s.woodhull_z;
  seeds.delta = s.woodhull_delta;
  seeds.scale = 1.0;
  return seeds;
}

void WoodhullFitProblem::exp_seeds() {
  ModelState& s = state_;
  const WoodhullFitValues& v = seeds_;
  const bool is_permeant = s.woodhull_internal_external == PERMEANT_BLOCK;
  const FreeParameter kd{v.kd_M, s.woodhull_kdzero_min, s.woodhull_kdzero_max, 2.0f};
  const FreeParameter scale{v.scale, s.woodhull_scale_min, s.woodhull_scale_max, 1.0f};
  // The order of the entries fixes the row of each parameter and must agree with the rows read in
  // woodhull_func and fit_woodhull. One-sided modes fill three entries and leave the last two
  // unused.
  std::array<FreeParameter, 5> free{};
  if (is_permeant) {
    free = {kd,
            {v.kd2_M, s.woodhull_kdzero2_min, s.woodhull_kdzero2_max, 2.0f},
            {v.z, s.woodhull_z_min, s.woodhull_z_max, 2.0f},
            {v.delta, s.woodhull_delta_min, s.woodhull_delta_max, 1.0f},
            scale};
    s.nvar = 5;
  } else {
    free[0] = kd;
    free[1] = {v.zdelta, s.woodhull_zdelta_min, s.woodhull_zdelta_max, 1.0f};
    free[2] = scale;
    s.nvar = 3;
  }
  for (int j = 1; j <= s.nvar; ++j) {
    const FreeParameter& f = free[at(j - 1)];
    parameter(s, j, 0) = f.seed;
    s.hiloparameter[at(j)] = {f.low, f.high};
    s.step[at(j)] = f.step;
  }
  // A simplex has one vertex more than it has parameters: 3 parameters give 4 vertices in columns
  // 0 to 3, with column 5 as the trial column.
  s.ndim = s.nvar + 1;
}

void WoodhullFitProblem::sumofsquares(int k) {
  ModelState& s = state_;
  // Runs before the penalty because it may change Kd in place; the limits are then tested on the
  // value the model really used.
  woodhull_func(s, k);
  for (int list = 1; list <= kNumParamLists; ++list) {
    // One report goes out per marked list, so with none marked this function reports nothing. A
    // null control is allowed.
    if (is_marked_for_fitting(s, list) && control_) {
      control_->report({0, 0, s.numeval, s.numiterations, ProgressUnit::Evaluations});
    }
  }
  double sum = 0.0;
  const int n = std::clamp(s.numfitpts, 0, kMaxFitPoints);
  for (int i = 0; i < n; ++i) {
    const double residual = s.fitarray[2][at(i)] - s.fitarray[1][at(i)];
    s.fitarray[3][at(i)] = residual * residual;
    sum += s.fitarray[3][at(i)];
  }
  // While limits are enforced, a sum of 50 with one parameter 0.5 beyond its limit becomes 50000;
  // 3 beyond, it becomes 50 + 100 * 3 * 50 = 15050.
  parameter(s, 0, k) = apply_limit_penalty(s, k, sum);
}

// Expects the fit points to be loaded already. The random seeds come first because firstvertex
// scatters the simplex with them, and simplex in turn needs the vertices that firstvertex
// evaluated.
WoodhullFitRun fit_woodhull(ModelState& s, const WoodhullFitSettings& settings,
                            const RunControl* control) {
  if (settings.rng_seed) {
    init_seeds(s, *settings.rng_seed);
  } else {
    init_seeds(s);
  }
  WoodhullFitProblem problem(s, settings.seeds, control);
  firstvertex(s, problem);
  SimplexRun run = simplex(s, problem, settings.simplex, control);

  // The best vertex once more: its model curve stays in the fit arrays for display.
  const int best = run.best_column;
  // Also rewrites row 0 of this column, which is read below as the final sum of squares, penalty
  // included.
  problem.sumofsquares(best);
  WoodhullFitRun fit;
  fit.result = run.result;
  // Starting from the seeds keeps values that the mode does not fit: after a one-sided fit kd2_M,
  // z and delta are still those passed in.
  fit.values = settings.seeds;
  if (s.woodhull_internal_external == PERMEANT_BLOCK) {
    fit.values.kd_M = parameter(s, 1, best);
    fit.values.kd2_M = parameter(s, 2, best);
    fit.values.z = parameter(s, 3, best);
    fit.values.delta = parameter(s, 4, best);
    fit.values.scale = parameter(s, 5, best);
    // Not a free parameter in this mode, so it is derived from the fitted z and delta.
    fit.values.zdelta = parameter(s, 3, best) * parameter(s, 4, best);
  } else {
    fit.values.kd_M = parameter(s, 1, best);
    fit.values.zdelta = parameter(s, 2, best);
    fit.values.scale = parameter(s, 3, best);
  }
  fit.sum_of_squares = parameter(s, 0, best);
  // Taken from the finished run, so the extra evaluation of the best vertex above is not counted.
  fit.evaluations = run.evaluations;
  fit.messages = std::move(run.messages);
  return fit;
}

}  // namespace kv
