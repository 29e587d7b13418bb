// Fitted model curves on the main graph: lines through the model at the measured voltages, in
// order of voltage and one per blocker concentration, named in the legend.
#include "graph/fit_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "graph/views.h"
#include "graph_port/recording_graph.h"
#include "test_support.h"

namespace kv {
namespace {

TEST(FitViews, FittedCurvesAreLinesInOrderOfVoltageNamedByFitAndList) {
  auto s = testing::fresh_state();
  RecordingGraph graph;
  // Measured voltages out of order and repeated, as averaged or merged recordings give them.
  const FittedCurve one{1, {20, -40, 0, -40, 40}, {2, -4, 0, -4.2, 4}};
  const FittedCurve two{3, {10, -10}, {1, -1}};

  const FittedCurve single[] = {one};
  draw_fitted_curves(*s, graph, single, "Barrier fit");
  ASSERT_EQ(graph.plots().size(), 1u);
  const RecordedPlot& line = graph.plots()[0];
  EXPECT_EQ(line.name, "Barrier fit");
  EXPECT_EQ(line.style, PlotStyle::ThinLine);
  EXPECT_EQ(line.x, (std::vector<double>{-40, -40, 0, 20, 40}));
  EXPECT_EQ(line.y, (std::vector<double>{-4, -4.2, 0, 2, 4}));  // equal voltages keep their order

  const FittedCurve both[] = {one, two};
  draw_fitted_curves(*s, graph, both, "PNP fit");
  ASSERT_EQ(graph.plots().size(), 2u);
  EXPECT_EQ(graph.plots()[0].name, "PNP fit, list 1");
  EXPECT_EQ(graph.plots()[1].name, "PNP fit, list 3");
  EXPECT_NE(graph.plots()[0].color, graph.plots()[1].color);
  EXPECT_EQ(s->main_view, MainView::Fit);
}

// A curve measured at two blocker concentrations (MULTWOOD) gives one fitted line per
// concentration, not one line zigzagging between them; the legend names the fit once.
TEST(FitViews, WoodhullFitDrawsOneLinePerBlockerConcentration) {
  auto s = testing::fresh_state();
  s->use_paramlist[1] = 1;
  s->RAWDATATYPE = RAW_MULTWOOD;
  s->numfitpts = 6;
  const double voltage[] = {-50, 0, 50, 50, 0, -50};
  const float external[] = {1e-4f, 1e-4f, 1e-4f, 1e-3f, 1e-3f, 1e-3f};
  for (int i = 0; i < 6; ++i) {
    s->fitarray[0][i] = voltage[i];
    s->fitarray[2][i] = 10.0 * i;
    s->data_conc_external[i] = external[i];
    s->data_conc_internal[i] = 0.0f;
  }
  RecordingGraph graph;
  draw_woodhull_fit(*s, graph);
  ASSERT_EQ(graph.plots().size(), 2u);
  EXPECT_EQ(graph.plots()[0].name, "Woodhull fit");
  EXPECT_EQ(graph.plots()[1].name, "");
  EXPECT_EQ(graph.plots()[0].x, (std::vector<double>{-50, 0, 50}));
  EXPECT_EQ(graph.plots()[1].x, (std::vector<double>{-50, 0, 50}));
  EXPECT_EQ(graph.plots()[1].y, (std::vector<double>{50, 40, 30}));

  // No list in use: nothing fitted is drawn.
  s->use_paramlist[1] = 0;
  draw_woodhull_fit(*s, graph);
  EXPECT_TRUE(graph.plots().empty());
}

}  // namespace
}  // namespace kv
