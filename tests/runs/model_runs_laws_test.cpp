// The runs of the barrier, Woodhull and PNP models in process, checked against the laws they must
// obey (Nernst potentials at the stated temperature, block from outside that grows with
// hyperpolarisation, an uncharged pore in symmetric solution that is an ohmic conductor), against
// the model at each list's own values, and for the voltages their ramps end at.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>

#include "commands/model_runs.h"
#include "models/charge_profile.h"
#include "panels/bindings.h"
#include "runs/barrier_run.h"
#include "runs/ghk_run.h"
#include "runs/pnp_run.h"
#include "runs/woodhull_run.h"
#include "test_support.h"
#include "ui_port/memory_ui.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// CODATA 2018.
constexpr double kFaraday = 96485.33212;      // C/mol
constexpr double kGasConstant = 8.314462618;  // J/(mol K)

double nernst_mV(double temperature_K, double valence, double out_M, double in_M) {
  return 1000 * kGasConstant * temperature_K / (valence * kFaraday) * std::log(out_M / in_M);
}

// A pore of the benchmark's kind on a coarse grid: quick to solve.
void small_pore(ParamList& l) {
  l.grid_intervals = 100;
  l.pore_radius = 4;                                  // Å
  l.pore_length = 25;                                 // Å
  l.ion1_internal_conc = l.ion2_internal_conc = 0.1;  // M, KCl
  l.ion1_external_conc = l.ion2_external_conc = 0.1;
  l.initial_voltage = -0.02;
  l.final_voltage = 0.02;
  l.voltage_step = 0.01;  // V
  l.num_charge_points = 11;
  l.charge_file = "charge";
  l.iv_result_name = "ivfile";
  l.px_result_name = "pxfile";
  l.cx_result_name = "cxfile";
}

// One permeant ion (ion 2 shut out) through a symmetric profile.
void one_ion_channel(ModelState& s) {
  s.barrier_ga1 = 8, s.barrier_ga2 = -2, s.barrier_ga3 = 8;
  s.barrier_gb1 = 500, s.barrier_gb2 = -0.01, s.barrier_gb3 = 500;
  s.barrier_dd2 = 0.2, s.barrier_dd3 = 0.5, s.barrier_dd4 = 0.8;
  s.barrier_valence1 = 1, s.barrier_valence2 = 1;
  s.barrier_num_channels = 1;
}

struct InProcessRuns : ::testing::Test {
  testing::ScratchDir dir;
  std::unique_ptr<ModelState> s = testing::fresh_state();
  MemoryUi mui;
  Ui ui = mui.ui();

  void show_state() {
    update_param_panel(*s, mui.panels);
    SetCommonModelValues(*s, mui.panels, s->current_parameter);
  }
};

TEST_F(InProcessRuns, WoodhullExternalBlockReversesAtNernstOfTheMainPanelTemperature) {
  s->woodhull_barrier_ga1 = 8;
  s->woodhull_barrier_ga2 = -2;
  s->woodhull_barrier_ga3 = 8;
  s->woodhull_barrier_dd2 = 0.2;
  s->woodhull_barrier_dd3 = 0.5;
  s->woodhull_barrier_dd4 = 0.8;
  s->woodhull_external_permeant_conc = 0.1;   // M
  s->woodhull_internal_permeant_conc = 0.01;  // M
  s->barrier_valence1 = 1;
  s->woodhull_internal_external = EXTERNAL_BLOCK;
  s->woodhull_z = 1;
  s->woodhull_delta = 0.5;
  s->kdzero = 1e-4;                  // M
  s->woodhull_external_conc = 1e-4;  // M
  s->woodhull_num_channels = 1;
  s->barrier_ga1 = 3;  // the barrier model's own profile, to be given back
  s->list(1).ion1_external_conc = 0.15;
  s->temperature = 310.0;  // K
  ParamList& l = s->list(1);
  l.initial_voltage = -0.1;
  l.final_voltage = 0.1;
  l.voltage_step = 0.001;  // V
  show_state();

  button_barrier_woodhull_iv(*s, ui);

  ASSERT_EQ(s->woodhull_num_iv_pts, 201) << mui.console.text();
  // Interpolation on a 1 mV ramp is good to well under 0.1 mV; 296 K would be 1.2 mV off.
  EXPECT_NEAR(s->woodhull_vrev, nernst_mV(310.0, 1, 0.1, 0.01), 0.1);
  for (int i = 0; i < 100; ++i) {  // -100 .. -1 mV: inward current, blocked from outside
    ASSERT_LT(s->current[i], 0.0) << s->x[i];
    EXPECT_LT(std::abs(s->blocked_current[i]), std::abs(s->current[i])) << s->x[i];
  }
  // Hyperpolarisation draws the blocker in: the blocked share grows towards -100 mV.
  EXPECT_LT(s->blocked_current[0] / s->current[0], s->blocked_current[99] / s->current[99]);
  EXPECT_EQ(s->barrier_ga1, 3);
  EXPECT_EQ(s->list(1).ion1_external_conc, 0.15);
}

