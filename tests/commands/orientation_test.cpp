// Which end of the pore is which: every model computes with position 0 at the extracellular
// end, and its profile-graph labels, graph axes and help texts must name the ends the same way.
// Each case makes the two ends differ and checks that the end labelled intracellular is the one
// that holds the intracellular value.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "commands/dispatch.h"
#include "commands/main_panel.h"
#include "commands/show_views.h"
#include "commands/model_runs.h"
#include "models/charge_profile.h"
#include "models/woodhull_block.h"
#include "panels/bindings.h"
#include "test_support.h"
#include "ui_port/memory_ui.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using Kind = RecordedPlot::Kind;

struct Orientation : ::testing::Test {
  testing::ScratchDir dir;
  std::unique_ptr<ModelState> s = testing::fresh_state();
  MemoryUi mui;
  Ui ui = mui.ui();

  // The model's main panel as the model switch leaves it.
  void build(ModelKind model) {
    s->active_model = model;
    BuildMainPanel(*s, ui);
    ASSERT_EQ(mui.panels.get_text(Ctl::MainProfileLabel0), "Extracellular") << model_code(model);
    ASSERT_EQ(mui.panels.get_text(Ctl::MainProfileLabel1), "Intracellular") << model_code(model);
  }

  // The value drawn at a profile-graph position, from the first plot of a colour there.
  double profile_value_at(double position, Kind kind, Rgb color) const {
    for (const RecordedPlot& p : mui.profile_graph.plots()) {
      if (p.kind != kind || p.color != color) continue;
      for (std::size_t i = 0; i < p.x.size(); ++i) {
        if (p.x[i] == position) return p.y[i];
      }
    }
    ADD_FAILURE() << "nothing drawn at " << position;
    return 0.0;
  }
};

TEST_F(Orientation, GhkGradientRunsFromTheExtracellularToTheIntracellularConcentration) {
  s->GHK_ion1_external_conc = 0.14;  // M
  s->GHK_ion1_internal_conc = 0.01;
  SetGHKValues(*s, mui.panels);
  build(ModelKind::Ghk);
  EXPECT_EQ(profile_value_at(0.0, Kind::Point, colors::red), 0.14);
  EXPECT_EQ(profile_value_at(1.0, Kind::Point, colors::red), 0.01);
}

TEST_F(Orientation, BarrierProfileHasTheMembraneVoltageAtTheIntracellularEnd) {
  // A cation at -100 mV inside: its energy at the intracellular end is z F V = -2.305 kcal/mol.
  s->list(1).num_charge_points = 11;
  redistribute_charge_x(*s);
  for (ModelKind model : {ModelKind::Woodhull, ModelKind::Barrier}) {
    s->barrier_valence1 = 1;
    s->barrier_pore_voltage = -0.1;  // V
    SetBarrierValues(*s, mui.panels);
    SetWoodhullValues(*s, mui.panels);
    build(model);
    EXPECT_EQ(profile_value_at(0.0, Kind::Line, colors::red), 0.0) << model_code(model);
    bool found = false;
    for (const RecordedPlot& p : mui.profile_graph.plots()) {
      if (p.kind == Kind::Line && p.color == colors::red && p.x.back() == 1.0) {
        EXPECT_NEAR(p.y.back(), -0.1 * 96485.0 * 0.0002389, 1e-12) << model_code(model);
        found = true;
      }
    }
    EXPECT_TRUE(found) << model_code(model);
  }
}

