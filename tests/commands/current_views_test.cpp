// The main-graph views drawn from memory: texts, the sparse-ramp rule, the measured curve and
// its kind check, the previous curve, and the Woodhull curves and free energy.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "commands/show_views.h"
#include "graph/view_helpers.h"
#include "recorded_shapes.h"
#include "test_support.h"
#include "ui_port/memory_ui.h"

namespace kv {
namespace {

using testing::dots;
using testing::kCurve;
using testing::kPoint;
using testing::kVrevMark;
using testing::line;
using testing::Shape;
using testing::shapes;

// The line of a previous curve is grey over whatever view it joins, but its markers are grey only
// over current and Woodhull views. Over a flux view they take the ion colours instead.
const Shape kGreyLine{kCurve, PlotStyle::ThinLine, colors::grey};
const Shape kGreyDots{kCurve, PlotStyle::FilledCircle, colors::grey};
// Measured points: open circles for the current, grey open squares for the blocked current,
// small dots where the curve is dense.
const Shape kMeasured{kCurve, PlotStyle::OpenCircle, colors::black};
const Shape kMeasuredBlocked{kCurve, PlotStyle::OpenSquare, {100, 100, 100}};
// A dense curve changes its symbol and keeps the colour of its series, so the colour is the one
// thing left to pass in.
Shape measured_dots(Rgb c) { return {kCurve, PlotStyle::Point, c}; }

// `ui` is made from `mui`, so `mui` has to be declared first: members are initialised in the order
// of their declaration.
struct Views : ::testing::Test {
  std::unique_ptr<ModelState> s = testing::fresh_state();
  MemoryUi mui;
  Ui ui = mui.ui();

  // A 4-point simulated ramp at -20..10 mV crossing zero at -5 mV, on a sparse 10 mV step.
  void four_point_curve() {
    // The marker rule reads this setting and not the spacing of `x`, so a test that wants another
    // density changes the step and can leave the points alone.
    s->list(1).voltage_step = 0.01;  // V
    s->x = {-20, -10, 0, 10};
    // The current goes from -5 pA at -10 mV to 5 pA at 0 mV, so a straight line between them
    // crosses zero at -5 mV. The blocked current, -2 to 2 pA over the same interval, reverses at
    // the same voltage until a test replaces it.
    s->current = {-10, -5, 5, 10};
    s->blocked_current = {-4, -2, 2, 4};
    s->flux1 = {1, 2, 3, 4};
    s->flux2 = {5, 6, 7, 8};
    s->flux3 = {9, 10, 11, 12};
    // The three counters are set together so that the same four points serve whichever one a view
    // takes its length from.
    s->num_simulated_pts = s->GHK_num_iv_pts = s->woodhull_num_iv_pts = 4;
  }

