// The views of the last run's results held in the state: barrier current and flux, and the PNP
// current, flux, conductance, potential and concentration of every list of the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/show_views.h"
#include "graph/fit_views.h"
#include "recorded_shapes.h"
#include "test_support.h"
#include "ui_port/memory_ui.h"

namespace kv {
namespace {

using testing::ScratchDir;

using testing::circles;
using testing::dots;
using testing::kCurve;
using testing::kVrevMark;
using testing::line;
using testing::Shape;
using testing::shapes;

// A barrier run of list 1 with n voltages from -100 mV in 10 mV steps: net current v/100 pA,
// ion-1 current 2v/100 (valence 1), ion-2 current -v/100 (valence -2), as fluxes in 1e6/s.
LastRunResults barrier_run(int n) {
  ListRunCurves l;
  l.list = 1;
  for (int i = 0; i < n; ++i) {
    const double v = -100 + 10 * i;
    l.voltage_mV.push_back(v);
    l.current_pA.push_back(v / 100);
    l.flux1_1e6_per_s.push_back(2 * v / 100 / (1 * 0.1602));
    l.flux2_1e6_per_s.push_back(-v / 100 / (-2 * 0.1602));
  }
  return {RunModel::Barrier, true, {l}};
}

// A PNP list of voltages -20..20 mV in 10 mV steps: current (v + offset)/10 pA, conductance
// 100 pS, fluxes 1 and -2 million ions/s; and a profile of the given points.
ListRunCurves pnp_list(int k, double offset_mV, std::vector<double> position_A = {},
                       std::vector<double> potential_mV = {}) {
  ListRunCurves l;
  l.list = k;
  for (int v = -20; v <= 20; v += 10) {
    l.voltage_mV.push_back(v);
    l.current_pA.push_back((v + offset_mV) / 10);
    l.conductance_pS.push_back(100.0);
    l.flux1_1e6_per_s.push_back(1.0);
    l.flux2_1e6_per_s.push_back(-2.0);
  }
  l.position_A = position_A;
  l.potential_mV = potential_mV;
  for (double x : position_A) {
    l.cation_M.push_back(0.15 + x / 100);
    l.anion_M.push_back(0.14 - x / 1000);
  }
  return l;
}

struct SolverViews : ::testing::Test {
  ScratchDir dir;
  std::unique_ptr<ModelState> s = testing::fresh_state();
  MemoryUi mui;
  Ui ui = mui.ui();