TEST_F(InProcessRuns, PnpUnchargedPoreInSymmetricSolutionIsOhmic) {
  small_pore(s->list(1));
  s->list(1).grid_intervals = 400;
  s->use_paramlist[1] = 1;
  redistribute_charge_x(*s);  // no wall charge
  show_state();
  mui.panels.set_int(Ctl::ParamIvMode, 1);

  button_run_pnp(*s, ui);

  ASSERT_EQ(s->pnp_num_iv_pts, 5) << mui.console.text();
  EXPECT_NEAR(s->x[2], 0.0, 1e-9);
  EXPECT_NEAR(s->current[2], 0.0, 1e-9);  // pA: no current without a driving force
  EXPECT_NEAR(mui.panels.get_number(Ctl::MainVrev), 0.0, 1e-6);
  // G = F^2 (D+ + D-) c A / (R T L) with the solver's default diffusion coefficients.
  const double diffusion_m2_s = (1.957e-5 + 2.032e-5) * 1e-4;
  const double area_m2 = std::numbers::pi * 4e-10 * 4e-10;
  const double conductance_pS = kFaraday * kFaraday * diffusion_m2_s * 100.0 * area_m2 /
                                (kGasConstant * 296.15 * 25e-10) * 1e12;
  for (int i : {0, 1, 3, 4}) {
    EXPECT_TRUE(testing::near_rel(s->current[i], conductance_pS * s->x[i] * 1e-3, 1e-3))
        << s->x[i] << " mV";
  }
}

// Each list in use runs with its own baths; the panel's values go into the list it shows only.
TEST_F(InProcessRuns, BarrierListsRunWithTheirOwnValuesAndKeepThem) {
  one_ion_channel(*s);
  s->barrier_num_channels = 2;
  s->use_paramlist[1] = s->use_paramlist[2] = 1;
  s->current_parameter = 1;
  for (int k : {1, 2}) {
    ParamList& l = s->list(k);
    l.initial_voltage = -0.1, l.final_voltage = 0.1, l.voltage_step = 0.01;
    l.ion2_external_conc = l.ion2_internal_conc = 0.001;
  }
  s->list(1).ion1_external_conc = 0.1, s->list(1).ion1_internal_conc = 0.01;
  s->list(2).ion1_external_conc = 0.01, s->list(2).ion1_internal_conc = 0.05;
  s->list(2).ion2_external_conc = 0.14, s->list(2).ion2_internal_conc = 0.002;
  const ParamList list2 = s->list(2);
  show_state();

  button_run_barrier(*s, ui);

  ASSERT_EQ(s->last_run.lists.size(), 2u) << mui.console.text();
  for (const ListRunCurves& ran : s->last_run.lists) {
    SCOPED_TRACE(ran.list);
    const barrier::BarrierModel model = barrier_model_of(*s, s->temperature);
    const barrier::Solutions baths = barrier_solutions(s->list(ran.list));
    ASSERT_EQ(ran.voltage_mV.size(), 21u);
    for (std::size_t i = 0; i < ran.voltage_mV.size(); ++i) {
      const double expected =
          barrier::solve_steady_state(model, ran.voltage_mV[i], baths).net_current_pA;
      EXPECT_EQ(ran.current_pA[i], expected) << ran.voltage_mV[i];
    }
    // Ion 2 cannot enter: the current reverses at ion 1's Nernst potential of the list.
    const ParamList& l = s->list(ran.list);
    ASSERT_TRUE(ran.vrev_mV);
    EXPECT_NEAR(*ran.vrev_mV,
                nernst_mV(s->temperature, 1, l.ion1_external_conc, l.ion1_internal_conc), 0.5);
  }
  const ParamList& after = s->list(2);
  for (auto [kept, before] : {std::pair{after.ion1_external_conc, list2.ion1_external_conc},
                              {after.ion1_internal_conc, list2.ion1_internal_conc},
                              {after.ion2_external_conc, list2.ion2_external_conc},
                              {after.ion2_internal_conc, list2.ion2_internal_conc}}) {
    EXPECT_EQ(kept, before);
  }
  // The drawn curve of the last list is the macroscopic current.
  EXPECT_EQ(s->current[0], 2 * s->last_run.lists[1].current_pA[0]);
}