  // Holds `n` points 1 mV apart from -0.5 mV, the current rising by 2 pA a point from 0. Blocked
  // currents, fluxes and SDs are not touched, so a test that checks their values fills them
  // itself. Elements are assigned in place, so `n` must stay within the arrays.
  void measured(std::uint8_t type, int n) {
    s->RAWDATAIV = 1;
    s->RAWDATATYPE = type;
    s->num_data_points = n;
    for (int i = 0; i < n; ++i) {
      // Halves and small whole numbers are exact in a float, which lets the tests compare the
      // plotted doubles for equality without a tolerance.
      s->data_voltage[i] = static_cast<float>(i) - 0.5f;
      s->data_current[i] = 2.0f * static_cast<float>(i);
    }
  }
};

TEST_F(Views, EachViewSetsItsTextsAndLeavesTheVoltageAxisName) {
  struct Case {
    const char* name;
    std::function<void(ModelState&, Ui&)> view;
    std::string exit_label, enter_label, title, y_name;
  };
  // The texts are compared exactly: the flux view has labels without the plus sign, and the
  // Woodhull current's axis name ends in a space.
  const Case cases[] = {
      {"GHK current", update_GHK_iv_graph, "+EXIT", "+ENTER", "GHK Current-Voltage Graph",
       "Single Channel Current (pA)"},
      {"GHK flux", update_GHK_flux_graph, "EXIT", "ENTER", "GHK Flux-Voltage Graph",
       "Pore Flux (million ions/s)"},
      {"Woodhull current", update_woodhull_iv, "+EXIT", "+ENTER", "Woodhull Current-Voltage Graph",
       "Macroscopic Current (pA) "},
      {"free energy of block", update_woodhull_dg, "+EXIT", "+ENTER",
       "Free Energy of Woodhull Blocking ion calculated as (-RTlnKd) vs. Voltage",
       "Gibbs Free Energy (kcal/mol)"},
  };
  for (const auto& c : cases) {
    // The name is put back before each view, so a view that altered it is the one whose case
    // fails.
    mui.main_graph.set_x_name("Voltage (mV)");
    // The last two cases expect the same label. Without the stale text, a view that never wrote it
    // would pass on what the view before had left.
    mui.panels.set_text(Ctl::MainLabelExit, "stale");
    c.view(*s, ui);
    EXPECT_EQ(mui.panels.get_text(Ctl::MainLabelExit), c.exit_label) << c.name;
    EXPECT_EQ(mui.panels.get_text(Ctl::MainLabelEnter), c.enter_label) << c.name;
    EXPECT_EQ(mui.main_graph.title(), c.title) << c.name;
    EXPECT_EQ(mui.main_graph.y_name(), c.y_name) << c.name;
    EXPECT_EQ(mui.main_graph.x_name(), "Voltage (mV)") << c.name;
  }
}

// The points stay 10 mV apart throughout and only the setting changes. Its magnitude decides: 3 mV
// of either sign gives the line alone, 3.1 mV adds markers.
TEST_F(Views, MarkersOnlyOnRampsCoarserThanThreeMillivolts) {
  four_point_curve();
  struct Case {
    int list;
    double step_V;
    bool markers;
  };
  const Case cases[] = {
      {1, 0.003, false},
      {1, -0.003, false},
      {1, 0.0031, true},
      {1, 0.005, true},
      {1, -0.005, true},
      {1, 0.0, false},
      // The list that counts is the current one, not list 1.
      {3, 0.005, true},
  };
  for (const auto& c : cases) {
    // List 1 is made dense before the case's own list is set. In the list 3 case it stays at 1 mV,
    // which would give no markers, so their presence shows that list 3 was read.
    s->list(1).voltage_step = 0.001;
    s->current_parameter = c.list;
    s->list(c.list).voltage_step = c.step_V;
    update_GHK_iv_graph(*s, ui);
    // Shapes are compared in drawing order, the line before its markers.
    std::vector<Shape> expected{line(colors::black)};
    if (c.markers) expected.push_back(dots(colors::black));
    EXPECT_EQ(shapes(mui.main_graph), expected) << "list " << c.list << " step " << c.step_V;
  }
}

TEST_F(Views, GhkCurrentViewReplacesThePlotsAndDrawsTheMeasuredCurveOnTop) {
  four_point_curve();
  // A flux type is left behind on purpose. If the view drew the measured MVPA curve before setting
  // its own type, the kind check would refuse the curve and raise a message.
  s->DATATYPE = CURVE_FLUX3;
  measured(RAW_MVPA, 6);
  mui.main_graph.plot_point(-5, 0, PlotStyle::Point, colors::black);  // an old reversal mark
  update_GHK_iv_graph(*s, ui);

  EXPECT_EQ(s->DATATYPE, CURVE_CURRENT);
  EXPECT_TRUE(mui.popups.messages().empty());
  ASSERT_EQ(shapes(mui.main_graph),
            (std::vector<Shape>{line(colors::black), dots(colors::black), kMeasured}));
  // Index 0 is the simulated line, 1 its markers and 2 the measured points, which come last and so
  // lie on top.
  const auto& curve = mui.main_graph.plots()[0];
  EXPECT_EQ(curve.x, (std::vector<double>{-20, -10, 0, 10}));
  EXPECT_EQ(curve.y, (std::vector<double>{-10, -5, 5, 10}));
  const auto& data = mui.main_graph.plots()[2];
  EXPECT_EQ(data.x, (std::vector<double>{-0.5, 0.5, 1.5, 2.5, 3.5, 4.5}));
  EXPECT_EQ(data.y, (std::vector<double>{0, 2, 4, 6, 8, 10}));
}

TEST_F(Views, GhkFluxViewDrawsThreeIonsAndNoMeasuredCurve) {
  four_point_curve();
  // FLX4 data would pass the kind check over a three-flux view, so their absence below means that
  // this view leaves measured curves alone, not that they were refused.
  measured(RAW_FLX4, 10);
  update_GHK_flux_graph(*s, ui);
  EXPECT_EQ(s->DATATYPE, CURVE_FLUX3);
  EXPECT_EQ(
      shapes(mui.main_graph),
      (std::vector<Shape>{line(colors::red), dots(colors::red), line(colors::dark_blue),
                          dots(colors::blue), line(colors::dark_green), dots(colors::green)}));
  // Each ion adds a line and then its markers, so index 4 is the line of the third ion.
  EXPECT_EQ(mui.main_graph.plots()[4].y, (std::vector<double>{9, 10, 11, 12}));
}

// In these cases flux data go with flux views, MVPA with the current view and WOOD with the
// Woodhull view. MULTWOOD goes with both flux and current, and before a run either kind is drawn.
// A mismatch draws nothing and gives one message.
TEST_F(Views, MeasuredCurveByTypeAndKind) {
  struct Case {
    const char* name;
    std::uint8_t raw_type;
    int points;
    std::uint8_t sim_type;
    std::vector<Shape> expected;
    bool error;
  };
  const std::vector<Case> cases = {
      {"WOOD: two kinds of points",
       RAW_WOOD,
       20,
       CURVE_WOODHULL,
       {kMeasured, kMeasuredBlocked},
       false},
      {"MVPA: one kind", RAW_MVPA, 20, CURVE_CURRENT, {kMeasured}, false},
      {"dense MVPA: small dots",
       RAW_MVPA,
       100,
       CURVE_CURRENT,
       {measured_dots(colors::black)},
       false},
      {"FLX3 of 99 points: markers of each ion",
       RAW_FLX3,
       99,
       CURVE_FLUX2,
       {{kCurve, PlotStyle::OpenCircle, colors::red},
        {kCurve, PlotStyle::OpenSquare, colors::blue}},
       false},
      {"FLX3 of 100 points: small dots",
       RAW_FLX3,
       100,
       CURVE_FLUX2,
       {measured_dots(colors::red), measured_dots(colors::blue)},
       false},
      {"FLX4 adds the third flux",
       RAW_FLX4,
       5,
       CURVE_FLUX3,
       {{kCurve, PlotStyle::OpenCircle, colors::red},
        {kCurve, PlotStyle::OpenSquare, colors::blue},
        {kCurve, PlotStyle::OpenTriangle, colors::dark_green}},
       false},
      {"MULTWOOD over a flux view",
       RAW_MULTWOOD,
       5,
       CURVE_FLUX3,
       {kMeasured, kMeasuredBlocked},
       false},
      {"MULTWOOD over a current view",
       RAW_MULTWOOD,
       5,
       CURVE_CURRENT,
       {kMeasured, kMeasuredBlocked},
       false},
      {"flux data before any run",
       RAW_FLX3,
       100,
       CURVE_NONE,
       {measured_dots(colors::red), measured_dots(colors::blue)},
       false},
      {"current data before any run", RAW_MVPA, 5, CURVE_NONE, {kMeasured}, false},
      {"current data over a flux view", RAW_MVPA, 5, CURVE_FLUX3, {}, true},
      {"WOOD over a flux view", RAW_WOOD, 5, CURVE_FLUX2, {}, true},
      {"flux data over a current view", RAW_FLX4, 5, CURVE_CURRENT, {}, true},
      {"flux data over the Woodhull view", RAW_FLX3, 5, CURVE_WOODHULL, {}, true},
  };
  for (const auto& c : cases) {
    // A new UI for each case keeps earlier plots and messages out of the counts. The model state
    // is shared, so the measured curve and the simulated type are set again each time.
    MemoryUi fresh;
    Ui fresh_ui = fresh.ui();
    measured(c.raw_type, c.points);
    s->DATATYPE = c.sim_type;
    update_rawdata_graph(*s, fresh_ui);
    EXPECT_EQ(shapes(fresh.main_graph), c.expected) << c.name;
    if (c.error) {
      // This has to stop the test on failure, since the next lines index the first message.
      ASSERT_EQ(fresh.popups.messages().size(), 1u) << c.name;
      EXPECT_EQ(fresh.popups.messages()[0].title, "! Graph Error");
      EXPECT_EQ(fresh.popups.messages()[0].text,
                " Raw data type loaded for comparison doe not match simulated data type");
    } else {
      EXPECT_TRUE(fresh.popups.messages().empty()) << c.name;
    }
    // A refused curve leaves no plots, so the first one may be indexed only where shapes are
    // expected.
    if (!c.expected.empty()) {
      EXPECT_EQ(fresh.main_graph.plots()[0].x.size(), static_cast<std::size_t>(c.points)) << c.name;
    }
  }
}

// The legend names each measured series; the SDs a curve carries go with its points as error
// bars, a point whose voltage is not a number leaving its SD out with it.
TEST_F(Views, MeasuredSeriesAreNamedAndCarryTheirSpreads) {
  measured(RAW_WOOD, 4);
  for (int i = 0; i < 4; ++i) {
    s->data_blocked_current[i] = -1.0f * static_cast<float>(i);
    s->data_current_sd[i] = 0.5f + static_cast<float>(i);
    s->data_blocked_current_sd[i] = 0.25f;
  }
  // Point 1, at 0.5 mV, drops out. The voltages left are -0.5, 1.5 and 2.5 mV, and the SDs 0.5,
  // 2.5 and 3.5, so the SD of 1.5 has gone with its point and the others have not shifted.
  s->data_voltage[1] = std::nanf("");
  s->DATATYPE = CURVE_WOODHULL;

  s->RAWDATASD = 1;
  update_rawdata_graph(*s, ui);
  const auto& plots = mui.main_graph.plots();
  ASSERT_EQ(plots.size(), 2u);
  EXPECT_EQ(plots[0].name, "Measured");
  EXPECT_EQ(plots[1].name, "Measured, blocked");
  EXPECT_EQ(plots[0].x, (std::vector<double>{-0.5, 1.5, 2.5}));
  EXPECT_EQ(plots[0].y_sd, (std::vector<double>{0.5, 2.5, 3.5}));
  // Parentheses make three copies of 0.25; braces would make a list of the two values 3 and 0.25.
  EXPECT_EQ(plots[1].y_sd, (std::vector<double>(3, 0.25)));

  // Without SDs (a curve read from a file without them) there are no bars.
  MemoryUi fresh;
  Ui fresh_ui = fresh.ui();
  // The SD arrays keep their values here, so this flag alone decides whether bars are drawn.
  s->RAWDATASD = 0;
  update_rawdata_graph(*s, fresh_ui);
  ASSERT_EQ(fresh.main_graph.plots().size(), 2u);
  for (const auto& plot : fresh.main_graph.plots()) EXPECT_TRUE(plot.y_sd.empty());
}

TEST_F(Views, NoMeasuredCurveHeldDrawsNothingAndSaysNothing) {
  measured(RAW_MVPA, 20);
  // The points and their count stay in the state, so clearing this flag must be enough to hide the
  // curve.
  s->RAWDATAIV = 0;
  s->DATATYPE = CURVE_FLUX3;  // would be incompatible if a curve were held
  update_rawdata_graph(*s, ui);
  EXPECT_TRUE(mui.main_graph.plots().empty());
  EXPECT_TRUE(mui.popups.messages().empty());
}

TEST_F(Views, WoodhullViewBeforeAnyRunDrawsTenPointsAtZero) {
  s->active_model = ModelKind::Woodhull;
  // A value that no calculation here could produce, so finding it afterwards shows that the view
  // wrote nothing. The ten points come from the fresh state, as the test sets neither count nor
  // data.
  s->woodhull_vrev = -12.5;
  update_woodhull_iv(*s, ui);
  EXPECT_EQ(s->DATATYPE, CURVE_WOODHULL);
  EXPECT_EQ(s->woodhull_vrev, -12.5);  // no crossing: the old value stays
  // A zero voltage step is dense: lines only, no reversal marks.
  ASSERT_EQ(shapes(mui.main_graph),
            (std::vector<Shape>{line(colors::red), line(colors::dark_blue)}));
  for (const auto& plot : mui.main_graph.plots()) {
    EXPECT_EQ(plot.x, std::vector<double>(10, 0.0));
    EXPECT_EQ(plot.y, std::vector<double>(10, 0.0));
  }
}

TEST_F(Views, WoodhullViewStoresTheFirstReversalPotentialAndMarksBothCurvesTwice) {
  four_point_curve();
  s->active_model = ModelKind::Woodhull;
  // The current is -2 pA at 0 mV and 2 pA at 10 mV, so zero lies half way. The unblocked curve
  // reverses at -5 mV, and the opposite signs would reveal swapped results.
  s->blocked_current = {-6, -4, -2, 2};  // crosses zero at 5 mV
  s->DATATYPE = CURVE_CURRENT;
  measured(RAW_WOOD, 5);
  update_woodhull_iv(*s, ui);

  // The unblocked curve's reversal is kept in the state, the blocked curve's is shown in its panel
  // field.
  EXPECT_DOUBLE_EQ(s->woodhull_vrev, -5.0);
  EXPECT_DOUBLE_EQ(mui.panels.get_number(Ctl::MainVrevBlocked), 5.0);
  EXPECT_EQ(s->DATATYPE, CURVE_WOODHULL);
  // The measured curve is the run's to draw, not this view's.
  EXPECT_EQ(
      shapes(mui.main_graph),
      (std::vector<Shape>{line(colors::red), dots(colors::red), kVrevMark, kVrevMark,
                          line(colors::dark_blue), dots(colors::blue), kVrevMark, kVrevMark}));
  // Each curve adds four plots, a line, its markers and two reversal marks, so the blocked curve
  // starts at index 4.
  EXPECT_EQ(mui.main_graph.plots()[0].name, "Unblocked");
  EXPECT_EQ(mui.main_graph.plots()[4].name, "Blocked");
}

// Over a flux view the previous fluxes are drawn even when the last curve was a current or
// Woodhull one. Over a current view a previous flux curve draws nothing.
TEST_F(Views, PreviousCurveFollowsTheTypesOfBothCurves) {
  struct Case {
    const char* name;
    std::uint8_t last_type, type;
    double step_V;
    std::vector<Shape> expected;
  };
  // Previous current and Woodhull curves have markers even at a 1 mV step, while previous fluxes
  // have them only on the 10 mV ramps.
  const std::vector<Case> cases = {
      {"Woodhull after Woodhull",
       CURVE_WOODHULL,
       CURVE_WOODHULL,
       0.001,
       {kGreyLine, kGreyDots, kGreyLine, kGreyDots}},
      {"Woodhull before a current view",
       CURVE_WOODHULL,
       CURVE_CURRENT,
       0.01,
       {kGreyLine, kGreyDots, kGreyLine, kGreyDots}},
      {"current: grey markers whatever the step",
       CURVE_CURRENT,
       CURVE_WOODHULL,
       0.001,
       {kGreyLine, kGreyDots}},
      {"flux over a flux view, dense ramp",
       CURVE_FLUX2,
       CURVE_FLUX2,
       0.001,
       {kGreyLine, kGreyLine}},
      {"current before a two-ion flux view, sparse ramp",
       CURVE_CURRENT,
       CURVE_FLUX2,
       0.01,
       {kGreyLine, dots(colors::red), kGreyLine, dots(colors::blue)}},
      {"three fluxes over the GHK flux view",
       CURVE_WOODHULL,
       CURVE_FLUX3,
       0.01,
       {kGreyLine, dots(colors::red), kGreyLine, dots(colors::blue), kGreyLine,
        dots(colors::green)}},
      {"flux before a current view", CURVE_FLUX3, CURVE_CURRENT, 0.01, {}},
      {"no previous curve", CURVE_NONE, CURVE_CURRENT, 0.01, {}},
      {"nothing simulated yet", CURVE_CURRENT, CURVE_NONE, 0.01, {}},
  };
  // The last digit differs from array to array, 0 for the current up to 4 for the third flux, so a
  // plot made from the wrong array shows in its values.
  s->last_num_simulated_pts = 3;
  s->last_x = {1, 2, 3};
  s->last_current = {10, 20, 30};
  s->last_blocked_current = {11, 21, 31};
  s->last_flux1 = {12, 22, 32};
  s->last_flux2 = {13, 23, 33};
  s->last_flux3 = {14, 24, 34};
  for (const auto& c : cases) {
    MemoryUi fresh;
    Ui fresh_ui = fresh.ui();
    fresh.main_graph.plot_point(0, 0, PlotStyle::Point, colors::black);  // stays: added to
    s->LASTDATATYPE = c.last_type;
    s->DATATYPE = c.type;
    s->list(1).voltage_step = c.step_V;
    draw_previous_curve(*s, fresh_ui);
    auto expected = c.expected;
    // The point plotted beforehand has the shape of a reversal mark. It must still be there and
    // come first, because the previous curve is added without clearing the graph.
    expected.insert(expected.begin(), kVrevMark);
    EXPECT_EQ(shapes(fresh.main_graph), expected) << c.name;
    EXPECT_TRUE(fresh.popups.messages().empty()) << c.name;
  }
  // The last case drawn over three fluxes carries the third flux's values.
  s->LASTDATATYPE = CURVE_CURRENT;
  // The 10 mV step of the last case is still set, so each flux takes a line and markers, and index
  // 4 below is the third flux's line.
  s->DATATYPE = CURVE_FLUX3;
  draw_previous_curve(*s, ui);
  EXPECT_EQ(mui.main_graph.plots()[4].x, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(mui.main_graph.plots()[4].y, (std::vector<double>{14, 24, 34}));
}

TEST_F(Views, FreeEnergyLeavesOutInfiniteValuesAndKeepsTheCurveType) {
  constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
  s->DATATYPE = CURVE_CURRENT;
  s->list(1).voltage_step = 0.01;
  s->woodhull_num_iv_pts = 5;
  s->x = {-20, -10, 0, 10, 20};
  // The infinite value splits the line into -20 mV alone and the pair 0 and 10 mV. The NaN at the
  // end drops 20 mV without starting a third piece.
  s->woodhull_G = {-7.0, kMinusInfinity, -6.8, -6.7, std::nan("")};
  update_woodhull_dg(*s, ui);
  EXPECT_EQ(s->DATATYPE, CURVE_CURRENT);
  // The line breaks at the gap and never bridges it; markers skip the bad points.
  ASSERT_EQ(shapes(mui.main_graph),
            (std::vector<Shape>{line(colors::dark_green), line(colors::dark_green),
                                dots(colors::dark_green)}));
  EXPECT_EQ(mui.main_graph.plots()[0].x, (std::vector<double>{-20}));
  EXPECT_EQ(mui.main_graph.plots()[1].x, (std::vector<double>{0, 10}));
  EXPECT_EQ(mui.main_graph.plots()[2].x, (std::vector<double>{-20, 0, 10}));

  // A Kd of 0 makes every value minus infinity: nothing to draw.
  s->woodhull_G.fill(kMinusInfinity);
  // The graph still holds the three plots of the first call, so this also checks that the view
  // clears it when there is nothing to draw.
  update_woodhull_dg(*s, ui);
  EXPECT_TRUE(mui.main_graph.plots().empty());
}

}  // namespace
}  // namespace kv
