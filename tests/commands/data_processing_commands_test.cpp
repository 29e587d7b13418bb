// The smooth and thin buttons, the smoothing-width field and the GHK run button, driven through
// the control entry point with scripted popups.
#include <string>
#include <vector>

#include "shell_fixture.h"

namespace kv::testing {
namespace {

class DataCommands : public ShellTest {
 protected:
  void SetUp() override { start(); }

  // A measured MVPA curve given in descending voltage (mV), currents in pA.
  void store_descending_curve(int n) {
    // For five points the voltages run from 40 down to 0 mV and the currents from 4 down to 0 pA.
    // Each current is a tenth of its voltage, so a sort that moved one array without the other
    // would show.
    state().RAWDATAIV = 1;
    state().RAWDATATYPE = RAW_MVPA;
    state().num_data_points = n;
    for (int i = 0; i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      state().data_voltage[k] = static_cast<float>(10 * (n - 1 - i));
      state().data_current[k] = static_cast<float>(n - 1 - i);
    }
  }
  std::vector<float> voltages() const {
    return {state_->data_voltage.begin(), state_->data_voltage.begin() + state_->num_data_points};
  }
};

TEST_F(DataCommands, SmoothSortsSmoothsAndRedrawsOnlyTheMeasuredCurve) {
  store_descending_curve(5);
  // On a straight line a symmetric window of three gives back the centre's own value, so only the
  // ends change: 0 becomes 1 and 4 becomes 3.
  state().numsmoothpts = 3;
  mui.main_graph.plot_point(0.0, 0.0, PlotStyle::Point, colors::black);  // a simulated mark
  const int deletions = mui.main_graph.deletions();
  commit(Ctl::MainSmoothData);
  EXPECT_EQ(voltages(), (std::vector<float>{0, 10, 20, 30, 40}));
  // Currents 0..4 ascending: centres 1..3 keep their value, the ends take the nearest centre.
  const float expected[] = {1, 1, 2, 3, 3};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(state().data_current[i], expected[i]) << i;
  EXPECT_EQ(mui.main_graph.deletions(), deletions + 1);
  // The loop below would pass on an empty graph, so something must have been drawn first. The mark
  // plotted above has no name and would fail the name check if it had stayed.
  ASSERT_FALSE(mui.main_graph.plots().empty());
  for (const auto& plot : mui.main_graph.plots()) EXPECT_EQ(plot.name, "Measured");
}

TEST_F(DataCommands, ThinAsksForTheIntervalAfterSorting) {
  struct Case {
    std::optional<std::string> answer;
    int kept;  // of 10 points; 10 also when nothing is thinned
    bool redrawn;
  };
  // An interval of n keeps the first point and then each nth one: 3 keeps indices 0, 3, 6 and 9,
  // and 5 keeps 0 and 5. Text after a leading number is ignored. An interval of 1 drops nothing
  // but still redraws, while an empty, negative, wordy or cancelled answer leaves both the count
  // and the graph alone.
  const Case cases[] = {{"3", 4, true},           {"5 points", 2, true}, {"1", 10, true},
                        {"", 10, false},          {"-2", 10, false},     {"none", 10, false},
                        {std::nullopt, 10, false}};
  for (const Case& c : cases) {
    // Stored again for each case, since the one before has sorted the points and may have thinned
    // them.
    store_descending_curve(10);
    popups().prompt_answers = {c.answer};
    const int deletions = mui.main_graph.deletions();
    const std::size_t prompts = popups().prompts().size();
    commit(Ctl::MainParseData);
    const std::string name = c.answer.value_or("(cancelled)");
    ASSERT_EQ(popups().prompts().size(), prompts + 1) << name;
    EXPECT_EQ(popups().prompts().back().title, "Parse Data Set");
    EXPECT_EQ(popups().prompts().back().text, "Enter number of values to skip as an integer.");
    EXPECT_EQ(state().num_data_points, c.kept) << name;
    // The curve is stored from 90 mV downwards, so 0 mV in front shows that the sort ran, even
    // when the prompt was cancelled.
    EXPECT_EQ(state().data_voltage[0], 0.0f) << name;  // sorted in every case
    if (c.kept == 4) {
      EXPECT_EQ(voltages(), (std::vector<float>{0, 30, 60, 90}));
    }
    EXPECT_EQ(mui.main_graph.deletions(), deletions + (c.redrawn ? 1 : 0)) << name;
  }
}

TEST_F(DataCommands, WithoutMeasuredDataTheGraphIsClearedAndNothingDrawn) {
  popups().prompt_answers = {std::string("2")};
  for (Ctl control : {Ctl::MainSmoothData, Ctl::MainParseData}) {
    // The first button clears the graph, so the mark is plotted again to give the second one
    // something to remove.
    mui.main_graph.plot_point(0.0, 0.0, PlotStyle::Point, colors::black);
    commit(control);
    EXPECT_TRUE(mui.main_graph.plots().empty());
    EXPECT_EQ(state().num_data_points, 0);
  }
}

TEST_F(DataCommands, SmoothingWidthFieldStaysOdd) {
  // An even width goes up to the next odd number, which gives the window a centre point; 0 becomes
  // 1, the smallest such width.
  for (const auto& [entered, kept] : {std::pair{6, 7}, std::pair{7, 7}, std::pair{0, 1}}) {
    panels().set_int(Ctl::ParamNumSmoothPts, entered);
    commit(Ctl::ParamNumSmoothPts);
    EXPECT_EQ(panels().get_int(Ctl::ParamNumSmoothPts), kept) << entered;
  }
}

class GhkRun : public DataCommands {
 protected:
  void SetUp() override {
    // The panel values below are set without a commit of their own, so the run button has to read
    // them from the panels itself.
    DataCommands::SetUp();
    // One monovalent ion, 0.1 M on both sides: ohmic, reversing at 0 mV.
    panels().set_number(Ctl::GhkValence1, 1.0);
    panels().set_number(Ctl::GhkPermeability1, 1e-6);  // cm/s
    panels().set_number(Ctl::GhkInternalConc1, 0.1);
    panels().set_number(Ctl::GhkExternalConc1, 0.1);
    panels().set_number(Ctl::GhkNumChannels, 1.0);
    panels().set_number(Ctl::GhkInitialVoltage, 0.1);  // V, entered high to low
    panels().set_number(Ctl::GhkFinalVoltage, -0.1);
    panels().set_number(Ctl::GhkVoltageStep, 0.01);
    // A Woodhull curve of three points is the one being replaced.
    state().DATATYPE = CURVE_WOODHULL;
    // The curve has a third flux of 9 although its type is not a three-flux one, so the test can
    // tell whether that flux is wrongly carried over.
    state().num_simulated_pts = 3;
    for (std::size_t i = 0; i < 3; ++i) {
      state().x[i] = 10.0 * static_cast<double>(i);
      state().current[i] = 1.0;
      state().blocked_current[i] = 0.5;
      state().flux3[i] = 9.0;
    }
    // Any list but 1 would do: it lets the tests see whether the run switched lists.
    state().current_parameter = 5;
  }
};

TEST_F(GhkRun, KeepsThePreviousCurveRunsOnListOneAndMarksTheReversal) {
  commit(Ctl::MainRunGhk);
  // The old type and its three points can be found here only if they were copied before the run
  // overwrote the current curve.
  EXPECT_EQ(state().LASTDATATYPE, CURVE_WOODHULL);
  EXPECT_EQ(state().last_num_simulated_pts, 3);
  EXPECT_EQ(state().last_blocked_current[2], 0.5);
  EXPECT_EQ(state().last_flux3[2], 0.0);  // only a three-flux curve passes its third flux on
  EXPECT_EQ(state().current_parameter, 1);
  EXPECT_EQ(state().DATATYPE, CURVE_CURRENT);
  // From 0.1 V to -0.1 V in steps of 0.01 V makes 20 steps and so 21 points, with the middle one
  // at index 10.
  EXPECT_EQ(state().num_simulated_pts, 21);
  EXPECT_EQ(state().GHK_num_iv_pts, 21);
  // At exactly 0 mV the GHK current equation becomes 0/0, so the middle point is moved slightly
  // off zero.
  EXPECT_NEAR(state().x[10], -0.1, 1e-9);  // mV, the zero guard
  // No point lies at zero, so the reversal is found between -0.1 and 10 mV. The curve is a
  // straight line, which makes the interpolated value exact.
  EXPECT_NEAR(panels().get_number(Ctl::MainVrev), 0.0, 1e-9);
  const auto& plots = mui.main_graph.plots();
  ASSERT_FALSE(plots.empty());
  EXPECT_EQ(plots.back().kind, RecordedPlot::Kind::Point);
  EXPECT_NEAR(plots.back().x[0], 0.0, 1e-9);
}

TEST_F(GhkRun, ZeroChannelDensityIsRefusedAndLeavesTheCurves) {
  panels().set_number(Ctl::GhkNumChannels, 0.0);
  mui.main_graph.plot_point(1.0, 1.0, PlotStyle::Point, colors::black);
  commit(Ctl::MainRunGhk);
  ASSERT_EQ(popups().messages().size(), 1u);
  EXPECT_EQ(popups().messages()[0].title, "! Error");
  EXPECT_EQ(state().DATATYPE, CURVE_WOODHULL);
  EXPECT_EQ(state().num_simulated_pts, 3);
  // The refusal comes before the previous curve is saved: its type and count are still those of a
  // fresh state.
  EXPECT_EQ(state().LASTDATATYPE, CURVE_NONE);
  EXPECT_EQ(state().last_num_simulated_pts, 0);
  EXPECT_EQ(state().current_parameter, 5);
  // The one mark plotted above is still alone, so the graph was neither cleared nor added to.
  EXPECT_EQ(mui.main_graph.plots().size(), 1u);
}

}  // namespace
}  // namespace kv::testing
