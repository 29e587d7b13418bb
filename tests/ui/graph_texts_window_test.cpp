// What the main graph shows always carries its own title and axis names, whatever view was
// there before; the legend names the curves, and the mouse zooms and shows all again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>
#include <fstream>

#include "window_fixture.h"

namespace kv::qt {
namespace {

// Drives the main graph through the window's menus and buttons, then reads back its title, axis
// names, legend, plots and ranges. The tests on titles first bring up another view and assert that
// it is there, since a text left behind can only show after a change of view. The others follow
// the error bars through redraws and the x range through a zoom and back.
class GraphTexts : public StartedWindow {
 protected:
  QtGraph& graph() { return window->main_graph(); }
  void expect_measured_current_view() {
    EXPECT_EQ(graph().title(), "Measured Current-Voltage Curve");
    EXPECT_EQ(graph().x_name(), "Voltage (mV)");
    EXPECT_EQ(graph().y_name(), "Current (pA)");
  }
};

TEST_F(GraphTexts, ImportOverAPnpProfileViewDrawsTheCurveUnderItsOwnAxes) {
  start({"spermine_block.iv"});
  choose_model(ModelKind::Pnp);
  window->panels().set_int(Ctl::ParamIvMode, 0);  // profile mode
  // The commit event is sent by hand after the value is set, so that the switch's handler runs
  // before the profile button is pressed.
  window->panels().on_event(Ctl::ParamIvMode, EVENT_COMMIT);
  press(Ctl::MainPnpCx);
  ASSERT_EQ(graph().x_name(), "Distance from the extracellular end (\u00c5)");

  menu_with_file(MenuItem::ImportIv, in_dir("spermine_block.iv"));
  expect_measured_current_view();
  EXPECT_FALSE(graph().drawn_plots().empty());
  // Redrawing over the potential view replaces it in the same way.
  press(Ctl::MainPnpPx);
  ASSERT_EQ(graph().y_name(), "Potential (mV)");
  press(Ctl::MainRefreshData);
  expect_measured_current_view();
}

TEST_F(GraphTexts, ModelSwitchLeavesNoNameOrReversalPotentialOfTheModelLeft) {
  start({"param.def"});
  auto* vrev = qobject_cast<QLineEdit*>(widget(Ctl::MainVrev));
  press(Ctl::MainRunGhk);
  // The field must be filled first, or finding it empty after the model switch would prove
  // nothing.
  ASSERT_FALSE(vrev->text().isEmpty());
  press(Ctl::MainShowFlux);
  ASSERT_EQ(graph().y_name(), "Pore Flux (million ions/s)");

  choose_model(ModelKind::Woodhull);
  EXPECT_TRUE(graph().title().isEmpty());
  EXPECT_TRUE(graph().y_name().isEmpty());
  EXPECT_TRUE(graph().drawn_plots().empty());
  EXPECT_TRUE(vrev->text().isEmpty());
}

TEST_F(GraphTexts, WoodhullFitStartedFromThePnpModelIsDrawnUnderTheFitTitle) {
  start({"param.def", "spermine_block.iv"});
  menu_with_file(MenuItem::ImportIv, in_dir("spermine_block.iv"));
  choose_model(ModelKind::Pnp);
  press(Ctl::MainShowIv);
  ASSERT_NE(graph().title().indexOf("PNP Current-Voltage"), -1);

  window->panels().menu_item(MenuItem::WoodhullFit)->trigger();
  window->panels().set_int(Ctl::FitIterations, 30);
  // The checks follow directly, so they count on press() returning only once the fit has been
  // drawn.
  press(Ctl::FitRun);
  EXPECT_TRUE(graph().title().startsWith("Woodhull Fit")) << graph().title().toStdString();
  EXPECT_EQ(graph().x_name(), "Voltage (mV)");
  EXPECT_TRUE(graph().legend_names().contains("Woodhull fit"))
      << graph().legend_names().join(",").toStdString();
  EXPECT_TRUE(graph().legend_names().contains("Measured, blocked"));
}

// A curve with standard deviations keeps its error bars through every redraw: the model switch,
// the Woodhull fit drawn under it.
TEST_F(GraphTexts, ErrorBarsOfMeasuredPointsStayThroughRedraws) {
  start();
  {
    // The inner block closes the file, and so flushes it, before the import reads it.
    std::ofstream file(in_dir("sd.iv"));
    file << "WOODHULL SD\n";
    for (int i = 0; i <= 20; ++i) {
      // Gives 21 rows from -0.1 to 0.1. For i = 5, v is -0.05 and the row holds -1 and -0.4,
      // followed by the fixed SDs 0.1 and 0.05.
      const double v = -0.1 + 0.01 * i;  // V
      file << v << ", " << 20 * v << ", " << 8 * v << ", 0.1, 0.05\n";
    }
  }
  // Counts the plots that carry bars, not the bars themselves.
  const auto bars = [&] {
    int with_bars = 0;
    for (const DrawnPlot& p : graph().drawn_plots()) with_bars += p.error.empty() ? 0 : 1;
    return with_bars;
  };
  menu_with_file(MenuItem::ImportIv, in_dir("sd.iv"));
  ASSERT_EQ(state->RAWDATASD, 1);
  // One plot for each of the two measured columns, as both have an SD.
  EXPECT_EQ(bars(), 2);
  choose_model(ModelKind::Woodhull);
  EXPECT_EQ(bars(), 2);
  window->panels().menu_item(MenuItem::WoodhullFit)->trigger();
  window->panels().set_int(Ctl::FitIterations, 30);
  press(Ctl::FitRun);
  EXPECT_TRUE(graph().title().startsWith("Woodhull Fit"));
  // The fitted curve has no SDs, so drawing it must leave the count at 2.
  EXPECT_EQ(bars(), 2);
}

TEST_F(GraphTexts, LegendNamesTheCurvesAndTheMouseZoomsAndShowsAllAgain) {
  start({"param.def"});
  press(Ctl::MainRunGhk);
  EXPECT_EQ(graph().legend_names(), QStringList{"GHK current"});
  press(Ctl::MainShowFlux);
  EXPECT_EQ(graph().legend_names().size(), 3);
  // Brings the axes up to date, so that low and high are the full range the double click has to
  // restore.
  graph().redraw_now();

  const auto [low, high] = graph().range(Axis::X);
  QWidget* plot = graph().widget();
  const QPointF centre(plot->width() / 2.0, plot->height() / 2.0);
  // An angle delta of 240 is two notches of a common mouse wheel, turned away from the user. The
  // pointer is at the middle of the plot.
  QWheelEvent wheel(centre, plot->mapToGlobal(centre), QPoint(), QPoint(0, 240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // sendEvent() delivers the event before it returns, so the new range can be read on the next
  // line.
  QApplication::sendEvent(plot, &wheel);
  const auto [zoomed_low, zoomed_high] = graph().range(Axis::X);
  // Asks for a span at least a tenth smaller, whatever the exact zoom step.
  EXPECT_LT(zoomed_high - zoomed_low, 0.9 * (high - low));

  QTest::mouseDClick(plot, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  const auto [all_low, all_high] = graph().range(Axis::X);
  EXPECT_DOUBLE_EQ(all_low, low);
  EXPECT_DOUBLE_EQ(all_high, high);
}

}  // namespace
}  // namespace kv::qt
