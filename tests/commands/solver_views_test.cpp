// The views that read the solver result files: barrier current and flux from othe1.dat, and the
// PNP current, flux, conductance, potential and concentration of every used list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/show_views.h"
#include "recorded_shapes.h"
#include "test_support.h"
#include "ui_port/memory_ui.h"

namespace kv {
namespace {

using testing::ScratchDir;
using testing::write_file;

using testing::circles;
using testing::dots;
using testing::kCurve;
using testing::kVrevMark;
using testing::line;
using testing::Shape;
using testing::shapes;

// othe1.dat of n voltages from -100 mV in 10 mV steps: net current v/100 pA, ion-1 current
// 2v/100, ion-2 current -v/100 (so the net current is their sum).
std::string barrier_results(int n) {
  std::string text = "barrier solver results\nV occupancy I I1 I2\n";
  for (int i = 0; i < n; ++i) {
    const double v = -100 + 10 * i;
    text += std::to_string(v) + " 0.5 " + std::to_string(v / 100) + " " +
            std::to_string(2 * v / 100) + " " + std::to_string(-v / 100) + "\n";
  }
  return text;
}

// A PNP current-voltage file: voltages -20..20 mV in 10 mV steps, current (v + offset)/10 pA,
// conductance 100 pS, fluxes 1e6 and -2e6 ions/s.
std::string pnp_iv(double offset_mV) {
  std::string text;
  for (int v = -20; v <= 20; v += 10) {
    text +=
        std::to_string(v) + " " + std::to_string((v + offset_mV) / 10) + " 100.0 1.0e6 -2.0e6\n";
  }
  return text;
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
  void use_lists(std::initializer_list<int> lists) {
    for (int k : lists) s->use_paramlist[static_cast<std::size_t>(k)] = 1;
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
  write_file("othe1.dat", barrier_results(21));
  s->barrier_num_channels = 100;
  earlier_curve();

  update_barrier_iv_graph(*s, ui);

  ASSERT_EQ(s->num_simulated_pts, 21);
  EXPECT_EQ(s->barrier_num_iv_pts, 21);
  EXPECT_EQ(s->DATATYPE, CURVE_CURRENT);
  for (int i = 0; i < 21; ++i) {
    const double v = -100 + 10 * i;
    EXPECT_DOUBLE_EQ(s->x[i], v);
    EXPECT_NEAR(s->current[i], 100 * v / 100, 1e-9);  // file holds 6 decimals
  }
  EXPECT_EQ(s->last_num_simulated_pts, 2);
  EXPECT_EQ(s->last_current[1], 7);
  EXPECT_EQ(mui.main_graph.title(),
            "Barrier Current-Voltage Graph (Black=Net Current Gray=Raw or Previous Data)");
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
  EXPECT_EQ(mui.popups.messages()[0].text,
            "Error opening barrier results file; barrier model may not have been run.");
  EXPECT_EQ(mui.main_graph.plots().size(), 1u);
  EXPECT_EQ(s->num_simulated_pts, 2);
  EXPECT_EQ(s->last_num_simulated_pts, 0);
  EXPECT_EQ(mui.main_graph.title(),
            "               Barrier Flux-Voltage Graph (Red=Ion-1 Blue=Ion-2)");
}

TEST_F(SolverViews, BarrierFluxesAreIonCurrentsOverChargeOfOneChannel) {
  write_file("othe1.dat", barrier_results(3));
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

  s->barrier_valence2 = 0;  // no charge: no flux can be derived from a current
  update_barrier_flux_graph(*s, ui);
  EXPECT_EQ(s->flux2[0], 0.0);
  EXPECT_NE(mui.console.text().find("Ion 2 has valence 0"), std::string::npos);
}

TEST_F(SolverViews, PnpCurrentDrawsEveryUsedListAndKeepsThePreviousListAsPreviousCurve) {
  use_lists({1, 3});
  write_file("ivfile.1", pnp_iv(5));
  write_file("ivfile.3", pnp_iv(-5));

  update_pnp_iv_graph(*s, ui);

  EXPECT_EQ(mui.main_graph.title(),
            "      PNP Current-Voltage Graph (Black=Net Current Gray=Raw Data)");
  EXPECT_EQ(mui.main_graph.x_name(), "Voltage, mV");
  EXPECT_EQ(mui.main_graph.y_name(), "Single Channel Current, pA");
  EXPECT_EQ(shapes(mui.main_graph),
            (std::vector<Shape>{line(colors::black), kVrevMark, line(colors::black), kVrevMark}));
  EXPECT_EQ(s->num_simulated_pts, 5);
  EXPECT_EQ(s->pnp_num_iv_pts, 5);
  EXPECT_NEAR(s->current[0], -2.5, 1e-12);                       // list 3: (-20 - 5) / 10
  EXPECT_NEAR(s->last_current[0], -1.5, 1e-12);                  // list 1: (-20 + 5) / 10
  EXPECT_NEAR(mui.panels.get_number(Ctl::MainVrev), 5.0, 1e-9);  // list 3 crosses at +5 mV
}

TEST_F(SolverViews, PnpCurrentStopsAtTheFirstMissingFileWithAConsoleLine) {
  use_lists({1, 3, 4});
  write_file("ivfile.1", pnp_iv(0));
  write_file("ivfile.4", pnp_iv(0));

  update_pnp_iv_graph(*s, ui);

  EXPECT_EQ(mui.console.text(), "Error opening ivfile.3 for read.\n");
  EXPECT_EQ(mui.main_graph.plots().size(), 2u);  // list 1's curve and its reversal mark

  mui.console.clear();
  s->list(1).iv_result_name = "../ivfile";
  update_pnp_flux_graph(*s, ui);
  EXPECT_NE(mui.console.text().find("List 1: iv_result_name"), std::string::npos);
  EXPECT_TRUE(mui.main_graph.plots().empty());
}

TEST_F(SolverViews, PnpFluxesInMillionIonsPerSecond) {
  use_lists({2});
  write_file("ivfile.2", pnp_iv(0));
  earlier_curve();

  update_pnp_flux_graph(*s, ui);

  EXPECT_EQ(s->DATATYPE, CURVE_FLUX2);
  EXPECT_EQ(s->pnp_num_iv_pts, 5);
  EXPECT_DOUBLE_EQ(s->flux1[2], 1.0);
  EXPECT_DOUBLE_EQ(s->flux2[2], -2.0);
  EXPECT_EQ(s->last_x[1], 1);  // flux form of the previous curve: x kept
  EXPECT_EQ(mui.main_graph.title(),
            "                  PNP Flux-Voltage Graph (Red=Cation Blue=Anion)");
  EXPECT_EQ(shapes(mui.main_graph), (std::vector<Shape>{line(colors::red), line(colors::blue)}));
}

TEST_F(SolverViews, PnpPoreViewsDrawOpenCirclesPerListAndEndSilently) {
  use_lists({1, 2});
  mui.panels.set_number(Ctl::PnpInitialVoltage, -0.05);  // V
  write_file("ivfile.1", pnp_iv(0));
  write_file("pxfile.1", "0.0 0.0\n12.5 -20.0\n25.0 -50.0\n");
  write_file("pxfile.2", "0.0 0.0\n25.0 -50.0\n");
  write_file("cxfile.1", "0.0 0.15 0.14\n25.0 0.3 0.01\n");
  s->DATATYPE = CURVE_CURRENT;
  mui.panels.set_text(Ctl::MainLabelExit, "+EXIT");  // left by the last current view

  update_pnp_px_graph(*s, ui);
  EXPECT_EQ(mui.main_graph.title(),
            "PNP Electric Field within the Pore V(internal)=-50.0 V(external)=0.0 mV");
  EXPECT_EQ(mui.main_graph.x_name(), "Angstroms from the extracellular end");
  EXPECT_EQ(mui.main_graph.y_name(), "Potential, mV");
  EXPECT_EQ(shapes(mui.main_graph),
            (std::vector<Shape>{circles(colors::black), circles(colors::black)}));
  EXPECT_EQ(mui.main_graph.plots()[0].y, (std::vector<double>{0.0, -20.0, -50.0}));

  update_pnp_cx_graph(*s, ui);  // list 2 has no concentration file
  EXPECT_EQ(mui.main_graph.title(),
            "PNP Ion Concentration in the Pore at -50.0 mV (Red=Cation Blue=Anion)");
  EXPECT_EQ(mui.main_graph.y_name(), "Concentration (M)");
  EXPECT_EQ(shapes(mui.main_graph),
            (std::vector<Shape>{circles(colors::red), circles(colors::blue)}));

  update_pnp_cond_graph(*s, ui);  // after a profile view: the x-axis is voltage again
  EXPECT_EQ(mui.main_graph.title(), "Chord Conductances from PNP");
  EXPECT_EQ(mui.main_graph.x_name(), "Voltage, mV");
  EXPECT_EQ(mui.main_graph.y_name(), "Conductance (pS)");
  EXPECT_EQ(mui.panels.get_text(Ctl::MainLabelExit), "+EXIT");
  EXPECT_EQ(shapes(mui.main_graph), (std::vector<Shape>{circles(colors::black)}));

  EXPECT_TRUE(mui.console.text().empty());
  EXPECT_EQ(s->DATATYPE, CURVE_CURRENT);
  EXPECT_EQ(s->num_simulated_pts, 0);
}

}  // namespace
}  // namespace kv
