// The commands of the Woodhull fit: the fit command, Run with the display of the result, and
// Stop during a fit.
#include "commands/fit_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "commands/fit_results_commands.h"
#include "commands/kept_fits.h"
#include "graph/views.h"
#include "panels/bindings.h"
#include "test_support.h"
#include "ui_port/memory_ui.h"
#include "woodhull_reference.h"

namespace kv {
namespace {

using testing::one_side_fraction;
using testing::permeant_fraction;
using testing::unblocked_pA;

class WoodhullFitCommands : public ::testing::Test {
 protected:
  std::unique_ptr<ModelState> s = testing::fresh_state();
  MemoryUi mui;
  Ui ui = mui.ui();
  int main_panel_builds = 0;

  void SetUp() override {
    s->woodhull_vrev = -30.0;
    s->use_paramlist[1] = 1;
  }

  // n measured points from v0 in steps of dv (mV) with the blocked current of f(v).
  void load_measured(int n, double v0_mV, double dv_mV, const std::function<double(double)>& f,
                     std::uint8_t type = RAW_WOOD) {
    s->RAWDATATYPE = type;
    s->RAWDATAIV = 1;
    s->num_data_points = n;
    for (int i = 0; i < n; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const double v = v0_mV + dv_mV * i;
      s->data_voltage[at] = static_cast<float>(v);
      s->data_current[at] = static_cast<float>(unblocked_pA(v));
      s->data_blocked_current[at] = static_cast<float>(unblocked_pA(v) * f(v));
    }
  }

  // The panels as the user left them, then the fit command.
  bool prepare() {
    SetWoodhullValues(*s, mui.panels);
    mui.panels.set_int(Ctl::FitIterations, s->numiterations);
    mui.panels.set_number(Ctl::FitTolerance, s->fractolerance);
    return main_woodhull_simplex(*s, ui, [this](ModelState&, Ui&) { ++main_panel_builds; });
  }

