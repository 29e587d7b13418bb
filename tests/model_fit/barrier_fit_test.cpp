// The barrier fit on curves the barrier model made itself: the in-process model against the
// solver program, recovery of the profile, honest intervals over many noise draws, and what a
// single curve cannot tell apart.
#include "model_fit/barrier_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fit/fit_report.h"
#include "model_fit/fit_variables.h"
#include "runs/barrier_run.h"
#include "test_support.h"

namespace kv {
namespace {

using testing::near_rel;

enum Variable { ga1, ga2, ga3, gb1, gb2, gb3, dd2, dd3, dd4 };

// Ion 1 (valence 1) with a well between two barriers; ion 2 absent from every bath unless a test
// adds it. Fit limits: energies -15..20 kT, positions 0.05..0.95.
std::unique_ptr<ModelState> channel_state() {
  auto s = testing::fresh_state();
  s->barrier_ga1 = 8, s->barrier_ga2 = -3, s->barrier_ga3 = 9;
  s->barrier_gb1 = 9, s->barrier_gb2 = -1, s->barrier_gb3 = 9;
  s->barrier_dd2 = 0.25, s->barrier_dd3 = 0.5, s->barrier_dd4 = 0.75;
  s->barrier_valence1 = 1, s->barrier_valence2 = 1;
  s->barrier_num_channels = 1;
  for (int row = 1; row <= 6; ++row)
    s->fitlimits_barrier[static_cast<std::size_t>(row)] = {-15, 20};
  for (int row = 7; row <= 9; ++row)
    s->fitlimits_barrier[static_cast<std::size_t>(row)] = {0.05, 0.95};
  // Lists 1..3: 30, 100 and 300 mM of ion 1 outside, 100 mM inside.
  const double external_M[] = {0.03, 0.1, 0.3};
  for (int k = 1; k <= 3; ++k) {
    s->list(k).ion1_external_conc = external_M[k - 1];
    s->list(k).ion1_internal_conc = 0.1;
  }
  return s;
}

std::vector<double> voltages_mV(int count) {
  std::vector<double> v;
  for (int i = 0; i < count; ++i) v.push_back(-100.0 + 200.0 * i / (count - 1));
  return v;
}

// The model's own curves for lists 1..lists, with Gaussian noise of SD `noise` times the largest
// |current| of all curves (one SD for the fit, as unweighted least squares assumes).
std::vector<FitPair> synthetic_pairs(const ModelState& s, int lists, double noise,
                                     std::mt19937* generator) {
  std::vector<FitPair> pairs;
  double largest = 0;
  for (int k = 1; k <= lists; ++k) {
    FitPair pair;
    pair.list = k;
    pair.curve.name = "list " + std::to_string(k);
    pair.curve.voltage_mV = voltages_mV(21);
    pair.curve.current_pA = *barrier_model_current(s, k, pair.curve.voltage_mV);
    for (double i : pair.curve.current_pA) largest = std::max(largest, std::abs(i));
    pairs.push_back(std::move(pair));
  }
  if (generator) {
    std::normal_distribution<double> gauss(0.0, noise * largest);
    for (auto& pair : pairs)
      for (double& i : pair.curve.current_pA) i += gauss(*generator);
  }
  return pairs;
}

ModelFitSettings free_only(std::initializer_list<Variable> names, int starts = 8) {
  ModelFitSettings settings;
  settings.free.assign(9, false);
  for (auto v : names) settings.free[static_cast<std::size_t>(v)] = true;
  settings.starts = starts;
  return settings;
}

TEST(BarrierModelCurrent, AgreesWithTheRun) {
  auto s = channel_state();
  s->barrier_valence1 = 1.7;  // computed as 1
  s->barrier_num_channels = 3;
  s->temperature = 310.0;  // K
  s->list(1).ion2_external_conc = 0.05;
  s->list(1).ion2_internal_conc = 0.02;
  s->list(1).initial_voltage = -0.12;
  s->list(1).final_voltage = 0.12;
  s->list(1).voltage_step = 0.01;
  s->use_paramlist.fill(0);
  s->use_paramlist[1] = 1;
  const RunControl control;
  const BarrierRunResult run = run_barrier(barrier_request(*s), control);
  ASSERT_EQ(run.lists.size(), 1u);
  const ListRunCurves& ran = run.lists[0];
  ASSERT_EQ(ran.voltage_mV.size(), 25u);
  const auto model = barrier_model_current(*s, 1, ran.voltage_mV);
  ASSERT_TRUE(model);
  for (std::size_t i = 0; i < ran.voltage_mV.size(); ++i) {
    EXPECT_TRUE(near_rel((*model)[i], s->barrier_num_channels * ran.current_pA[i], 1e-12, 1e-12))
        << ran.voltage_mV[i] << " mV";
  }
}

// The dual-number derivatives against central differences of the model with a step of 1e-5 of
// each variable: agreement within 1e-6 of the largest derivative (the differences' own error is
// about 1e-9 of it). Two ions in unequal baths, so that every variable matters.
TEST(BarrierModelCurrent, DerivativesMatchCentralDifferences) {
  auto s = channel_state();
  s->barrier_num_channels = 2;
  s->list(1).ion2_external_conc = 0.05;
  s->list(1).ion2_internal_conc = 0.02;
  const std::vector<double> voltages = voltages_mV(9);
  const auto derivatives = barrier_model_current_derivatives(*s, 1, voltages);
  ASSERT_TRUE(derivatives);
  for (int j = 0; j < 9; ++j) {
    const double h = 1e-5;
    const double value = fit_variable_value(*s, FitModel::Barrier, j, 1);
    auto moved = channel_state();
    *moved = *s;
    const int lists[] = {1};
    set_fit_variable(*moved, FitModel::Barrier, j, value + h, lists);
    const auto up = barrier_model_current(*moved, 1, voltages);
    set_fit_variable(*moved, FitModel::Barrier, j, value - h, lists);
    const auto down = barrier_model_current(*moved, 1, voltages);
    ASSERT_TRUE(up && down);
    double largest = 0.0;
    for (const auto& row : *derivatives) largest = std::max(largest, std::abs(row[j]));
    ASSERT_GT(largest, 0.0) << j;
    for (std::size_t i = 0; i < voltages.size(); ++i) {
      const double difference = ((*up)[i] - (*down)[i]) / (2 * h);
      EXPECT_NEAR((*derivatives)[i][static_cast<std::size_t>(j)], difference, 1e-6 * largest)
          << "variable " << j << " at " << voltages[i] << " mV";
    }
  }
}

TEST(BarrierFit, RecoversNoiseFreeProfileFromThreeCurves) {
  const auto truth = channel_state();
  const auto pairs = synthetic_pairs(*truth, 3, 0.0, nullptr);
  auto start = channel_state();
  start->barrier_ga1 = 5, start->barrier_ga2 = 0, start->barrier_dd3 = 0.4;
  const auto run = fit_barrier(*start, pairs, free_only({ga1, ga2, dd3}), nullptr);
  const auto& r = run.report;
  EXPECT_EQ(r.end, FitEnd::Converged) << outcome_summary(r);
  ASSERT_EQ(run.values.size(), 9u);
  EXPECT_TRUE(near_rel(run.values[ga1], 8.0, 1e-6));  // far within 0.1 %
  EXPECT_TRUE(near_rel(run.values[ga2], -3.0, 1e-6));
  EXPECT_TRUE(near_rel(run.values[dd3], 0.5, 1e-6));
  EXPECT_EQ(run.values[ga3], 9.0);  // held
  EXPECT_EQ(r.model, "barrier");
  EXPECT_EQ(r.parameters.size(), 9u);
  EXPECT_EQ(r.statistics.points, 63);
  EXPECT_EQ(r.statistics.free_parameters, 3);
  EXPECT_EQ(r.residuals.size(), 63u);
  EXPECT_EQ(r.residuals[21].curve, 1);
  EXPECT_EQ(run.model_current_pA.size(), 3u);
  EXPECT_FALSE(r.parameters[ga3].is_free);
}

// 50 draws of 1 % noise with fixed seeds. Over 400 draws (seeds 2000-2399) of the same fit the
// intervals held the true value in 96.3 %, 95.3 % and 95.3 % of draws (ga1, ga2, dd3), and the
// mean standard errors were 1.06, 1.07 and 1.04 times the spread of the fitted values.
TEST(BarrierFit, IntervalsCoverTheTrueValuesOverNoiseDraws) {
  const auto truth = channel_state();
  constexpr int kDraws = 50;
  const Variable free[] = {ga1, ga2, dd3};
  const double true_value[] = {8.0, -3.0, 0.5};
  int covered[3] = {0, 0, 0};
  double sum[3] = {}, sum_square[3] = {}, se_sum[3] = {};
  for (int draw = 0; draw < kDraws; ++draw) {
    std::mt19937 generator(2000 + static_cast<unsigned>(draw));
    const auto pairs = synthetic_pairs(*truth, 3, 0.01, &generator);
    auto settings = free_only({ga1, ga2, dd3}, 2);
    settings.threads = 1;
    const auto run = fit_barrier(*truth, pairs, settings, nullptr);
    ASSERT_EQ(run.report.end, FitEnd::Converged) << draw;
    for (int k = 0; k < 3; ++k) {
      const auto& p = run.report.parameters[free[k]];
      ASSERT_TRUE(p.ci95 && p.standard_error) << draw;
      covered[k] += (*p.ci95)[0] <= true_value[k] && true_value[k] <= (*p.ci95)[1];
      sum[k] += p.value;
      sum_square[k] += p.value * p.value;
      se_sum[k] += *p.standard_error;
    }
  }
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(barrier_fit_variables()[static_cast<std::size_t>(free[k])].name);
    const double mean = sum[k] / kDraws;
    const double spread = std::sqrt((sum_square[k] - kDraws * mean * mean) / (kDraws - 1));
    EXPECT_GE(covered[k], 43);  // 85 % of 50
    EXPECT_LE(covered[k], 49);  // 99 % of 50
    EXPECT_TRUE(near_rel(se_sum[k] / kDraws, spread, 0.25));
  }
}

// With a shallow well (-1 kT) one curve hardly tells a higher outer barrier from a shallower
// well; three concentrations do. Single-curve fits of noisy data land on different points of that
// valley, so eight noise draws are looked at.
TEST(BarrierFit, OneCurveCannotSeparateOuterBarrierAndWell) {
  auto truth = channel_state();
  truth->barrier_ga2 = -1;
  int correlated = 0, single_poor = 0, global_poor = 0;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::mt19937 generator(seed);
    const auto one = synthetic_pairs(*truth, 1, 0.01, &generator);
    const auto three = synthetic_pairs(*truth, 3, 0.01, &generator);
    const auto single = fit_barrier(*truth, one, free_only({ga1, ga2, dd3}), nullptr).report;
    const auto global = fit_barrier(*truth, three, free_only({ga1, ga2, dd3}), nullptr).report;
    correlated += std::abs(single.statistics.correlation[0][1]) > 0.98;
    single_poor += single.parameters[ga2].is_poorly_determined;
    global_poor += global.parameters[ga2].is_poorly_determined;
    EXPECT_LT(*global.parameters[ga2].standard_error, *single.parameters[ga2].standard_error);
    if (seed != 2) continue;
    // This draw's table and statistics lines.
    const auto rows = report_rows(single);
    EXPECT_TRUE(rows[ga2].is_flagged);
    EXPECT_EQ(rows[ga2].remark, "poorly determined (SE 102 %)");
    EXPECT_FALSE(rows[ga2].ci95.empty());
    // The line as printed, its value to the digits the fit's landscape fixes.
    const auto lines = statistics_lines(single);
    const std::string prefix = "Correlation barrier_ga1 / barrier_ga2: ";
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    ASSERT_NE(line, lines.end());
    EXPECT_NEAR(std::stod(line->substr(prefix.size())), 0.99962, 2e-5) << *line;
  }
  EXPECT_GE(correlated, 7);
  EXPECT_GE(single_poor, 4);
  EXPECT_EQ(global_poor, 0);
}

