// The Woodhull and PNP runs with the real solver programs of this build, checked against the
// laws they must obey: the permeant ion's Nernst potential, block from outside that grows with
// hyperpolarisation, and an uncharged pore in symmetric solution that is an ohmic conductor.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "commands/solver_runs.h"
#include "models/charge_profile.h"
#include "panels/bindings.h"
#include "solvers/pnp_run.h"
#include "test_support.h"
#include "ui_port/memory_ui.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// CODATA 2018, as the solver programs use them.
constexpr double kFaraday = 96485.33212;       // C/mol
constexpr double kGasConstant = 8.314462618;   // J/(mol K)
constexpr double kSolverTemperature = 296.15;  // K, the solvers' default

bool is_built(const char* program) { return fs::exists(fs::path(KV_BIN_DIR) / program); }

struct RealSolvers : ::testing::Test {
  testing::ScratchDir dir;
  std::unique_ptr<ModelState> s = testing::fresh_state();
  MemoryUi mui;
  Ui ui = mui.ui();
  ProcessSolverRunner runner{{fs::path(KV_BIN_DIR)}};

  void show_state() {
    update_param_panel(*s, mui.panels);
    SetCommonModelValues(*s, mui.panels, s->current_parameter);
  }
};

TEST_F(RealSolvers, WoodhullExternalBlockWithTheBarrierSolver) {
  if (!is_built(kBarrierSolverProgram)) GTEST_SKIP() << "s3noftv2 not built";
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
  ParamList& l = s->list(1);
  l.initial_voltage = -0.1;
  l.final_voltage = 0.1;
  l.voltage_step = 0.001;  // V
  show_state();

  button_barrier_woodhull_iv(*s, ui, runner);

  ASSERT_EQ(s->woodhull_num_iv_pts, 201) << mui.console.text();
  // Single permeant ion: the current reverses at its Nernst potential, RT/zF ln(co/ci);
  // interpolation on a 1 mV ramp is good to well under 0.1 mV.
  const double nernst_mV = 1000 * kGasConstant * kSolverTemperature / kFaraday * std::log(10.0);
  EXPECT_NEAR(s->woodhull_vrev, nernst_mV, 0.1);
  for (int i = 0; i < 100; ++i) {  // -100 .. -1 mV: inward current, blocked from outside
    ASSERT_LT(s->current[i], 0.0) << s->x[i];
    EXPECT_LT(std::abs(s->blocked_current[i]), std::abs(s->current[i])) << s->x[i];
  }
  // Hyperpolarisation draws the blocker in: the blocked share grows towards -100 mV.
  EXPECT_LT(s->blocked_current[0] / s->current[0], s->blocked_current[99] / s->current[99]);
  EXPECT_EQ(s->barrier_ga1, 3);
  EXPECT_EQ(s->list(1).ion1_external_conc, 0.15);
}

TEST_F(RealSolvers, PnpUnchargedPoreInSymmetricSolutionIsOhmic) {
  if (!is_built(kPnpSolverProgram)) GTEST_SKIP() << "dopnp not built";
  ParamList& l = s->list(1);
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
  s->use_paramlist[1] = 1;
  redistribute_charge_x(*s);  // no wall charge
  show_state();
  mui.panels.set_int(Ctl::ParamIvMode, 1);

  button_run_pnp(*s, ui, runner);

  ASSERT_EQ(s->pnp_num_iv_pts, 5) << mui.console.text();
  EXPECT_NEAR(s->x[2], 0.0, 1e-9);
  EXPECT_NEAR(s->current[2], 0.0, 1e-9);  // pA: no current without a driving force
  EXPECT_NEAR(mui.panels.get_number(Ctl::MainVrev), 0.0, 1e-6);
  // G = F^2 (D+ + D-) c A / (R T L) with the solver's default diffusion coefficients.
  const double diffusion_m2_s = (1.957e-5 + 2.032e-5) * 1e-4;
  const double area_m2 = std::numbers::pi * 4e-10 * 4e-10;
  const double conductance_pS = kFaraday * kFaraday * diffusion_m2_s * 100.0 * area_m2 /
                                (kGasConstant * kSolverTemperature * 25e-10) * 1e12;
  for (int i : {0, 1, 3, 4}) {
    EXPECT_TRUE(testing::near_rel(s->current[i], conductance_pS * s->x[i] * 1e-3, 1e-3))
        << s->x[i] << " mV";
  }
}

}  // namespace
}  // namespace kv
