// The PNP fit against the model itself: the solver inputs and currents agree with a PNP run of
// the solver program, known charges and radii come back from synthetic curves, the 95 %
// intervals cover the truth as often as they claim, and a single curve is shown unable to tell
// the baseline from a step.
#include "model_fit/pnp_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>
#include <string_view>

#include "io/param_file.h"
#include "formats/pnp_input_files.h"
#include "model_fit/fit_variables.h"
#include "model_fit/pnp_fit_model.h"
#include "models/charge_profile.h"
#include "runs/pnp_run.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// The example lists through the model run and through the fit's model: the same mapping and the
// same currents, also for voltages asked in reverse order.
TEST(PnpModelCurrent, AgreesWithTheRunOnTheExampleLists) {
  auto s = testing::fresh_state();
  ASSERT_TRUE(load_param_file(*s, fs::path(KV_EXAMPLES_DIR) / "param.def").is_read);
  s->use_paramlist = {};
  s->use_paramlist[1] = s->use_paramlist[2] = 1;
  redistribute_charge_x(*s);
  compute_charge_profile(*s);
  const RunControl control;
  const PnpRunResult run = run_pnp(pnp_request(*s, true), control);
  ASSERT_EQ(run.lists.size(), 2u);
  const std::vector<ListRunCurves> curves = pnp_run_curves(run);

  for (int list : {1, 2}) {
    SCOPED_TRACE(list);
    const ListRunCurves& ran = curves[static_cast<std::size_t>(list - 1)];
    const std::size_t n = ran.voltage_mV.size();
    ASSERT_EQ(n, 21u);
    std::vector<double> voltage_mV(ran.voltage_mV.rbegin(), ran.voltage_mV.rend());
    const auto current = pnp_model_current(*s, list, voltage_mV);
    ASSERT_TRUE(current);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_TRUE(testing::near_rel((*current)[n - 1 - i], ran.current_pA[i], 1e-6, 1e-3))
          << ran.voltage_mV[i] << " mV";
    }
  }
}

// Gaussian noise from a fixed-seed generator, the same on every standard library.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : engine_(seed) {}
  double operator()() {  // Box-Muller
    const double u1 = (static_cast<double>(engine_()) + 1.0) / 4294967296.0;
    const double u2 = static_cast<double>(engine_()) / 4294967296.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
  }

 private:
  std::mt19937 engine_;
};

enum PnpVariable { kBaseline, kRadius, kStartx1, kEndx1, kHeight1 };

// A 4 Å by 25 Å pore with a baseline of -0.5 e and a step of -1 e over its middle fifth, list 1
// in 0.1 M KCl on both sides, list 2 with 0.02 M inside; 21 voltages from -100 to +100 mV. A
// grid of 100 intervals keeps fifty fits within seconds; the model is the same.
class PnpFitTest : public ::testing::Test {
 protected:
  static constexpr double kTrueBaseline = -0.5, kTrueRadius = 4.0, kTrueHeight = -1.0;

  void SetUp() override {
    for (int k : {1, 2}) {
      ParamList& l = s->list(k);
      l.grid_intervals = 100;
      l.pore_radius = kTrueRadius;
      l.pore_length = 25.0;
      l.relative_permittivity = 80.0;
      l.temperature_K = 296.15;
      l.newton_tolerance = 1e-10;
      l.max_newton_iterations = 200;
      l.num_charge_points = 101;
      l.ion1_external_conc = l.ion2_external_conc = 0.1;
      l.ion1_internal_conc = l.ion2_internal_conc = k == 1 ? 0.1 : 0.02;
    }
    s->use_paramlist[1] = 1;
    s->step_baseline = kTrueBaseline;
    s->step_startx1 = 0.4;
    s->step_endx1 = 0.6;
    s->step_height1 = kTrueHeight;
    const std::array<std::array<double, 2>, 8> limits{
        {{-5, 5}, {2, 10}, {0, 1}, {0, 1}, {-5, 5}, {0, 1}, {0, 1}, {-5, 5}}};
    for (std::size_t row = 1; row <= 8; ++row) s->fitlimits_pnp[row] = limits[row - 1];
    for (int i = 0; i <= 20; ++i) voltage_mV.push_back(-100.0 + 10.0 * i);
    for (int list : {1, 2}) truth.push_back(*pnp_model_current(*s, list, voltage_mV));
  }