// One curve leaves a long valley between the outer barrier and the well: whatever point of it the
// starts reach, every interval stays inside the limits, and fits with 8 and with 32 starts report
// intervals that overlap.
TEST(BarrierFit, OneCurveIntervalsStayInsideTheLimitsWhateverTheStarts) {
  auto truth = channel_state();
  truth->barrier_ga2 = -1;
  for (unsigned seed : {2u, 5u}) {
    SCOPED_TRACE(seed);
    std::mt19937 generator(seed);
    const auto one = synthetic_pairs(*truth, 1, 0.01, &generator);
    const auto few = fit_barrier(*truth, one, free_only({ga1, ga2, dd3}, 8), nullptr).report;
    const auto many = fit_barrier(*truth, one, free_only({ga1, ga2, dd3}, 32), nullptr).report;
    for (Variable v : {ga1, ga2, dd3}) {
      for (const FitReport* r : {&few, &many}) {
        const auto& p = r->parameters[v];
        ASSERT_TRUE(p.ci95) << p.name;
        EXPECT_GE((*p.ci95)[0], p.low_limit) << p.name;
        EXPECT_LE((*p.ci95)[1], p.high_limit) << p.name;
        EXPECT_LE((*p.ci95)[0], p.value);
        EXPECT_GE((*p.ci95)[1], p.value);
      }
      const auto& a = *few.parameters[v].ci95;
      const auto& b = *many.parameters[v].ci95;
      EXPECT_TRUE(a[0] <= b[1] && b[0] <= a[1]) << barrier_fit_variables()[v].name;
    }
  }
}