TEST_F(Orientation, BlockSitePositionCountsFromTheExtracellularEnd) {
  // A site at delta = 0 lies at the extracellular mouth: a blocker from outside crosses no
  // field to reach it, one from inside crosses all of it.
  EXPECT_NE(help_text(Ctl::WoodDelta).find("extracellular (0.0) to intracellular (1.0)"),
            std::string_view::npos);
  s->woodhull_delta = 0.0;
  s->woodhull_z = 2;
  s->kdzero = 1e-4;
  s->woodhull_internal_conc = s->woodhull_external_conc = 1e-4;
  s->woodhull_internal_external = EXTERNAL_BLOCK;
  EXPECT_DOUBLE_EQ(woodhull::unblocked_fraction(*s, -80.0), woodhull::unblocked_fraction(*s, 80.0));
  s->woodhull_internal_external = INTERNAL_BLOCK;
  EXPECT_GT(woodhull::unblocked_fraction(*s, -80.0), 2 * woodhull::unblocked_fraction(*s, 80.0));

  // The bar of the block site stands at delta, near the labelled end, whatever the grid.
  s->list(1).num_charge_points = 11;
  redistribute_charge_x(*s);
  s->woodhull_delta = 0.05;
  s->woodhull_barrier_ga1 = 4;
  SetWoodhullValues(*s, mui.panels);
  build(ModelKind::Woodhull);
  for (const RecordedPlot& p : mui.profile_graph.plots()) {
    if (p.kind == Kind::Line && p.color == colors::dark_blue) {
      EXPECT_EQ(p.x[0], 0.05);
    }
  }
}

TEST_F(Orientation, PnpPoreHasTheMembraneVoltageAndTheWallChargeAtTheEndsTheyAreShownAt) {
  ParamList& l = s->list(1);
  l.pore_radius = 4;  // Å
  l.pore_length = 25;
  l.ion1_internal_conc = l.ion2_internal_conc = 0.1;  // M
  l.ion1_external_conc = l.ion2_external_conc = 0.1;
  l.initial_voltage = l.final_voltage = -0.1;  // V
  l.voltage_step = 0.01;
  l.num_charge_points = 51;
  l.charge_file = "charge";
  l.iv_result_name = "ivfile";
  l.px_result_name = "pxfile";
  l.cx_result_name = "cxfile";
  s->use_paramlist[1] = 1;
  // A negative wall charge on the third of the pore that the panel calls extracellular.
  s->step_startx1 = 0.0;
  s->step_endx1 = 0.3;
  s->step_height1 = -1.0;  // e-
  s->numsmoothpts = 1;
  update_param_panel(*s, mui.panels);
  SetPNPValues(*s, mui.panels, 1);
  SetCommonModelValues(*s, mui.panels, 1);
  mui.panels.set_int(Ctl::ParamIvMode, 0);
  build(ModelKind::Pnp);
  EXPECT_EQ(profile_value_at(0.0, Kind::Curve, colors::dark_grey), -1.0);
  EXPECT_EQ(profile_value_at(1.0, Kind::Curve, colors::dark_grey), 0.0);

  button_run_pnp(*s, ui);
  ASSERT_FALSE(mui.main_graph.plots().empty()) << mui.console.text();
  EXPECT_EQ(mui.main_graph.title(),
            "PNP Electric Field within the Pore V(internal)=-100.0 V(external)=0.0 mV");
  EXPECT_EQ(mui.main_graph.x_name(), "Distance from the extracellular end (\u00c5)");
  EXPECT_NE(help_text(Ctl::MainPnpPx).find("Outside is set to 0 mV"), std::string_view::npos);
  const RecordedPlot potential = mui.main_graph.plots()[0];
  ASSERT_GE(potential.x.size(), 3u);
  EXPECT_EQ(potential.x.front(), 0.0);
  EXPECT_NEAR(potential.y.front(), 0.0, 1e-6);  // mV, extracellular bath
  EXPECT_NEAR(potential.x.back(), 25.0, 1e-9);
  EXPECT_NEAR(potential.y.back(), -100.0, 1e-6);  // mV, intracellular bath

  // Without a voltage the cations gather at the charged, extracellular third of the pore.
  mui.panels.set_number(Ctl::PnpInitialVoltage, 0.0);
  GetPNPValues(*s, mui.panels, 1);
  SetPNPParamValues(*s, mui.panels);
  button_run_pnp(*s, ui);
  update_pnp_cx_graph(*s, ui);
  ASSERT_FALSE(mui.main_graph.plots().empty());
  const RecordedPlot cation = mui.main_graph.plots()[0];
  const std::size_t n = cation.x.size();
  ASSERT_GE(n, 10u);
  const double outer = *std::max_element(cation.y.begin(), cation.y.begin() + n / 4);
  const double inner = *std::max_element(cation.y.end() - n / 4, cation.y.end());
  EXPECT_GT(outer, 2 * inner) << "M";
}

}  // namespace
}  // namespace kv