  // The true curves of `lists` with Gaussian noise of 1 % of the largest current of them all.
  std::vector<FitPair> curves(std::vector<int> lists, Noise* noise) const {
    double largest_pA = 0.0;
    for (int list : lists) {
      for (double i : truth[list - 1]) largest_pA = std::max(largest_pA, std::abs(i));
    }
    std::vector<FitPair> pairs;
    for (int list : lists) {
      FitPair pair{{"list " + std::to_string(list), voltage_mV, truth[list - 1], {}}, list};
      if (noise) {
        for (double& i : pair.curve.current_pA) i += 0.01 * largest_pA * (*noise)();
      }
      pairs.push_back(std::move(pair));
    }
    return pairs;
  }

  static ModelFitSettings free_only(std::initializer_list<int> free) {
    ModelFitSettings settings;
    settings.free.assign(8, false);
    for (int i : free) settings.free[i] = true;
    settings.starts = 1;
    // The linear intervals, whose standard errors the scatter tests compare; the profile
    // intervals are tested on the barrier fit, whose model is cheaper.
    settings.intervals = IntervalMethod::Linear;
    return settings;
  }

  std::unique_ptr<ModelState> s = testing::fresh_state();
  std::vector<double> voltage_mV;
  std::vector<std::vector<double>> truth;  // per list
};

// The solver's derivatives of the currents (back substitutions with its Newton factors)
// against central differences of the model: the baseline and the step height by 1e-4 e, the
// radius by 1e-4 Å, on list 2 (unequal baths). Agreement within 1e-4 of the largest derivative:
// the factors are those of the last Newton step, a step of at most 1e-5 from the solution.
TEST_F(PnpFitTest, SolverDerivativesMatchCentralDifferences) {
  const PnpCurveSetup setup = pnp_curve_setup(*s, 2, voltage_mV);
  const ChargeSmoothing smoothing = charge_smoothing(*s);
  const int points = charge_point_count(*s);
  const auto profile = [&](double baseline, double height) {
    StepDescription steps = step_description(*s);
    steps.baseline = baseline;
    steps.height1 = height;
    return charge_profile_from_steps(steps, points, smoothing);
  };
  const auto current = [&](double baseline, double height, double radius) {
    PnpWarmStart cold;
    return *pnp_curve_current(setup, profile(baseline, height), radius, cold);
  };
  PnpCurrentDerivatives derivatives;
  derivatives.wall_charge_per_unit = {profile(1.0, 0.0), profile(0.0, 1.0)};
  derivatives.radius = true;
  PnpWarmStart cold;
  ASSERT_TRUE(pnp_curve_current(setup, profile(kTrueBaseline, kTrueHeight), kTrueRadius, cold,
                                &derivatives));
  ASSERT_EQ(derivatives.d_current_pA.size(), 3u);
  const double h = 1e-4;
  const std::array<std::vector<double>, 3> up = {
      current(kTrueBaseline + h, kTrueHeight, kTrueRadius),
      current(kTrueBaseline, kTrueHeight + h, kTrueRadius),
      current(kTrueBaseline, kTrueHeight, kTrueRadius + h)};
  const std::array<std::vector<double>, 3> down = {
      current(kTrueBaseline - h, kTrueHeight, kTrueRadius),
      current(kTrueBaseline, kTrueHeight - h, kTrueRadius),
      current(kTrueBaseline, kTrueHeight, kTrueRadius - h)};
  for (std::size_t j = 0; j < 3; ++j) {
    double largest = 0.0;
    for (double d : derivatives.d_current_pA[j]) largest = std::max(largest, std::abs(d));
    ASSERT_GT(largest, 0.0);
    for (std::size_t i = 0; i < voltage_mV.size(); ++i) {
      EXPECT_NEAR(derivatives.d_current_pA[j][i], (up[j][i] - down[j][i]) / (2 * h), 1e-4 * largest)
          << "parameter " << j << " at " << voltage_mV[i] << " mV";
    }
  }
}