// Two ions alike in valence and baths are interchangeable: swapping their outer barriers gives
// the same current, so one curve is met exactly as well at two points. With 8 and with 32 starts
// the report names the mirrored point as a distinct minimum with the same sum of squares, and
// counts as "at the best point" only the starts that ended there, not every start with that sum.
TEST(BarrierFit, InterchangeableIonsGiveDistinctMinimaWithTheSameSumOfSquares) {
  auto truth = channel_state();
  // Ion 1 crosses its outer barrier easily, ion 2 is held back by it: the curves differ in shape.
  truth->barrier_ga1 = 6, truth->barrier_gb1 = 11;
  truth->barrier_gb2 = truth->barrier_ga2, truth->barrier_gb3 = truth->barrier_ga3;
  truth->list(1).ion2_external_conc = truth->list(1).ion1_external_conc;
  truth->list(1).ion2_internal_conc = truth->list(1).ion1_internal_conc;
  std::mt19937 generator(3);
  const auto one = synthetic_pairs(*truth, 1, 0.01, &generator);
  for (int starts : {8, 32}) {
    SCOPED_TRACE(starts);
    const FitReport r = fit_barrier(*truth, one, free_only({ga1, gb1}, starts), nullptr).report;
    ASSERT_EQ(r.end, FitEnd::Converged) << outcome_summary(r);
    ASSERT_EQ(r.distinct_minima.size(), 1u) << outcome_summary(r);
    const DistinctMinimum& mirror = r.distinct_minima.front();
    EXPECT_NEAR(mirror.sum_of_squares, r.statistics.sum_of_squares,
                1e-6 * r.statistics.sum_of_squares);
    ASSERT_EQ(mirror.values.size(), 2u);
    EXPECT_NEAR(mirror.values[0], r.parameters[gb1].value, 1e-3);
    EXPECT_NEAR(mirror.values[1], r.parameters[ga1].value, 1e-3);
    EXPECT_GT(std::abs(r.parameters[ga1].value - r.parameters[gb1].value), 1.0);
    EXPECT_GE(mirror.starts, 1);
    EXPECT_LE(r.starts_at_best + mirror.starts, r.starts_finished);
    EXPECT_NE(outcome_summary(r).find("2 distinct points"), std::string::npos);
  }
}