  void SetUp() override {
    s->list(1).voltage_step = 0.001;  // V: a dense ramp draws no markers
    for (int k = 1; k <= kNumParamLists; ++k) {
      s->list(k).iv_result_name = "ivfile";
      s->list(k).px_result_name = "pxfile";
      s->list(k).cx_result_name = "cxfile";
    }
  }
  // A curve already in the simulated store, to see what becomes the previous curve.
  void earlier_curve() {
    s->x[0] = -1;
    s->x[1] = 1;
    s->current[0] = -7;
    s->current[1] = 7;
    s->num_simulated_pts = 2;
    s->DATATYPE = CURVE_CURRENT;
  }
};

TEST_F(SolverViews, BarrierCurrentIsScaledByTheChannelCountDrawnAndItsReversalMarked) {
  s->last_run = barrier_run(21);
  s->barrier_num_channels = 100;
  earlier_curve();

  update_barrier_iv_graph(*s, ui);

  ASSERT_EQ(s->num_simulated_pts, 21);
  EXPECT_EQ(s->barrier_num_iv_pts, 21);
  EXPECT_EQ(s->DATATYPE, CURVE_CURRENT);
  for (int i = 0; i < 21; ++i) {
    const double v = -100 + 10 * i;
    EXPECT_DOUBLE_EQ(s->x[i], v);
    EXPECT_NEAR(s->current[i], 100 * v / 100, 1e-12);
  }
  EXPECT_EQ(s->last_num_simulated_pts, 2);
  EXPECT_EQ(s->last_current[1], 7);
  EXPECT_EQ(mui.main_graph.title(), "Barrier Current-Voltage Graph");
  EXPECT_EQ(mui.main_graph.y_name(), "Macroscopic Current (pA)");
  EXPECT_EQ(mui.panels.get_text(Ctl::MainLabelExit), "+EXIT");
  EXPECT_EQ(shapes(mui.main_graph), (std::vector<Shape>{line(colors::black), kVrevMark}));
  // The current crosses zero at 0 mV, a point of the ramp.
  EXPECT_NEAR(mui.panels.get_number(Ctl::MainVrev), 0.0, 1e-9);
}

TEST_F(SolverViews, MissingBarrierResultsLeaveStoreAndGraphAsTheyWere) {
  earlier_curve();
  mui.main_graph.plot_point(1, 2, PlotStyle::Point, colors::red);

  for (auto* view : {&update_barrier_iv_graph, &update_barrier_flux_graph}) {
    view(*s, ui);
  }

  ASSERT_EQ(mui.popups.messages().size(), 2u);
  EXPECT_EQ(mui.popups.messages()[0].title, "! Error");
  EXPECT_EQ(mui.popups.messages()[0].text.rfind("No barrier results: run the barrier model first", 0),
            0u);
  EXPECT_EQ(mui.main_graph.plots().size(), 1u);
  EXPECT_EQ(s->num_simulated_pts, 2);
  EXPECT_EQ(s->last_num_simulated_pts, 0);
  EXPECT_EQ(mui.main_graph.title(), "               Barrier Flux-Voltage Graph");
}

TEST_F(SolverViews, BarrierFluxesAreIonCurrentsOverChargeOfOneChannel) {
  s->last_run = barrier_run(3);
  s->barrier_valence1 = 1;
  s->barrier_valence2 = -2;
  s->barrier_num_channels = 100;   // not applied to fluxes
  s->list(1).voltage_step = 0.01;  // sparse: markers

  update_barrier_flux_graph(*s, ui);

  ASSERT_EQ(s->num_simulated_pts, 3);
  EXPECT_EQ(s->DATATYPE, CURVE_FLUX2);
  // I = z e J: J (1e6/s) = I (pA) / (z * 0.1602).
  EXPECT_NEAR(s->flux1[0], -2.0 / (1 * 0.1602), 1e-9);
  EXPECT_NEAR(s->flux2[0], 1.0 / (-2 * 0.1602), 1e-9);
  EXPECT_EQ(shapes(mui.main_graph),
            (std::vector<Shape>{line(colors::red), dots(colors::red), line(colors::dark_blue),
                                dots(colors::blue)}));
  EXPECT_EQ(mui.panels.get_text(Ctl::MainLabelEnter), "ENTER");

  s->barrier_valence2 = 0.4;  // computed as 0: no flux can be derived from a current
  update_barrier_flux_graph(*s, ui);
  EXPECT_NE(mui.console.text().find("Ion 2 has valence 0"), std::string::npos);
}

TEST_F(SolverViews, PnpCurrentDrawsEveryUsedListAndKeepsThePreviousListAsPreviousCurve) {
  s->last_run = {RunModel::Pnp, true, {pnp_list(1, 5), pnp_list(3, -5)}};
  s->current_parameter = 3;

  update_pnp_iv_graph(*s, ui);

  EXPECT_EQ(mui.main_graph.title(), "      PNP Current-Voltage Graph");
  EXPECT_EQ(mui.main_graph.x_name(), "Voltage (mV)");
  EXPECT_EQ(mui.main_graph.y_name(), "Single Channel Current (pA)");
  EXPECT_EQ(shapes(mui.main_graph),
            (std::vector<Shape>{line(list_color(1)), kVrevMark, line(list_color(3)), kVrevMark}));
  EXPECT_EQ(mui.main_graph.plots()[0].name, "List 1");
  EXPECT_EQ(mui.main_graph.plots()[2].name, "List 3");
  EXPECT_EQ(s->num_simulated_pts, 5);
  EXPECT_EQ(s->pnp_num_iv_pts, 5);
  EXPECT_NEAR(s->current[0], -2.5, 1e-12);                       // list 3: (-20 - 5) / 10
  EXPECT_NEAR(s->last_current[0], -1.5, 1e-12);                  // list 1: (-20 + 5) / 10
  EXPECT_NEAR(mui.panels.get_number(Ctl::MainVrev), 5.0, 1e-9);  // list 3, shown, at +5 mV
}

TEST_F(SolverViews, WithoutAPnpRunTheCurrentViewsSaySoAndThePoreViewsStayEmpty) {
  s->last_run = barrier_run(3);
  update_pnp_iv_graph(*s, ui);
  EXPECT_EQ(mui.console.text(), "No PNP results: run the PNP model first.\n");
  EXPECT_TRUE(mui.main_graph.plots().empty());
  mui.console.clear();
  update_pnp_px_graph(*s, ui);
  EXPECT_TRUE(mui.console.text().empty());
  EXPECT_TRUE(mui.main_graph.plots().empty());
}

TEST_F(SolverViews, PnpFluxesInMillionIonsPerSecond) {
  s->last_run = {RunModel::Pnp, true, {pnp_list(2, 0)}};
  earlier_curve();

  update_pnp_flux_graph(*s, ui);

  EXPECT_EQ(s->DATATYPE, CURVE_FLUX2);
  EXPECT_EQ(s->pnp_num_iv_pts, 5);
  EXPECT_DOUBLE_EQ(s->flux1[2], 1.0);
  EXPECT_DOUBLE_EQ(s->flux2[2], -2.0);
  EXPECT_EQ(s->last_x[1], 1);  // flux form of the previous curve: x kept
  EXPECT_EQ(mui.main_graph.title(), "                  PNP Flux-Voltage Graph");
  EXPECT_EQ(shapes(mui.main_graph), (std::vector<Shape>{line(colors::red), line(colors::blue)}));
}

TEST_F(SolverViews, PnpPoreViewsDrawOpenCirclesPerListAndEndSilently) {
  mui.panels.set_number(Ctl::PnpInitialVoltage, -0.05);  // V
  s->last_run = {RunModel::Pnp,
                 false,
                 {pnp_list(1, 0, {0.0, 12.5, 25.0}, {0.0, -20.0, -50.0}), pnp_list(2, 0)}};
  s->DATATYPE = CURVE_CURRENT;
  mui.panels.set_text(Ctl::MainLabelExit, "+EXIT");  // left by the last current view

  update_pnp_px_graph(*s, ui);
  EXPECT_EQ(mui.main_graph.title(),
            "PNP Electric Field within the Pore V(internal)=-50.0 V(external)=0.0 mV");
  EXPECT_EQ(mui.main_graph.x_name(), "Distance from the extracellular end (\u00c5)");
  EXPECT_EQ(mui.main_graph.y_name(), "Potential (mV)");
  EXPECT_EQ(shapes(mui.main_graph), (std::vector<Shape>{circles(colors::black)}));
  EXPECT_EQ(mui.main_graph.plots()[0].y, (std::vector<double>{0.0, -20.0, -50.0}));

  update_pnp_cx_graph(*s, ui);  // list 2 has no profile
  EXPECT_EQ(mui.main_graph.title(), "PNP Ion Concentration in the Pore at -50.0 mV");
  EXPECT_EQ(mui.main_graph.y_name(), "Concentration (M)");
  EXPECT_EQ(shapes(mui.main_graph),
            (std::vector<Shape>{circles(colors::red), circles(colors::blue)}));

  update_pnp_cond_graph(*s, ui);  // after a profile view: the x-axis is voltage again
  EXPECT_EQ(mui.main_graph.title(), "Chord Conductances from PNP");
  EXPECT_EQ(mui.main_graph.x_name(), "Voltage (mV)");
  EXPECT_EQ(mui.main_graph.y_name(), "Conductance (pS)");
  EXPECT_EQ(mui.panels.get_text(Ctl::MainLabelExit), "+EXIT");
  EXPECT_EQ(shapes(mui.main_graph),
            (std::vector<Shape>{circles(colors::black), circles(colors::black)}));

  EXPECT_TRUE(mui.console.text().empty());
  EXPECT_EQ(s->DATATYPE, CURVE_CURRENT);
  EXPECT_EQ(s->num_simulated_pts, 0);
}

}  // namespace
}  // namespace kv