// A step edge's column is the solver's linear response to the change of the wall charge between
// the edge moved one grid spacing (0.01) either way, one-sided at a limit. Against the central
// difference of two full solves over the same move, on both lists: within 2 % of the column's
// largest value (seen: under 0.9 %; the move changes the charge of one grid cell by a whole step
// height, so the response is not quite linear), and of the same sign wherever the difference is
// not small.
TEST_F(PnpFitTest, StepEdgeColumnsFollowTheDifferenceOverOneGridSpacing) {
  const std::vector<double> start = fit_variable_values(*s, FitModel::Pnp, 1);
  const auto pairs = curves({1, 2}, nullptr);
  const double h = 0.01;
  for (const std::array<double, 2> start_limits : {std::array{0.0, 1.0}, std::array{0.0, 0.4}}) {
    const PnpFitModel model(*s, pairs, start, {kStartx1, kEndx1}, {start_limits, {0.0, 1.0}});
    const std::vector<double> x = {0.4, 0.6};
    std::vector<PnpWarmStart> warm;
    std::vector<double> jacobian;
    ASSERT_TRUE(model.currents(x, warm, jacobian));
    for (std::size_t j = 0; j < 2; ++j) {
      std::vector<double> plus = x, minus = x;
      if (x[j] + h <= (j == 0 ? start_limits[1] : 1.0)) plus[j] += h;
      minus[j] -= h;
      std::vector<PnpWarmStart> cold_plus, cold_minus;
      const auto up = *model.currents(model.values_at(plus), cold_plus);
      const auto down = *model.currents(model.values_at(minus), cold_minus);
      double largest = 0.0;
      for (std::size_t i = 0; i < up.size(); ++i)
        largest = std::max(largest, std::abs(jacobian[i * 2 + j]));
      ASSERT_GT(largest, 0.0);
      for (std::size_t i = 0; i < up.size(); ++i) {
        const double difference = (up[i] - down[i]) / (plus[j] - minus[j]);
        EXPECT_NEAR(jacobian[i * 2 + j], difference, 0.02 * largest)
            << "edge " << j << ", point " << i << ", start's high limit " << start_limits[1];
        if (std::abs(difference) > 0.1 * largest) {
          EXPECT_GT(jacobian[i * 2 + j] * difference, 0.0) << "edge " << j << ", point " << i;
        }
      }
    }
  }
}

TEST_F(PnpFitTest, NoiseFreeCurvesGiveBackBaselineAndRadius) {
  s->step_baseline = -1.5;
  s->list(1).pore_radius = 6.0;
  const ModelFitRun run =
      fit_pnp(*s, curves({1, 2}, nullptr), free_only({kBaseline, kRadius}), nullptr);
  ASSERT_EQ(run.report.end, FitEnd::Converged) << outcome_summary(run.report);
  EXPECT_TRUE(testing::near_rel(run.values[kBaseline], kTrueBaseline, 1e-3));
  EXPECT_TRUE(testing::near_rel(run.values[kRadius], kTrueRadius, 1e-3));
  // Held variables keep the state's values.
  EXPECT_EQ(run.values[kHeight1], kTrueHeight);
  EXPECT_FALSE(run.report.parameters[kHeight1].is_free);
  ASSERT_EQ(run.model_current_pA.size(), 2u);
  EXPECT_TRUE(testing::near_rel(run.model_current_pA[1][0], truth[1][0], 1e-3));
  EXPECT_EQ(run.report.residuals.size(), 42u);
  EXPECT_EQ(run.report.statistics.free_parameters, 2);
}

