// The Woodhull fit from several starts: a single start that stops short of the best fit on
// noisy block curves, several starts that find it or say that they disagree, one start as
// before, repeatability, and a stop that keeps the best vertex so far.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model_fit/woodhull_fit.h"
#include "test_support.h"
#include "woodhull_block_curve.h"

namespace kv {
namespace {

using testing::BlockTruth;

constexpr double kStartsNoise_pA = 2.6;  // 1 % of the largest unblocked current
constexpr unsigned kNoiseSeed = 7;
constexpr int kGeneratorSeeds = 40;

bool is_on_a_limit(const FitReport& report) {
  return std::any_of(report.parameters.begin(), report.parameters.end(),
                     [](const FitParameterReport& p) { return p.is_on_limit; });
}

// Whether the outcome warns of anything: a limit reached, starts that disagree, an end other
// than convergence.
bool is_flagged(const FitReport& report) {
  return report.end != FitEnd::Converged || is_on_a_limit(report) ||
         report.starts_at_best < report.starts;
}

struct Fits {
  std::vector<WoodhullFitRun> single, multi;
};

Fits fit_over_generator_seeds(const BlockTruth& truth, double kd_factor) {
  Fits fits;
  for (int starts : {1, 8}) {
    for (unsigned seed = 1; seed <= kGeneratorSeeds; ++seed) {
      auto s = testing::fresh_state();
      testing::load_block_curve(*s, truth, kStartsNoise_pA, kNoiseSeed);
      testing::seed_state(*s, truth, kd_factor);
      WoodhullFitSettings settings;
      settings.seeds = woodhull_seeds(*s);
      settings.rng_seed = seed;
      settings.starts = starts;
      (starts == 1 ? fits.single : fits.multi).push_back(fit_woodhull(*s, settings, nullptr));
    }
  }
  return fits;
}

// Over 40 generator seeds a single start from poor seeds sometimes ends away from the best fit
// of the data (Kd off by more than 5 %, or a parameter on a limit) and says "Converge"; the
// outcome now names a limit, but a start stuck inside the limits goes unnoticed. With 8 starts
// each fit either finds the best Kd or its outcome says that it may not have.
TEST(WoodhullStarts, SeveralStartsFindTheBestFitOrSayTheyDisagree) {
  struct Case {
    const char* name;
    BlockTruth truth;
    double kd_factor;  // Kd seed over the true Kd
  };
  const Case cases[] = {
      {"internal block, Kd seeded on its upper limit", {INTERNAL_BLOCK}, 100.0},
      {"external block, Kd seeded 30 times too low", {EXTERNAL_BLOCK}, 0.03},
      {"permeant block", {PERMEANT_BLOCK}, 3.0},
  };
  int unflagged_faults_single = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Fits fits = fit_over_generator_seeds(c.truth, c.kd_factor);
    // The best fit of the data: the lowest sum of squares any fit reached.
    const WoodhullFitRun* best = &fits.single.front();
    for (const auto* runs : {&fits.single, &fits.multi}) {
      for (const WoodhullFitRun& fit : *runs) {
        if (fit.sum_of_squares < best->sum_of_squares) best = &fit;
      }
    }
    const auto is_wrong = [&](const WoodhullFitRun& fit) {
      return std::abs(fit.values.kd_M / best->values.kd_M - 1.0) > 0.05 ||
             is_on_a_limit(fit.report);
    };
    int wrong_single = 0, wrong_multi = 0;
    for (const WoodhullFitRun& fit : fits.single) {
      if (!is_wrong(fit)) continue;
      ++wrong_single;
      EXPECT_EQ(fit.result, FitEnd::Converged) << "the fault: a wrong fit said Converge";
      if (!is_flagged(fit.report)) ++unflagged_faults_single;
    }
    for (const WoodhullFitRun& fit : fits.multi) {
      EXPECT_EQ(fit.report.starts, 8);
      EXPECT_EQ(fit.report.starts_finished, 8);
      if (!is_wrong(fit)) continue;
      ++wrong_multi;
      EXPECT_TRUE(is_flagged(fit.report)) << outcome_summary(fit.report);
    }
    EXPECT_GE(wrong_single, 3) << "the single start found the best fit too often to show the fault";
    EXPECT_LT(wrong_multi, wrong_single);
  }
  // A single start cannot tell a premature convergence inside the limits from the best fit.
  EXPECT_GT(unflagged_faults_single, 0);
}

// Curves without noise are recovered within 0.1 %; the starts that found them agree although
// their sums of squares (rounding only, 1e-7 to 1e-6 pA^2) differ many times over, and their
// points (the simplex's own resolution) by more than the tiny intervals of a perfect fit.
TEST(WoodhullStarts, NoiseFreeCurvesAreRecoveredAndTheStartsThatFindThemAgree) {
  struct Case {
    const char* name;
    BlockTruth truth;
    int starts;
    int min_starts_at_best;
  };
  // The simplex reaches the permeant block's minimum from few of the scattered seeds.
  const Case cases[] = {
      {"internal block", {INTERNAL_BLOCK}, 8, 6},
      {"external block", {EXTERNAL_BLOCK}, 8, 6},
      {"permeant block", {PERMEANT_BLOCK}, 32, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = testing::fresh_state();
    testing::load_block_curve(*s, c.truth, 0.0, kNoiseSeed);
    testing::seed_state(*s, c.truth, 3.0);
    WoodhullFitSettings settings;
    settings.seeds = woodhull_seeds(*s);
    settings.rng_seed = 9u;
    settings.starts = c.starts;
    const WoodhullFitRun fit = fit_woodhull(*s, settings, nullptr);
    EXPECT_TRUE(testing::near_rel(fit.values.kd_M, c.truth.kd_M, 1e-3));
    EXPECT_TRUE(testing::near_rel(fit.values.scale, 1.0, 1e-3));
    if (c.truth.side == PERMEANT_BLOCK) {
      EXPECT_TRUE(testing::near_rel(fit.values.kd2_M, c.truth.kd2_M, 1e-3));
      EXPECT_TRUE(testing::near_rel(fit.values.z, c.truth.z, 1e-3));
      EXPECT_TRUE(testing::near_rel(fit.values.delta, c.truth.delta, 1e-3));
    } else {
      EXPECT_TRUE(testing::near_rel(fit.values.zdelta, c.truth.zdelta, 1e-3));
    }
    EXPECT_GE(fit.report.starts_at_best, c.min_starts_at_best);
    EXPECT_TRUE(fit.report.distinct_minima.empty()) << outcome_summary(fit.report);
  }
}

// Scattered seeds stay inside the limits; Kd spreads evenly over its decades (the lower half
// of the draws below the geometric middle), from 6 decades below its upper limit when its lower
// limit is 0.
TEST(WoodhullStarts, ScatteredSeedsLieInsideTheLimits) {
  struct Case {
    const char* name;
    int side;
    double kd_min_M, kd_max_M;
    double kd_middle_M;  // geometric middle of the range drawn
  };
  const Case cases[] = {
      {"external block, Kd over five decades", EXTERNAL_BLOCK, 1e-7, 1e-2, std::sqrt(1e-9)},
      {"permeant block, Kd from 0", PERMEANT_BLOCK, 0.0, 1e-2, 1e-5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = testing::fresh_state();
    testing::load_block_curve(*s, BlockTruth{c.side}, 0.0, kNoiseSeed);
    s->woodhull_kdzero_min = c.kd_min_M;
    s->woodhull_kdzero_max = c.kd_max_M;
    init_seeds(*s, 1u);
    const WoodhullFitValues seeds = woodhull_seeds(*s);
    constexpr int kDraws = 400;
    int below_middle = 0;
    for (int draw = 0; draw < kDraws; ++draw) {
      const WoodhullFitValues scattered = scattered_woodhull_seeds(*s, seeds);
      for (const WoodhullFreeParameter& p : woodhull_free_parameters(*s, scattered)) {
        EXPECT_GE(p.seed, p.low) << p.name;
        EXPECT_LE(p.seed, p.high) << p.name;
      }
      if (scattered.kd_M < c.kd_middle_M) ++below_middle;
      if (c.side != PERMEANT_BLOCK) {
        EXPECT_EQ(scattered.z, seeds.z) << "not fitted, not drawn";
      }
    }
    EXPECT_NEAR(below_middle, kDraws / 2, kDraws / 10);
  }
}

// One start is the fit it always was: the same generator draws, the same vertex, sum of
// squares, evaluation count and result word as the minimiser run by hand.
TEST(WoodhullStarts, OneStartIsTheMinimiserRunOnce) {
  const BlockTruth truth{PERMEANT_BLOCK};
  auto s = testing::fresh_state();
  testing::load_block_curve(*s, truth, kStartsNoise_pA, kNoiseSeed);
  testing::seed_state(*s, truth, 3.0);
  auto by_hand = std::make_unique<ModelState>(*s);

  WoodhullFitSettings settings;
  settings.seeds = woodhull_seeds(*s);
  settings.rng_seed = 11u;
  settings.starts = 1;
  const WoodhullFitRun fit = fit_woodhull(*s, settings, nullptr);

  init_seeds(*by_hand, 11u);
  WoodhullFitProblem problem(*by_hand, settings.seeds, nullptr);
  firstvertex(*by_hand, problem);
  const SimplexRun run = simplex(*by_hand, problem, {}, nullptr);
  const auto column = static_cast<std::size_t>(run.best_column);
  EXPECT_EQ(fit.result, run.result);
  EXPECT_EQ(fit.evaluations, run.evaluations);
  EXPECT_EQ(fit.sum_of_squares, run.sum_of_squares);
  EXPECT_EQ(fit.values.kd_M, by_hand->vertex[1][column]);
  EXPECT_EQ(fit.values.kd2_M, by_hand->vertex[2][column]);
  EXPECT_EQ(fit.values.delta, by_hand->vertex[4][column]);
  EXPECT_EQ(fit.values.scale, by_hand->vertex[5][column]);
  EXPECT_EQ(s->vertex, by_hand->vertex);
  EXPECT_EQ(s->seed1, by_hand->seed1);
  EXPECT_EQ(fit.report.starts, 1);
  EXPECT_EQ(fit.report.starts_at_best, 1);
}

TEST(WoodhullStarts, TheGeneratorSeedRepeatsTheWholeFit) {
  const BlockTruth truth{PERMEANT_BLOCK};
  std::vector<WoodhullFitRun> fits;
  for (int repeat = 0; repeat < 2; ++repeat) {
    auto s = testing::fresh_state();
    testing::load_block_curve(*s, truth, kStartsNoise_pA, kNoiseSeed);
    testing::seed_state(*s, truth, 3.0);
    WoodhullFitSettings settings;
    settings.seeds = woodhull_seeds(*s);
    settings.rng_seed = 5u;
    settings.starts = 4;
    fits.push_back(fit_woodhull(*s, settings, nullptr));
  }
  EXPECT_EQ(fits[0].sum_of_squares, fits[1].sum_of_squares);
  EXPECT_EQ(fits[0].values.kd_M, fits[1].values.kd_M);
  EXPECT_EQ(fits[0].evaluations, fits[1].evaluations);
  EXPECT_EQ(fits[0].report.evaluations, fits[1].report.evaluations);
  EXPECT_EQ(fits[0].report.starts_at_best, fits[1].report.starts_at_best);
}

// A stop in the third of eight starts ends the fit at once with the best vertex of the starts
// so far, at least as good as the first start alone, its curve in the fit arrays.
TEST(WoodhullStarts, AStopKeepsTheBestVertexSoFar) {
  const BlockTruth truth{EXTERNAL_BLOCK};
  auto s = testing::fresh_state();
  testing::load_block_curve(*s, truth, kStartsNoise_pA, kNoiseSeed);
  testing::seed_state(*s, truth, 3.0);
  auto single_state = std::make_unique<ModelState>(*s);
  WoodhullFitSettings settings;
  settings.seeds = woodhull_seeds(*s);
  settings.rng_seed = 3u;
  settings.starts = 1;
  const WoodhullFitRun single = fit_woodhull(*single_state, settings, nullptr);

  settings.starts = 8;
  std::vector<RunProgress> reports;
  RunControl* control_in_use = nullptr;
  RunControl control([&](const RunProgress& progress) {
    reports.push_back(progress);
    if (progress.done > 2 * single.evaluations + 20) control_in_use->request_stop();
  });
  control_in_use = &control;
  const WoodhullFitRun fit = fit_woodhull(*s, settings, &control);

  EXPECT_EQ(fit.result, FitEnd::StoppedByUser);
  EXPECT_EQ(fit.report.end, FitEnd::StoppedByUser);
  EXPECT_GE(fit.report.starts_finished, 1);
  EXPECT_LT(fit.report.starts_finished, 8);
  EXPECT_NE(outcome_summary(fit.report).find("did not finish"), std::string::npos);
  EXPECT_LE(fit.sum_of_squares, single.sum_of_squares);

  // The progress of the starts adds up against the caps of all starts.
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].done, reports[i - 1].done);
  EXPECT_EQ(reports.back().total, 8 * s->numiterations);

  // The kept values, their sum of squares and the curve left in the fit arrays belong together.
  const std::vector<double> model_pA(s->fitarray[2].begin(),
                                     s->fitarray[2].begin() + testing::kCurvePoints);
  s->vertex[1][0] = fit.values.kd_M;
  s->vertex[2][0] = fit.values.zdelta;
  s->vertex[3][0] = fit.values.scale;
  woodhull_func(*s, 0);
  double sum = 0.0;
  for (std::size_t i = 0; i < model_pA.size(); ++i) {
    EXPECT_EQ(s->fitarray[2][i], model_pA[i]);
    sum += std::pow(model_pA[i] - s->fitarray[1][i], 2);
  }
  EXPECT_TRUE(testing::near_rel(fit.sum_of_squares, sum, 1e-12));
}

}  // namespace
}  // namespace kv