TEST(BarrierRun, ComputesAtTheRequestsTemperature) {
  auto s = testing::fresh_state();
  one_ion_channel(*s);
  s->use_paramlist[1] = 1;
  ParamList& l = s->list(1);
  l.initial_voltage = -0.1, l.final_voltage = 0.1, l.voltage_step = 0.001;
  l.ion1_external_conc = 0.1, l.ion1_internal_conc = 0.01;
  l.ion2_external_conc = l.ion2_internal_conc = 0.001;
  for (double temperature_K : {280.0, 310.0}) {
    s->temperature = temperature_K;
    const RunControl control;
    const BarrierRunResult run = run_barrier(barrier_request(*s), control);
    ASSERT_EQ(run.lists.size(), 1u);
    ASSERT_TRUE(run.lists[0].vrev_mV);
    EXPECT_NEAR(*run.lists[0].vrev_mV, nernst_mV(temperature_K, 1, 0.1, 0.01), 0.05)
        << temperature_K;
  }
}

// -0.1 .. 0.1 V by 0.01 V: 21 voltages, the last at +100 mV, whatever the running sum does.
TEST(RampEnds, EveryModelEndsAtTheFinalVoltage) {
  auto s = testing::fresh_state();
  one_ion_channel(*s);
  s->woodhull_barrier_ga1 = 8, s->woodhull_barrier_ga3 = 8;
  s->woodhull_barrier_dd2 = 0.2, s->woodhull_barrier_dd3 = 0.5, s->woodhull_barrier_dd4 = 0.8;
  s->GHK_ion1_valence = 1, s->GHK_ion1_permeability = 1e-6, s->GHK_num_channels = 1;
  s->GHK_ion1_internal_conc = 0.1, s->GHK_ion1_external_conc = 0.01;
  s->use_paramlist[1] = 1;
  small_pore(s->list(1));
  ParamList& l = s->list(1);
  l.ion1_external_conc = 0.1, l.ion1_internal_conc = 0.01;
  redistribute_charge_x(*s);
  const RunControl control;
  struct Ramp {
    double initial_V, final_V, step_V;
    std::size_t count;
    double last_mV;
  };
  for (const Ramp r : {Ramp{-0.1, 0.1, 0.01, 21, 100.0}, Ramp{0.1, -0.1, 0.01, 21, 100.0},
                       Ramp{-0.1, 0.1, -0.03, 7, 80.0}, Ramp{0.02, 0.02, 0.01, 1, 20.0}}) {
    SCOPED_TRACE(::testing::Message() << r.initial_V << " .. " << r.final_V << " by " << r.step_V);
    l.initial_voltage = r.initial_V, l.final_voltage = r.final_V, l.voltage_step = r.step_V;

    const BarrierRunResult barrier = run_barrier(barrier_request(*s), control);
    ASSERT_EQ(barrier.lists.size(), 1u);
    EXPECT_EQ(barrier.lists[0].voltage_mV.size(), r.count);
    EXPECT_NEAR(barrier.lists[0].voltage_mV.back(), r.last_mV, 1e-9);

    const WoodhullRunResult woodhull = run_woodhull(woodhull_request(*s), control);
    ASSERT_TRUE(woodhull.curves);
    EXPECT_EQ(woodhull.curves->voltage_mV.size(), r.count);
    EXPECT_NEAR(woodhull.curves->voltage_mV.back(), r.last_mV, 1e-9);

    // The GHK ramp steps around 0 V by 0.1 mV and keeps that shift: it ends short of the end
    // by at most that much, never beyond it.
    const ghk::Run ghk = run_ghk(ghk_request(*s), control);
    ASSERT_TRUE(ghk.curve);
    const double ghk_last_mV = ghk.curve->x_mV[static_cast<std::size_t>(ghk.curve->n - 1)];
    EXPECT_NEAR(ghk_last_mV, r.last_mV, 0.1 + 1e-9);
    EXPECT_LE(ghk_last_mV, r.last_mV + 1e-9);
  }
  // The PNP ramp runs from the initial voltage in the step's direction.
  l.initial_voltage = -0.1, l.final_voltage = 0.1, l.voltage_step = 0.01;
  const PnpRunResult pnp = run_pnp(pnp_request(*s, true), control);
  ASSERT_EQ(pnp.lists.size(), 1u);
  ASSERT_EQ(pnp.lists[0].result.iv.size(), 21u);
  EXPECT_NEAR(pnp.lists[0].result.iv.back().voltage_mV, 100.0, 1e-9);
}