// Over fifty noise draws the 95 % intervals hold the true values about as often as they
// claim, and the standard errors match the scatter of the fitted values.
TEST_F(PnpFitTest, IntervalsCoverTheTruthAndErrorsMatchTheScatter) {
  constexpr int kDraws = 50;
  const std::array<int, 2> free{kBaseline, kRadius};
  const std::array<double, 2> true_value{kTrueBaseline, kTrueRadius};
  std::array<int, 2> covered{};
  std::array<std::vector<double>, 2> fitted, errors;
  for (int draw = 0; draw < kDraws; ++draw) {
    Noise noise(1000u + static_cast<std::uint32_t>(draw));
    const ModelFitRun run =
        fit_pnp(*s, curves({1, 2}, &noise), free_only({kBaseline, kRadius}), nullptr);
    ASSERT_EQ(run.report.end, FitEnd::Converged) << draw;
    for (std::size_t j = 0; j < free.size(); ++j) {
      const FitParameterReport& p = run.report.parameters[free[j]];
      ASSERT_TRUE(p.ci95 && p.standard_error) << draw;
      covered[j] += (*p.ci95)[0] <= true_value[j] && true_value[j] <= (*p.ci95)[1];
      fitted[j].push_back(p.value);
      errors[j].push_back(*p.standard_error);
    }
  }
  for (std::size_t j = 0; j < free.size(); ++j) {
    SCOPED_TRACE(free[j]);
    // 85 to 99 % of the draws.
    EXPECT_GE(covered[j], 43);
    EXPECT_LE(covered[j], 49);
    double mean = 0.0, mean_error = 0.0;
    for (int d = 0; d < kDraws; ++d) {
      mean += fitted[j][d] / kDraws;
      mean_error += errors[j][d] / kDraws;
    }
    double variance = 0.0;
    for (double v : fitted[j]) variance += (v - mean) * (v - mean) / (kDraws - 1);
    EXPECT_TRUE(testing::near_rel(mean_error, std::sqrt(variance), 0.25));
  }
}

// Noise whose SD grows with the current, the SDs given with the curves: sd weights give
// intervals that hold the truth in 85 to 99 % of 50 draws.
TEST_F(PnpFitTest, SdWeightsGiveHonestIntervalsUnderCurrentDependentNoise) {
  constexpr int kDraws = 50;
  const std::array<int, 2> free{kBaseline, kRadius};
  const std::array<double, 2> true_value{kTrueBaseline, kTrueRadius};
  std::array<int, 2> covered{};
  for (int draw = 0; draw < kDraws; ++draw) {
    Noise noise(4000u + static_cast<std::uint32_t>(draw));
    auto pairs = curves({1, 2}, nullptr);
    double largest = 0.0;
    for (const auto& pair : pairs)
      for (double i : pair.curve.current_pA) largest = std::max(largest, std::abs(i));
    for (auto& pair : pairs) {
      for (double& i : pair.curve.current_pA) {
        const double sd = 0.003 * largest + 0.03 * std::abs(i);
        pair.curve.current_sd_pA.push_back(sd);
        i += sd * noise();
      }
    }
    auto settings = free_only({kBaseline, kRadius});
    settings.weighting = FitWeighting::Sd;
    const ModelFitRun run = fit_pnp(*s, pairs, settings, nullptr);
    ASSERT_EQ(run.report.end, FitEnd::Converged) << draw;
    for (std::size_t j = 0; j < free.size(); ++j) {
      const FitParameterReport& p = run.report.parameters[free[j]];
      ASSERT_TRUE(p.ci95) << draw;
      covered[j] += (*p.ci95)[0] <= true_value[j] && true_value[j] <= (*p.ci95)[1];
    }
  }
  for (std::size_t j = 0; j < free.size(); ++j) {
    RecordProperty("covered_" + std::to_string(free[j]), covered[j]);
    EXPECT_GE(covered[j], 43) << free[j];
    EXPECT_LE(covered[j], 49) << free[j];
  }
}

// A step edge acts only where it passes a grid point of the charge profile (0.01 of the pore
// apart here): the fit must still move it, and ends on the truth's grid interval.
TEST_F(PnpFitTest, StepEdgeMovesInWholeGridSteps) {
  s->step_startx1 = 0.33;
  const ModelFitRun run = fit_pnp(*s, curves({1, 2}, nullptr), free_only({kStartx1}), nullptr);
  ASSERT_NE(run.report.end, FitEnd::Failed) << outcome_summary(run.report);
  EXPECT_GT(run.values[kStartx1], 0.39);
  EXPECT_LE(run.values[kStartx1], 0.4 + 1e-9);
}