// Noise whose SD grows with the current (0.5 % of the largest current plus 5 % of each), the SDs
// given with the curves: over 50 draws sd weights hold each true value in 85 to 99 % of draws,
// and chi-square is below its 99.9 % point in all but a few.
TEST(BarrierFit, SdWeightsGiveHonestIntervalsUnderCurrentDependentNoise) {
  const auto truth = channel_state();
  constexpr int kDraws = 50;
  const Variable free[] = {ga1, ga2, dd3};
  const double true_value[] = {8.0, -3.0, 0.5};
  int covered[3] = {0, 0, 0}, rejected = 0;
  for (int draw = 0; draw < kDraws; ++draw) {
    std::mt19937 generator(3000 + static_cast<unsigned>(draw));
    auto pairs = synthetic_pairs(*truth, 3, 0.0, nullptr);
    double largest = 0.0;
    for (const auto& pair : pairs)
      for (double i : pair.curve.current_pA) largest = std::max(largest, std::abs(i));
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (auto& pair : pairs) {
      for (double& i : pair.curve.current_pA) {
        const double sd = 0.005 * largest + 0.05 * std::abs(i);
        pair.curve.current_sd_pA.push_back(sd);
        i += sd * gauss(generator);
      }
    }
    auto settings = free_only({ga1, ga2, dd3}, 2);
    settings.threads = 1;
    settings.weighting = FitWeighting::Sd;
    const auto run = fit_barrier(*truth, pairs, settings, nullptr);
    ASSERT_EQ(run.report.end, FitEnd::Converged) << draw;
    ASSERT_TRUE(run.report.statistics.chi_square_p_value);
    rejected += *run.report.statistics.chi_square_p_value < 0.001;
    for (int k = 0; k < 3; ++k) {
      const auto& p = run.report.parameters[free[k]];
      ASSERT_TRUE(p.ci95) << draw;
      covered[k] += (*p.ci95)[0] <= true_value[k] && true_value[k] <= (*p.ci95)[1];
    }
  }
  for (int k = 0; k < 3; ++k) {
    const std::string name(barrier_fit_variables()[static_cast<std::size_t>(free[k])].name);
    SCOPED_TRACE(name);
    RecordProperty("covered_" + name, covered[k]);
    EXPECT_GE(covered[k], 43);
    EXPECT_LE(covered[k], 49);
  }
  RecordProperty("chi_square_rejected", rejected);
  EXPECT_LE(rejected, 2);
}

