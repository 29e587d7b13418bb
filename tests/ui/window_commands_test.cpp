// The commands driven through the window as a user drives them, each checked by its effect
// on the model state, the files and the graph.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <functional>

#include "window_fixture.h"

namespace kv::qt {
namespace {

using kv::testing::read_file;

// The y values of the lines drawn in a colour, concatenated.
std::vector<double> line_values(const std::vector<DrawnPlot>& plots, const QColor& color) {
  std::vector<double> values;
  for (const DrawnPlot& p : plots) {
    if (p.has_line && p.line_color == color) values.insert(values.end(), p.y.begin(), p.y.end());
  }
  return values;
}

class WindowCommands : public StartedWindow {
 protected:
  std::vector<DrawnPlot> main_plots() { return window->main_graph().drawn_plots(); }
};

TEST_F(WindowCommands, OpenThenSaveWritesTheFileThatWasOpened) {
  start();
  std::filesystem::copy_file(std::filesystem::path(KV_EXAMPLES_DIR) / "param.def",
                             dir.path() / "opened.def");
  menu_with_file(MenuItem::OpenParameters, in_dir("opened.def"));
  EXPECT_EQ(window->panels().get_text(Ctl::MainParamFileName), in_dir("opened.def"));
  menu_with_file(MenuItem::WriteParameters, in_dir("saved.def"));
  const std::string opened = read_file(dir.path() / "opened.def");
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(read_file(dir.path() / "saved.def"), opened);
}

TEST_F(WindowCommands, ImportDrawsTheMeasuredPointsAndEraseLeavesNothingToRedraw) {
  start({"spermine_block.iv"});
  menu_with_file(MenuItem::ImportIv, in_dir("spermine_block.iv"));
  EXPECT_EQ(state->RAWDATAIV, 1);
  EXPECT_EQ(state->num_data_points, 41);
  // Measured currents as points without a line, told apart by shape and named in the legend.
  const std::vector<DrawnPlot> drawn = main_plots();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_FALSE(drawn[0].has_line || drawn[1].has_line);
  EXPECT_EQ(drawn[0].marker, PlotStyle::OpenCircle);
  EXPECT_EQ(drawn[1].marker, PlotStyle::OpenSquare);
  EXPECT_EQ(window->main_graph().legend_names(), (QStringList{"Measured", "Measured, blocked"}));
  // The data-file field keeps the file name in view and shows the whole path in the status
  // bar when pointed at.
  auto* name = qobject_cast<QLineEdit*>(widget(Ctl::MainDataFileName));
  EXPECT_EQ(name->statusTip().toStdString(), in_dir("spermine_block.iv"));
  EXPECT_EQ(name->cursorPosition(), name->text().size());

  press(Ctl::MainEraseData);
  EXPECT_EQ(state->RAWDATAIV, 0);
  EXPECT_EQ(state->num_data_points, 0);
  EXPECT_TRUE(main_plots().empty());
  press(Ctl::MainRefreshData);
  ASSERT_FALSE(popups.messages().empty());
  EXPECT_EQ(popups.messages().back().title, "!");
  EXPECT_EQ(popups.messages().back().text, " No Data Loaded");
  EXPECT_TRUE(main_plots().empty());
}

// The Woodhull run starts the barrier solver program that sits beside the test executable.
TEST_F(WindowCommands, WoodhullChannelCountRescalesTheDrawnCurvesWithoutARun) {
  start({"param.def"});
  choose_model(ModelKind::Woodhull);
  enter(Ctl::WoodNumChannels, "1");
  press(Ctl::MainRunWoodhull);
  ASSERT_GT(state->woodhull_num_iv_pts, 1) << "the barrier solver did not run";
  const QColor red(255, 0, 0), dark_blue(0, 0, 128);
  const std::vector<double> current = line_values(main_plots(), red);
  const std::vector<double> blocked = line_values(main_plots(), dark_blue);
  ASSERT_FALSE(current.empty());
  ASSERT_FALSE(blocked.empty());
  // Without the solver's result file the rescaled curves can only come from the stores.
  std::remove("othe1.dat");

  enter(Ctl::WoodNumChannels, "10");
  EXPECT_EQ(state->woodhull_num_channels, 10);
  const std::vector<double> current10 = line_values(main_plots(), red);
  const std::vector<double> blocked10 = line_values(main_plots(), dark_blue);
  ASSERT_EQ(current10.size(), current.size());
  ASSERT_EQ(blocked10.size(), blocked.size());
  for (std::size_t i = 0; i < current.size(); ++i) {
    EXPECT_NEAR(current10[i], 10.0 * current[i], 1e-9 * std::abs(current[i]) + 1e-12);
  }
  for (std::size_t i = 0; i < blocked.size(); ++i) {
    EXPECT_NEAR(blocked10[i], 10.0 * blocked[i], 1e-9 * std::abs(blocked[i]) + 1e-12);
  }

  enter(Ctl::WoodNumChannels, "1");
  const std::vector<double> current1 = line_values(main_plots(), red);
  for (std::size_t i = 0; i < current.size(); ++i) {
    EXPECT_NEAR(current1[i], current[i], 1e-9 * std::abs(current[i]) + 1e-12);
  }
  EXPECT_EQ(line_values(main_plots(), dark_blue).size(), blocked.size());
}

TEST_F(WindowCommands, DecliningQuitLeavesEverythingAsItWas) {
  start({"param.def"});
  press(Ctl::MainRunGhk);
  window->main_graph().redraw_now();
  std::vector<unsigned char> before(sizeof(ModelState));
  std::memcpy(before.data(), state.get(), sizeof(ModelState));
  const std::size_t plots = main_plots().size();
  const std::string vrev = window->panels().get_text(Ctl::MainVrev);

  popups.confirm_answers = {false};
  window->panels().menu_item(MenuItem::Quit)->trigger();
  QCoreApplication::processEvents();

  ASSERT_EQ(popups.confirmations().size(), 1u);
  EXPECT_EQ(popups.confirmations().back().text, "Quit Kestrevane Program ?");
  EXPECT_EQ(std::memcmp(before.data(), state.get(), sizeof(ModelState)), 0);
  EXPECT_EQ(main_plots().size(), plots);
  EXPECT_EQ(window->panels().get_text(Ctl::MainVrev), vrev);
  EXPECT_TRUE(window->isVisible());
}

class WindowFit : public StartedWindow {
 protected:
  // Imports the measured block curve and prepares the fit from the Fit menu; `before_fit`
  // edits the panels first (the fit command fixes the tolerance and the iteration cap).
  void prepare_fit(const std::function<void()>& before_fit = {}) {
    start({"param.def", "spermine_block.iv"});
    menu_with_file(MenuItem::ImportIv, in_dir("spermine_block.iv"));
    if (before_fit) before_fit();
    window->panels().menu_item(MenuItem::WoodhullFit)->trigger();
    ASSERT_TRUE(window->panels().panel(PanelId::FitResult)->isVisible());
    ASSERT_EQ(state->active_model, ModelKind::Woodhull);
  }
  std::string result_box() { return window->panels().get_text(Ctl::FitResultBox); }
};

TEST_F(WindowFit, RunConvergesOnTheMeasuredBlockCurve) {
  prepare_fit();
  press(Ctl::FitRun);
  EXPECT_NE(result_box().find("Converge"), std::string::npos) << result_box();
  EXPECT_FALSE(state->is_fit_running);
  EXPECT_GT(state->kdzero, 0.0);
}

// Stop is pressed while the fit keeps the window alive; the fit ends at its next iteration.
TEST_F(WindowFit, StopPressedDuringALongFitInterruptsIt) {
  prepare_fit([this] {
    window->panels().set_int(Ctl::FitIterations, 100000000);
    window->panels().set_number(Ctl::FitTolerance, 0.0);  // a spread below 0 never comes
  });
  bool was_running = false;
  QTimer::singleShot(300, window.get(), [&] {
    was_running = state->is_fit_running;
    press(Ctl::FitStop);
  });
  press(Ctl::FitRun);
  EXPECT_TRUE(was_running);
  EXPECT_NE(result_box().find("Stopped after"), std::string::npos) << result_box();
  EXPECT_LT(state->numeval, 100000000);
}

}  // namespace
}  // namespace kv::qt