// A step's free edges never cross: the model the fit evaluates keeps the end at or after the
// start (crossed free edges meet at their middle, a free edge stops at a held one), and held
// edges stay as given.
TEST_F(PnpFitTest, StepEdgesStayOrdered) {
  const std::vector<double> start = fit_variable_values(*s, FitModel::Pnp, 1);
  const auto pairs = curves({1}, nullptr);
  const struct {
    std::vector<int> free;
    std::vector<double> x;
    double start_x1, end_x1;
  } cases[] = {
      {{kStartx1, kEndx1}, {0.7, 0.5}, 0.6, 0.6},
      {{kStartx1, kEndx1}, {0.3, 0.5}, 0.3, 0.5},
      {{kStartx1}, {0.9}, start[kEndx1], start[kEndx1]},
      {{kEndx1}, {0.1}, start[kStartx1], start[kStartx1]},
  };
  for (const auto& c : cases) {
    const PnpFitModel model(*s, pairs, start, c.free);
    const std::vector<double> values = model.values_at(c.x);
    EXPECT_DOUBLE_EQ(values[kStartx1], c.start_x1);
    EXPECT_DOUBLE_EQ(values[kEndx1], c.end_x1);
  }
  std::vector<double> reversed = start;
  reversed[kStartx1] = 0.8;  // held edges as given, even reversed
  EXPECT_EQ(PnpFitModel(*s, pairs, reversed, {kBaseline}).values_at({0.0})[kStartx1], 0.8);
}

// A step that adds no charge (height 0, or its start beyond its end) is held until the user
// chooses the free variables; the example's step 2 has height 0.
TEST_F(PnpFitTest, StepsThatAddNoChargeAreHeldByDefault) {
  s->step_height2 = 0.0;
  std::vector<bool> flags = fit_free_flags(*s, FitModel::Pnp);
  EXPECT_EQ(flags, (std::vector<bool>{true, true, true, true, true, false, false, false}));
  s->step_height2 = -1.0;
  s->step_startx2 = 0.9;
  s->step_endx2 = 0.2;
  EXPECT_EQ(fit_free_flags(*s, FitModel::Pnp), flags) << "a step covering no point";
  s->step_endx2 = 0.95;
  EXPECT_EQ(fit_free_flags(*s, FitModel::Pnp), std::vector<bool>(8, true));
  s->step_height2 = 0.0;
  s->is_pnp_fit_free_chosen = true;
  EXPECT_EQ(fit_free_flags(*s, FitModel::Pnp), std::vector<bool>(8, true)) << "the user's choice";
}

// One curve in symmetric salt hardly tells a negative wall from a positive one: cations or
// anions then carry almost the same current. Whichever sign the best point has, the report
// holds the true sign in its region or names the mirrored point as a distinct minimum, and a
// best point of the wrong sign is never reported alone. Few draws, 11 voltages: the cost stays
// that of a few short fits.
TEST_F(PnpFitTest, SymmetricSaltCurveDoesNotClaimOneSignOfTheWallCharge) {
  constexpr double kTrueWall = -2.0;  // e
  s->step_height1 = 0.0;
  s->step_baseline = kTrueWall;
  voltage_mV.clear();
  for (int i = 0; i <= 10; ++i) voltage_mV.push_back(-100.0 + 20.0 * i);
  truth[0] = *pnp_model_current(*s, 1, voltage_mV);
  s->step_baseline = 0.0;  // the fit starts from an uncharged wall
  ModelFitSettings settings = free_only({kBaseline});
  settings.starts = 4;
  settings.intervals = IntervalMethod::Profile;
  int named_both = 0;
  for (std::uint32_t draw = 1; draw <= 3; ++draw) {
    SCOPED_TRACE(draw);
    Noise noise(400u + draw);
    const ModelFitRun run = fit_pnp(*s, curves({1}, &noise), settings, nullptr);
    ASSERT_NE(run.report.end, FitEnd::Failed) << outcome_summary(run.report);
    const FitParameterReport& wall = run.report.parameters[kBaseline];
    ASSERT_TRUE(wall.ci95);
    std::vector<std::array<double, 2>> region = wall.ci95_pieces;
    if (region.empty()) region.push_back(*wall.ci95);
    const bool holds_true_sign =
        std::any_of(region.begin(), region.end(), [](const auto& piece) { return piece[0] < 0.0; });
    const bool names_mirror =
        std::any_of(run.report.distinct_minima.begin(), run.report.distinct_minima.end(),
                    [&](const DistinctMinimum& m) { return m.values[0] * wall.value < 0.0; });
    EXPECT_TRUE(holds_true_sign || names_mirror) << outcome_summary(run.report);
    // A best point of the wrong sign (draw 2) never stands alone.
    if (wall.value > 0.0) {
      EXPECT_TRUE(names_mirror) << outcome_summary(run.report);
    }
    named_both += names_mirror;
  }
  EXPECT_GE(named_both, 1) << "the mirrored wall charge meets the data about as well";
}