// Ion 2 is in no bath: its energies change nothing and are reported as undetermined. A low
// outer barrier (0 kT) is not rate-limiting, yet it still tilts with the field, so its position
// is poorly determined but keeps a number.
TEST(BarrierFit, WhatTheCurvesCannotDetermine) {
  auto truth = channel_state();
  truth->barrier_ga1 = 0;
  std::mt19937 generator(7);
  const auto pairs = synthetic_pairs(*truth, 3, 0.01, &generator);
  const auto run = fit_barrier(*truth, pairs, free_only({ga1, dd2, gb1, gb2}), nullptr);
  const auto& r = run.report;
  EXPECT_EQ(r.statistics.jacobian_rank, 2);
  for (Variable v : {gb1, gb2}) {
    EXPECT_FALSE(r.parameters[v].is_determined);
    EXPECT_FALSE(r.parameters[v].standard_error);
    // No interval: whatever a profile walk meets, the data do not bound it.
    EXPECT_FALSE(r.parameters[v].ci95);
    EXPECT_EQ(report_rows(r)[v].remark, "undetermined");
  }
  EXPECT_TRUE(r.parameters[dd2].is_determined);
  EXPECT_TRUE(r.parameters[dd2].is_poorly_determined);
  EXPECT_NE(outcome_summary(r).find("The data cannot determine barrier_gb1 and barrier_gb2."),
            std::string::npos);
}

TEST(BarrierFit, RefusesWhatCannotBeFitted) {
  const auto state = channel_state();
  auto pairs = synthetic_pairs(*state, 1, 0.0, nullptr);
  struct Case {
    const char* what;
    std::vector<FitPair> pairs;
  };
  auto bad_list = pairs;
  bad_list[0].list = 10;
  auto empty = pairs;
  empty[0].curve.voltage_mV.clear();
  empty[0].curve.current_pA.clear();
  const Case cases[] = {{"no curve", {}}, {"list 10", bad_list}, {"empty curve", empty}};
  for (const auto& c : cases) {
    const auto run = fit_barrier(*state, c.pairs, free_only({ga1}), nullptr);
    EXPECT_EQ(run.report.end, FitEnd::Failed) << c.what;
    EXPECT_TRUE(run.report.messages.has_popup()) << c.what;
    EXPECT_TRUE(run.values.empty()) << c.what;
  }
}