  double field(Ctl control) const { return mui.panels.get_number(control); }
};

TEST_F(WoodhullFitCommands, FitCommandRefusesCurvesWithoutBlockedCurrentOrOfMoreThan500Points) {
  load_measured(
      21, -100.0, 10.0, [](double) { return 0.5; }, RAW_MVPA);
  EXPECT_FALSE(prepare());
  EXPECT_EQ(s->active_model, ModelKind::Ghk);
  EXPECT_FALSE(mui.panels.is_shown(PanelId::FitResult));
  EXPECT_TRUE(mui.popups.messages().empty());

  load_measured(501, -100.0, 0.4, [](double) { return 0.5; });
  EXPECT_FALSE(prepare());
  EXPECT_EQ(s->active_model, ModelKind::Ghk);
  EXPECT_EQ(s->numfitpts, 0);
  ASSERT_EQ(mui.popups.messages().size(), 1u);
  EXPECT_EQ(mui.popups.messages()[0].title, "! Error");
  EXPECT_NE(mui.popups.messages()[0].text.find("Thin"), std::string::npos);

  load_measured(500, -100.0, 0.4, [](double) { return 0.5; });
  EXPECT_TRUE(prepare());
  EXPECT_EQ(s->numfitpts, 500);
}

TEST_F(WoodhullFitCommands, FitCommandFillsTheSeedFieldsForTheBlockMode) {
  struct Case {
    int side;
    std::uint8_t type;
    bool internal_dimmed, external_dimmed, permeant_dimmed;
    double zdelta_field;
  };
  // z = 2, delta = 0.3: internal block shows z (1 - delta), the others z delta.
  const Case cases[] = {
      {INTERNAL_BLOCK, RAW_WOOD, false, true, true, 1.4},
      {EXTERNAL_BLOCK, RAW_WOOD, true, false, true, 0.6},
      {PERMEANT_BLOCK, RAW_WOOD, false, false, false, 0.6},
      {PERMEANT_BLOCK, RAW_MULTWOOD, true, true, false, 0.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side * 10 + c.type);
    s->active_model = ModelKind::Ghk;
    s->woodhull_internal_external = c.side;
    s->woodhull_z = 2.0;
    s->woodhull_delta = 0.3;
    s->kdzero = 3e-5;
    s->kdzero2 = 0.7;
    s->use_paramlist = {};
    s->use_paramlist[4] = 1;
    s->numiterations = 123;
    s->fractolerance = 1e-7;
    mui.panels.set_number(Ctl::FitScale, 2.5);
    load_measured(
        7, -60.0, 20.0, [](double) { return 0.25; }, c.type);
    ASSERT_TRUE(prepare());
    EXPECT_EQ(s->active_model, ModelKind::Woodhull);
    EXPECT_TRUE(mui.panels.is_shown(PanelId::Woodhull));
    EXPECT_TRUE(mui.panels.is_shown(PanelId::FitResult));
    EXPECT_EQ(s->current_parameter, 4);
    EXPECT_EQ(s->numiterations, 123);
    EXPECT_EQ(s->fractolerance, 1e-7);
    EXPECT_EQ(s->numfitpts, 7);
    EXPECT_EQ(s->fitarray[0][6], 60.0);
    EXPECT_EQ(s->fitarray[1][6], static_cast<double>(s->data_blocked_current[6]));
    EXPECT_EQ(field(Ctl::FitKd), 3e-5);
    EXPECT_EQ(field(Ctl::FitKd2), 0.7);
    EXPECT_DOUBLE_EQ(field(Ctl::FitZDelta), c.zdelta_field);
    EXPECT_EQ(field(Ctl::FitScale), 1.0);
    EXPECT_EQ(mui.panels.is_dimmed(Ctl::FitInternalConc), c.internal_dimmed);
    EXPECT_EQ(mui.panels.is_dimmed(Ctl::FitExternalConc), c.external_dimmed);
    EXPECT_EQ(mui.panels.is_dimmed(Ctl::FitKd2), c.permeant_dimmed);
    EXPECT_EQ(mui.panels.is_dimmed(Ctl::FitZ), c.permeant_dimmed);
    EXPECT_EQ(mui.panels.is_dimmed(Ctl::FitDelta), c.permeant_dimmed);
    if (c.side == PERMEANT_BLOCK) {
      EXPECT_EQ(field(Ctl::FitZ), 2.0);
      EXPECT_EQ(field(Ctl::FitDelta), 0.3);
    }
  }
  EXPECT_EQ(main_panel_builds, 4);
}

// Synthetic blocked currents from known parameters, 21 voltages from -100 to +100 mV, no noise;
// the seeds are off by a factor of 3.
TEST_F(WoodhullFitCommands, RecoversKdAndZDeltaOfOneSidedBlock) {
  struct Case {
    const char* name;
    int side;
    double kd_seed, z, delta;  // seeds for z*delta (external) or z(1 - delta) (internal)
  };
  const double kd = 1e-4, zd = 0.8;
  const Case cases[] = {
      {"external block, seeds 3 times too high", EXTERNAL_BLOCK, 3 * kd, 3.0, 0.8},
      {"internal block, seeds 3 times too low", INTERNAL_BLOCK, kd / 3, 1.0, 1.0 - zd / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double side = c.side == EXTERNAL_BLOCK ? 1.0 : -1.0;
    s->woodhull_internal_external = c.side;
    s->woodhull_external_conc = 1e-4;
    s->woodhull_internal_conc = 1e-4;
    s->kdzero = c.kd_seed;
    s->woodhull_z = c.z;
    s->woodhull_delta = c.delta;
    s->woodhull_kdzero_min = 1e-7;
    s->woodhull_kdzero_max = 1e-2;
    s->woodhull_zdelta_min = 0.0;
    s->woodhull_zdelta_max = 3.0;
    s->woodhull_scale_min = 0.1;
    s->woodhull_scale_max = 10.0;
    load_measured(21, -100.0, 10.0,
                  [&](double v) { return one_side_fraction(kd, zd, side, 1e-4, v); });
    ASSERT_TRUE(prepare());
    ASSERT_EQ(run_woodhull_fit(*s, ui, 2024u), FitEnd::Converged);
    EXPECT_TRUE(testing::near_rel(field(Ctl::FitKd), kd, 0.01));
    EXPECT_TRUE(testing::near_rel(field(Ctl::FitZDelta), zd, 0.01));
    EXPECT_TRUE(testing::near_rel(field(Ctl::FitScale), 1.0, 0.01));
    // Evaluations as the report (and JSON) counts them: every model curve of every start.
    ASSERT_TRUE(kept_fits(ui).woodhull.has_value());
    EXPECT_EQ(mui.panels.get_int(Ctl::FitEvaluations),
              kept_fits(ui).woodhull->run.report.evaluations);
    EXPECT_LT(field(Ctl::FitSumOfSquares), 1e-3);  // pA^2 over 21 points
    // The fitted values stay on the fit panel; the model state keeps its seeds.
    EXPECT_EQ(s->kdzero, c.kd_seed);
  }
}

TEST_F(WoodhullFitCommands, ResultDoesNotDependOnAnEarlierWoodhullRun) {
  // Measured external block on a current reversing at -30 mV, with a point at 0 mV. Without a
  // run woodhull_vrev holds its initial 0 mV; a run leaves the simulated curve's reversal
  // potential there. The fit takes the measured curve's -30 mV in both cases, so the point at
  // 0 mV keeps its model value and the same generator seed gives the same fit.
  const double kd = 1e-4, zd = 0.8;
  s->woodhull_internal_external = EXTERNAL_BLOCK;
  s->woodhull_external_conc = 1e-4;
  s->kdzero = 3 * kd;
  s->woodhull_z = 1.0;
  s->woodhull_delta = 0.5;
  s->woodhull_kdzero_min = 1e-7;
  s->woodhull_kdzero_max = 1e-2;
  s->woodhull_zdelta_max = 3.0;
  s->woodhull_scale_min = 0.1;
  s->woodhull_scale_max = 10.0;
  load_measured(21, -100.0, 10.0, [&](double v) { return one_side_fraction(kd, zd, 1, 1e-4, v); });
  struct Outcome {
    double kd, zd, sum;
  };
  std::vector<Outcome> outcomes;
  for (const double woodhull_vrev_mV : {0.0, -27.4}) {
    s->woodhull_vrev = woodhull_vrev_mV;
    ASSERT_TRUE(prepare());
    EXPECT_EQ(s->fit_vrev_mV, -30.0);
    EXPECT_EQ(mui.panels.get_text(Ctl::FitDataVrev), "-30.00");
    ASSERT_EQ(run_woodhull_fit(*s, ui, 7u), FitEnd::Converged);
    EXPECT_TRUE(testing::near_rel(s->fitarray[2][10], s->fitarray[1][10], 0.01));  // 0 mV
    EXPECT_TRUE(testing::near_rel(field(Ctl::FitKd), kd, 0.01));
    EXPECT_TRUE(testing::near_rel(field(Ctl::FitZDelta), zd, 0.01));
    outcomes.push_back({field(Ctl::FitKd), field(Ctl::FitZDelta), field(Ctl::FitSumOfSquares)});
  }
  EXPECT_EQ(outcomes[0].kd, outcomes[1].kd);
  EXPECT_EQ(outcomes[0].zd, outcomes[1].zd);
  EXPECT_EQ(outcomes[0].sum, outcomes[1].sum);

  // A measured current that never changes sign has no reversal potential: no point is forced.
  load_measured(3, 10.0, 10.0, [](double) { return 0.5; });
  ASSERT_TRUE(prepare());
  EXPECT_FALSE(s->fit_vrev_mV.has_value());
  EXPECT_EQ(mui.panels.get_text(Ctl::FitDataVrev), "none");
}

TEST_F(WoodhullFitCommands, PermeantBlockRecoversItsFiveParameters) {
  const double k1 = 1e-4, k2 = 0.5, z = 2.0, delta = 0.6, bi = 1e-4, bo = 1e-4;
  s->woodhull_internal_external = PERMEANT_BLOCK;
  s->woodhull_internal_conc = bi;
  s->woodhull_external_conc = bo;
  s->kdzero = 3 * k1;
  s->kdzero2 = 3 * k2;
  s->woodhull_z = 3 * z;
  s->woodhull_delta = delta / 3;
  s->woodhull_kdzero_min = 1e-6;
  s->woodhull_kdzero_max = 1e-2;
  s->woodhull_kdzero2_min = 1e-3;
  s->woodhull_kdzero2_max = 10.0;
  s->woodhull_z_min = 0.5;
  s->woodhull_z_max = 8.0;
  s->woodhull_delta_min = 0.0;
  s->woodhull_delta_max = 1.0;
  s->woodhull_scale_min = 0.1;
  s->woodhull_scale_max = 10.0;
  load_measured(21, -100.0, 10.0,
                [&](double v) { return permeant_fraction(k1, k2, z, delta, bi, bo, v); });
  ASSERT_TRUE(prepare());
  // A downhill simplex in five correlated parameters often collapses short of the minimum
  // (about four single Runs in five here); Run again starts a fresh simplex around the claimed
  // minimum, as the user does, until the noise-free data are matched.
  for (std::uint32_t run = 0; run < 6; ++run) {
    EXPECT_EQ(run_woodhull_fit(*s, ui, 99u + run), FitEnd::Converged);
    if (field(Ctl::FitSumOfSquares) < 1e-4) break;  // pA^2 over 21 points
  }
  const double fitted[] = {field(Ctl::FitKd), field(Ctl::FitKd2), field(Ctl::FitZ),
                           field(Ctl::FitDelta), field(Ctl::FitScale)};
  EXPECT_DOUBLE_EQ(field(Ctl::FitZDelta), fitted[2] * fitted[3]);
  const double truth[] = {k1, k2, z, delta, 1.0};
  for (int j = 0; j < 5; ++j) EXPECT_TRUE(testing::near_rel(fitted[j], truth[j], 0.01)) << j;
  for (int i = 0; i < 21; ++i) {
    const double v = -100.0 + 10.0 * i;
    if (v == s->fit_vrev_mV) continue;
    const double measured = unblocked_pA(v) * permeant_fraction(k1, k2, z, delta, bi, bo, v);
    const double model = unblocked_pA(v) * fitted[4] *
                         permeant_fraction(fitted[0], fitted[1], fitted[2], fitted[3], bi, bo, v);
    EXPECT_TRUE(testing::near_rel(model, measured, 0.01)) << "at " << v << " mV";
  }
}

// The fitted curve is one line through the model at every fit point, in order of voltage,
// named in the legend; with no list marked only the measured points are drawn.
TEST_F(WoodhullFitCommands, DisplayDrawsTheWholeFittedCurveAsOneLine) {
  const std::vector<int> cases[] = {{1}, {2, 3}, {}};
  for (const std::vector<int>& marked : cases) {
    s->use_paramlist = {};
    for (int list : marked) s->use_paramlist[static_cast<std::size_t>(list)] = 1;
    s->woodhull_kdzero_max = 1.0;
    s->woodhull_zdelta_max = 2.0;
    s->woodhull_scale_max = 2.0;
    s->numiterations = 50;
    load_measured(11, -100.0, 20.0,
                  [](double v) { return one_side_fraction(1e-4, 0.5, 1, 1e-4, v); });
    ASSERT_TRUE(prepare());
    run_woodhull_fit(*s, ui, 5u);
    std::vector<const RecordedPlot*> fits;
    for (const RecordedPlot& plot : mui.main_graph.plots()) {
      if (plot.name == "Woodhull fit") fits.push_back(&plot);
    }
    ASSERT_EQ(fits.size(), marked.empty() ? 0u : 1u);
    if (!marked.empty()) {
      EXPECT_EQ(fits[0]->style, PlotStyle::ThinLine);
      EXPECT_EQ(fits[0]->x.size(), 11u);
      EXPECT_TRUE(std::ranges::is_sorted(fits[0]->x));
      EXPECT_EQ(fits[0]->y.back(), s->fitarray[2][10]);
    }
    EXPECT_GT(mui.main_graph.plots().size(), fits.size()) << "measured data drawn too";
  }
}

TEST_F(WoodhullFitCommands,
       ErasedCurveConvergesAtOnceRunReadsTheBlockModeAgainAndThePrintSwitchPrints) {
  s->woodhull_internal_external = EXTERNAL_BLOCK;
  load_measured(0, 0.0, 0.0, [](double) { return 0.0; });
  ASSERT_TRUE(prepare());
  mui.panels.set_int(Ctl::WoodBlockSide, PERMEANT_BLOCK);
  mui.panels.set_int(Ctl::ProgressPrintSwitch, 1);
  EXPECT_EQ(run_woodhull_fit(*s, ui, 1u), FitEnd::Converged);
  EXPECT_EQ(s->nvar, 5);
  EXPECT_EQ(s->numeval, 1);
  EXPECT_EQ(mui.panels.lines(Ctl::FitResultBox), std::vector<std::string>{"Converged"});
  EXPECT_EQ(field(Ctl::FitSumOfSquares), 0.0);
  EXPECT_EQ(mui.panels.printed(), std::vector<PanelId>{PanelId::Main}) << "the print switch";
}

TEST_F(WoodhullFitCommands, StopEndsALongFitWithInterruptAndRunOrFitCommandMeanwhileAreIgnored) {
  s->woodhull_kdzero_max = 1.0;
  s->woodhull_zdelta_max = 2.0;
  s->woodhull_scale_max = 2.0;
  s->fractolerance = 0.0;  // never converges
  s->numiterations = 100000000;
  load_measured(21, -100.0, 10.0,
                [](double v) { return one_side_fraction(1e-4, 0.5, 1, 1e-4, v); });
  ASSERT_TRUE(prepare());
  int nested_runs_ignored = 0;
  mui.events.on_process = [&](int count) {
    if (count == 10) {
      nested_runs_ignored += run_woodhull_fit(*s, ui, 3u) ? 0 : 1;
      nested_runs_ignored += main_woodhull_simplex(*s, ui, {}) ? 0 : 1;
    }
    if (count == 2000) on_stop_woodhull_fit(*s, ui);
  };
  EXPECT_EQ(run_woodhull_fit(*s, ui, 3u), FitEnd::StoppedByUser);
  EXPECT_EQ(nested_runs_ignored, 2);
  // The outcome in full: the stop came during the first of the 8 starts.
  EXPECT_EQ(mui.panels.lines(Ctl::FitResultBox),
            std::vector<std::string>{"Stopped after 0 of 8 starts"});
  EXPECT_GT(mui.panels.get_int(Ctl::FitEvaluations), 0);
  EXPECT_FALSE(s->is_fit_running);

  // The next Run clears the stop request and fits again.
  mui.events.on_process = {};
  s->fractolerance = 1e-6;
  s->numiterations = 2300;
  on_run_woodhull_fit(*s, ui);
  EXPECT_EQ(mui.panels.lines(Ctl::FitResultBox).size(), 2u);
  EXPECT_EQ(mui.panels.lines(Ctl::FitResultBox).back(), "Converged");

  on_close_woodhull_fit_results(*s, ui);
  EXPECT_FALSE(mui.panels.is_shown(PanelId::FitResult));
}

TEST_F(WoodhullFitCommands, CopyPutsTheFittedBlockIntoTheModelAndAReopenedPanelShowsOnlyItsFit) {
  const double kd = 1e-4, zd = 0.8, z = 2.0;
  s->woodhull_internal_external = INTERNAL_BLOCK;
  s->woodhull_internal_conc = 1e-4;
  s->kdzero = 3 * kd;
  s->woodhull_z = z;
  s->woodhull_delta = 0.5;
  s->woodhull_kdzero_min = 1e-7;
  s->woodhull_kdzero_max = 1e-2;
  s->woodhull_zdelta_max = 3.0;
  s->woodhull_scale_min = 0.1;
  s->woodhull_scale_max = 10.0;
  load_measured(21, -100.0, 10.0, [&](double v) { return one_side_fraction(kd, zd, -1, 1e-4, v); });
  ASSERT_TRUE(prepare());
  EXPECT_TRUE(mui.panels.is_dimmed(Ctl::FitCopy)) << "no fit yet";
  EXPECT_EQ(mui.panels.get_int(Ctl::FitStarts), 8);
  ASSERT_EQ(run_woodhull_fit(*s, ui, 7u), FitEnd::Converged);
  const double sum_of_squares = field(Ctl::FitSumOfSquares);
  ASSERT_FALSE(mui.panels.is_dimmed(Ctl::FitCopy));

  copy_woodhull_fit(*s, ui);
  EXPECT_TRUE(testing::near_rel(s->kdzero, kd, 0.01));
  // Internal block: the fitted z*delta is z(1 - delta).
  EXPECT_TRUE(testing::near_rel(z * (1.0 - s->woodhull_delta), zd, 0.01));
  EXPECT_EQ(s->woodhull_z, z);
  EXPECT_EQ(mui.panels.get_number(Ctl::WoodKdZero), s->kdzero);
  EXPECT_EQ(mui.panels.get_number(Ctl::WoodDelta), s->woodhull_delta);

  // Reopened with the fitted values as seeds: the fit they came from is shown.
  ASSERT_TRUE(prepare());
  EXPECT_EQ(field(Ctl::FitSumOfSquares), sum_of_squares);
  EXPECT_FALSE(mui.panels.is_dimmed(Ctl::FitCopy));
  // Reopened with other seeds: no result beside them.
  s->kdzero = 5e-3;
  ASSERT_TRUE(prepare());
  EXPECT_EQ(mui.panels.get_text(Ctl::FitSumOfSquares), "");
  EXPECT_EQ(mui.panels.get_text(Ctl::FitResultBox), "");
  EXPECT_EQ(mui.panels.get_text(Ctl::FitStatistics), "");
  EXPECT_TRUE(mui.panels.table(Ctl::FitTable).rows.empty());
  EXPECT_TRUE(mui.panels.is_dimmed(Ctl::FitCopy));
  copy_woodhull_fit(*s, ui);
  EXPECT_EQ(s->kdzero, 5e-3);
}

TEST_F(WoodhullFitCommands, WeightChoiceReachesTheFitAndCopiedResultsCarryThePanelsLabels) {
  const double kd = 1e-4, zd = 0.8;
  s->woodhull_internal_external = EXTERNAL_BLOCK;
  s->woodhull_external_conc = 1e-4;
  s->kdzero = 3 * kd;
  s->woodhull_z = 1.0;
  s->woodhull_delta = 0.5;
  s->woodhull_kdzero_min = 1e-7;
  s->woodhull_kdzero_max = 1e-2;
  s->woodhull_zdelta_max = 3.0;
  s->woodhull_scale_min = 0.1;
  s->woodhull_scale_max = 10.0;
  // 3 % scatter, so that the standard errors are those of real data.
  load_measured(21, -100.0, 10.0, [&](double v) {
    return one_side_fraction(kd, zd, 1, 1e-4, v) * (1.0 + 0.03 * std::sin(v));
  });
  ASSERT_TRUE(prepare());
  EXPECT_TRUE(mui.panels.is_choice_dimmed(Ctl::FitWeight, 2)) << "the curve has no SDs";
  EXPECT_TRUE(mui.panels.is_dimmed(Ctl::FitCopyResults));
  mui.panels.set_int(Ctl::FitWeight, 1);
  ASSERT_EQ(run_woodhull_fit(*s, ui, 1u), FitEnd::Converged);
  EXPECT_EQ(kept_fits(ui).woodhull->run.report.weighting, FitWeighting::Relative);
  ASSERT_FALSE(mui.panels.is_dimmed(Ctl::FitCopyResults));
  EXPECT_EQ(mui.panels.table(Ctl::FitTable).rows.at(0).cells.at(0), "Kd at 0 mV");

  copy_fit_results(*s, ui, FitPanel::Woodhull);
  const std::string& copied = mui.clipboard.text();
  EXPECT_EQ(copied.rfind("Woodhull fit (block from outside) of", 0), 0u) << copied;
  EXPECT_NE(copied.find("Kd at 0 mV\tkd\t"), std::string::npos);
  EXPECT_NE(copied.find("z\u00b7\u03b4\tzdelta\t"), std::string::npos);
  EXPECT_NE(copied.find("Error model\trelative"), std::string::npos);
}

}  // namespace
}  // namespace kv