// On one curve a uniform baseline and a step over a fifth of the pore act almost alike: the
// fit says so instead of giving the step height as if it were known.
TEST_F(PnpFitTest, OneCurveCannotTellTheBaselineFromTheStep) {
  Noise noise(7);
  const auto settings = free_only({kBaseline, kHeight1});
  const ModelFitRun one = fit_pnp(*s, curves({1}, &noise), settings, nullptr);
  ASSERT_NE(one.report.end, FitEnd::Failed) << outcome_summary(one.report);
  ASSERT_EQ(one.report.statistics.correlation.size(), 2u);
  EXPECT_GT(std::abs(one.report.statistics.correlation[0][1]), 0.99);
  const FitParameterReport& height = one.report.parameters[kHeight1];
  EXPECT_TRUE(height.is_poorly_determined);
  const std::vector<ReportRow> rows = report_rows(one.report);
  EXPECT_TRUE(rows[kHeight1].is_flagged);
  EXPECT_NE(rows[kHeight1].remark.find("poorly determined"), std::string::npos);
  EXPECT_FALSE(rows[kHeight1].ci95.empty());

  // A second curve at another salt concentration pins the step down.
  const ModelFitRun two = fit_pnp(*s, curves({1, 2}, &noise), settings, nullptr);
  ASSERT_NE(two.report.end, FitEnd::Failed) << outcome_summary(two.report);
  ASSERT_TRUE(height.standard_error && two.report.parameters[kHeight1].standard_error);
  EXPECT_LT(*two.report.parameters[kHeight1].standard_error, 0.5 * *height.standard_error);
}

// A stop asked for during the fit ends it with the best point reached, and no errors claimed.
TEST_F(PnpFitTest, StopKeepsTheBestPointSoFar) {
  RunControl* self = nullptr;
  RunControl control([&self](const RunProgress& progress) {
    if (progress.done >= 10) self->request_stop();
  });
  self = &control;
  s->step_baseline = 1.0;
  ModelFitSettings settings = free_only({kBaseline, kRadius, kHeight1});
  settings.starts = 8;
  const ModelFitRun run = fit_pnp(*s, curves({1, 2}, nullptr), settings, &control);
  EXPECT_EQ(run.report.end, FitEnd::StoppedByUser);
  ASSERT_EQ(run.values.size(), 8u);
  ASSERT_EQ(run.report.parameters.size(), 8u);
  EXPECT_FALSE(run.report.parameters[kBaseline].standard_error);
  EXPECT_EQ(run.model_current_pA.size(), 2u);
  EXPECT_LT(run.report.starts_finished, 8);
}

TEST_F(PnpFitTest, RefusesWhatItCannotFit) {
  struct Case {
    const char* what;
    std::vector<FitPair> pairs;
    ModelFitSettings settings;
    std::string_view said;
  };
  auto crooked = curves({1}, nullptr);
  crooked[0].curve.current_pA.pop_back();
  auto unpaired = curves({1}, nullptr);
  unpaired[0].list = 10;
  const std::vector<Case> cases{
      {"no curve", {}, free_only({kBaseline}), "no measured curve"},
      {"all held", curves({1}, nullptr), free_only({}), "free at least one"},
      {"a voltage without current", crooked, free_only({kBaseline}), "not a current"},
      {"no such list", unpaired, free_only({kBaseline}), "parameter list 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ModelFitRun run = fit_pnp(*s, c.pairs, c.settings, nullptr);
    EXPECT_EQ(run.report.end, FitEnd::Failed);
    EXPECT_EQ(run.report.evaluations, 0);
    ASSERT_TRUE(run.report.messages.has_popup());
    EXPECT_NE(run.report.messages.items().front().text.find(c.said), std::string::npos)
        << run.report.messages.items().front().text;
  }
  s->fitlimits_pnp[1] = {1.0, -1.0};
  const ModelFitRun reversed = fit_pnp(*s, curves({1}, nullptr), free_only({kBaseline}), nullptr);
  ASSERT_TRUE(reversed.report.messages.has_popup());
  EXPECT_NE(reversed.report.messages.items().front().text.find("step_baseline"), std::string::npos);
}

}  // namespace
}  // namespace kv