// A valence the barrier model cannot take is refused by name, not run as its whole part.
TEST(BarrierFit, RefusesAValenceThatIsNotWhole) {
  auto state = channel_state();
  const auto pairs = synthetic_pairs(*state, 1, 0.0, nullptr);
  for (const double valence : {1.9, 0.8}) {
    state->barrier_valence1 = valence;
    const auto run = fit_barrier(*state, pairs, free_only({ga1}), nullptr);
    EXPECT_EQ(run.report.end, FitEnd::Failed) << valence;
    ASSERT_TRUE(run.report.messages.has_popup());
    EXPECT_NE(run.report.messages.items().front().text.find("barrier_valence1"),
              std::string::npos);
  }
}

// Curves made at 310 K give back their profile when the fit computes at 310 K; the same curves
// fitted at 296 K leave a residual a million times larger.
TEST(BarrierFit, FitsAtTheTemperatureOfTheState) {
  auto truth = channel_state();
  truth->temperature = 310.0;
  const auto pairs = synthetic_pairs(*truth, 3, 0.0, nullptr);
  auto start = channel_state();
  start->barrier_ga1 = 5, start->barrier_ga2 = 0;
  start->temperature = 310.0;
  const auto at_310 = fit_barrier(*start, pairs, free_only({ga1, ga2}), nullptr);
  EXPECT_TRUE(near_rel(at_310.values[ga1], 8.0, 1e-6));
  EXPECT_TRUE(near_rel(at_310.values[ga2], -3.0, 1e-6));
  start->temperature = 296.0;
  const auto at_296 = fit_barrier(*start, pairs, free_only({ga1, ga2}), nullptr);
  EXPECT_GT(at_296.report.statistics.sum_of_squares,
            1e6 * std::max(at_310.report.statistics.sum_of_squares, 1e-20));
}

TEST(BarrierFit, PositionsStayAscending) {
  // Well and inner barrier free, the outer barrier held at 0.25: starts and steps keep
  // 0.25 <= dd3 <= dd4.
  const auto truth = channel_state();
  const auto pairs = synthetic_pairs(*truth, 3, 0.0, nullptr);
  auto start = channel_state();
  start->barrier_dd3 = 0.9, start->barrier_dd4 = 0.3;  // out of order: that start moves
  const auto run = fit_barrier(*start, pairs, free_only({dd3, dd4}), nullptr);
  ASSERT_EQ(run.values.size(), 9u);
  EXPECT_LE(run.values[dd2], run.values[dd3]);
  EXPECT_LE(run.values[dd3], run.values[dd4]);
  EXPECT_TRUE(near_rel(run.values[dd3], 0.5, 1e-6));
  EXPECT_TRUE(near_rel(run.values[dd4], 0.75, 1e-3));
}

// The first progress report asks for a stop: the one point evaluated, the first start's, is
// what the fit returns.
TEST(BarrierFit, StopReturnsTheBestPointSoFar) {
  const auto truth = channel_state();
  const auto pairs = synthetic_pairs(*truth, 3, 0.0, nullptr);
  auto start = channel_state();
  start->barrier_ga1 = 5;
  RunControl* stop = nullptr;
  RunControl control([&](const RunProgress& progress) {
    EXPECT_EQ(progress.unit, ProgressUnit::Evaluations);
    stop->request_stop();
  });
  stop = &control;
  auto settings = free_only({ga1, ga2});
  settings.threads = 1;
  const auto run = fit_barrier(*start, pairs, settings, &control);
  EXPECT_EQ(run.report.end, FitEnd::StoppedByUser);
  EXPECT_EQ(run.report.evaluations, 1);
  ASSERT_EQ(run.values.size(), 9u);
  EXPECT_EQ(run.values[ga1], 5.0);
  EXPECT_EQ(run.report.residuals.size(), 63u);
  EXPECT_EQ(outcome_summary(run.report).rfind("Stopped by the user after 0 of 8 starts.", 0), 0u)
      << outcome_summary(run.report);
}

}  // namespace
}  // namespace kv