// Runs keep no state of their own: two at once on different inputs give what each gives alone.
TEST(PnpRun, TwoRunsAtOnceGiveWhatEachGivesAlone) {
  auto s = testing::fresh_state();
  s->use_paramlist[1] = 1;
  small_pore(s->list(1));
  s->step_height1 = -2, s->step_startx1 = 0.2, s->step_endx1 = 0.6;
  redistribute_charge_x(*s);
  compute_charge_profile(*s);
  const PnpRequest first = pnp_request(*s, true);
  s->list(1).ion1_external_conc = s->list(1).ion2_external_conc = 0.5;
  const PnpRequest second = pnp_request(*s, true);
  const RunControl control;
  const PnpRunResult alone1 = run_pnp(first, control), alone2 = run_pnp(second, control);
  PnpRunResult together1, together2;
  std::thread other([&] { together2 = run_pnp(second, control); });
  together1 = run_pnp(first, control);
  other.join();
  for (const auto& [alone, together] : {std::pair{&alone1, &together1}, {&alone2, &together2}}) {
    ASSERT_EQ(together->lists.size(), 1u);
    EXPECT_EQ(iv_file_text(together->lists[0].result), iv_file_text(alone->lists[0].result));
  }
  EXPECT_NE(iv_file_text(alone1.lists[0].result), iv_file_text(alone2.lists[0].result));
}

TEST(Runs, AStopAskedBeforeOrDuringARunGivesNoCurve) {
  auto s = testing::fresh_state();
  one_ion_channel(*s);
  s->use_paramlist[1] = s->use_paramlist[2] = 1;
  for (int k : {1, 2}) {
    small_pore(s->list(k));
    s->list(k).initial_voltage = -0.1, s->list(k).final_voltage = 0.1;
  }
  redistribute_charge_x(*s);
  int reports = 0;
  RunControl control([&](const RunProgress& p) {
    if (++reports == 3) control.request_stop();  // during the first list
    EXPECT_LE(p.done, p.total);
  });
  const PnpRunResult pnp = run_pnp(pnp_request(*s, true), control);
  EXPECT_TRUE(pnp.is_stopped);
  EXPECT_TRUE(pnp.lists.empty());
  const BarrierRunResult barrier = run_barrier(barrier_request(*s), control);
  EXPECT_TRUE(barrier.is_stopped);
  EXPECT_TRUE(barrier.lists.empty());
  EXPECT_TRUE(run_woodhull(woodhull_request(*s), control).is_stopped);
}

}  // namespace
}  // namespace kv
