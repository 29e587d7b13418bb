// The profile-graph views: the tilted energy profile with barriers, well and block site at their
// electrical distances, the GHK gradients and the pore-wall charge.
#include <gtest/gtest.h>

#include <vector>

#include "commands/show_views.h"
#include "panels/bindings.h"
#include "test_support.h"
#include "ui_port/memory_ui.h"

namespace kv {
namespace {

constexpr double kTol = 1e-9;  // kcal/mol; the values are a few products of exact inputs
// The energy of a monovalent ion across the whole pore at 0.1 V. Expected values scale it by
// valence and position: z = 2 at 0.5 gives 2 * 0.5 * kTilt = kTilt.
constexpr double kTilt = 2.3050266500000003;  // 0.1 V * 96485 C/mol * 0.0002389 kcal/J

using Kind = RecordedPlot::Kind;

// Fixture for the profile-graph tests. Each sets the state, copies it to the panel where the view
// reads from there, calls one update function and compares the recorded plots with values worked
// out by hand.
struct Profiles : ::testing::Test {
  std::unique_ptr<ModelState> s = testing::fresh_state();
  MemoryUi mui;
  Ui ui = mui.ui();

  // An evenly spaced grid of n charge points from 0.0 to 1.0 on list 1.
  void grid(int n) {
    s->list(1).num_charge_points = n;
    // Needs n of at least 2, because the step is 1 / (n - 1): 0.1 for n = 11, 0.2 for n = 6. Only
    // positions are set; the charges stay as they were.
    for (int i = 0; i < n; ++i) s->chargepoints[i].position = i * (1.0 / (n - 1));
  }

  const std::vector<RecordedPlot>& plots() const { return mui.profile_graph.plots(); }
  // Copies the matching plots in the order they were drawn, which expect_profile relies on to pair
  // segments with vertices.
  std::vector<RecordedPlot> of(Kind kind, Rgb color) const {
    std::vector<RecordedPlot> out;
    for (const auto& p : plots()) {
      if (p.kind == kind && p.color == color) out.push_back(p);
    }
    return out;
  }
};

// The four segments of one ion's profile pass through these vertices in order.
void expect_profile(const std::vector<RecordedPlot>& lines, const std::vector<double>& x,
                    const std::vector<double>& y) {
  // The assertion leaves the function on a wrong count, before lines[k] could read past the end.
  ASSERT_EQ(lines.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    // Segment k runs from vertex k to vertex k + 1, so x and y need five entries. Checking both
    // ends also proves that neighbouring segments meet.
    EXPECT_NEAR(lines[k].x[0], x[k], kTol) << "segment " << k;
    EXPECT_NEAR(lines[k].y[0], y[k], kTol) << "segment " << k;
    EXPECT_NEAR(lines[k].x[1], x[k + 1], kTol) << "segment " << k;
    EXPECT_NEAR(lines[k].y[1], y[k + 1], kTol) << "segment " << k;
  }
}

// An expected marker: its position, its energy or concentration, and the colour of its ion or
// site.
struct Dot {
  double x, y;
  Rgb color;
};

// Picks the point plots out of everything drawn and compares them one by one, so the expected dots
// must be listed in drawing order.
void expect_points(const std::vector<RecordedPlot>& all, const std::vector<Dot>& expected) {
  std::vector<RecordedPlot> points;
  for (const auto& p : all) {
    if (p.kind == Kind::Point) points.push_back(p);
  }
  ASSERT_EQ(points.size(), expected.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    EXPECT_EQ(points[k].style, PlotStyle::FilledCircle) << "point " << k;
    EXPECT_EQ(points[k].color, expected[k].color) << "point " << k;
    EXPECT_NEAR(points[k].x[0], expected[k].x, kTol) << "point " << k;
    EXPECT_NEAR(points[k].y[0], expected[k].y, kTol) << "point " << k;
  }
}

TEST_F(Profiles, TiltedBarriersOfTwoIons) {
  // The step is 0.1, which puts all three positions below on grid points.
  grid(11);
  s->active_model = ModelKind::Barrier;
  s->temperature = 300.0;         // kT = 0.5994 kcal/mol
  s->barrier_pore_voltage = 0.1;  // V
  s->barrier_valence1 = 1.0;
  s->barrier_valence2 = 2.0;
  s->barrier_dd2 = 0.2;
  s->barrier_dd3 = 0.5;
  s->barrier_dd4 = 0.8;
  s->barrier_gb1 = 1.0;
  s->barrier_gb2 = -1.0;
  s->barrier_gb3 = 2.0;
  // Copies the state to the panel and so must follow the assignments above, because the view takes
  // its values from the panel.
  SetBarrierValues(*s, mui.panels);
  update_barrier_graph(*s, ui);

  const double kT = 0.5994;
  // Each position is drawn where it is, also where it falls on a charge-grid point (0.2, 0.5,
  // 0.8 on this grid) and not at the grid point beyond it.
  const std::vector<double> x{0.0, 0.2, 0.5, 0.8, 1.0};
  // All G = 0: the ion-1 profile is the straight tilt, 2.305 kcal/mol at the inner end.
  const std::vector<double> e{0.0, 0.2 * kTilt, 0.5 * kTilt, 0.8 * kTilt, kTilt};
  // Tilt of valence 2 plus the ion's own free energy in kT. At 0.5 that is 2 * 0.5 * 2.305 - 0.599
  // = 1.706 kcal/mol, at 0.8 it is 1.6 * 2.305 + 2 * 0.599 = 4.887.
  const std::vector<double> eb{0.0, 0.4 * kTilt + kT, kTilt - kT, 1.6 * kTilt + 2 * kT, 2 * kTilt};
  expect_profile(of(Kind::Line, colors::red), x, e);
  expect_profile(of(Kind::Line, colors::blue), x, eb);
  // At each position the blue dot of ion 2 comes before the red one of ion 1.
  expect_points(plots(), {{0.2, eb[1], colors::blue},
                          {0.2, e[1], colors::red},
                          {0.5, eb[2], colors::blue},
                          {0.5, e[2], colors::red},
                          {0.8, eb[3], colors::blue},
                          {0.8, e[3], colors::red}});
  // One update clears the graph exactly once.
  EXPECT_EQ(mui.profile_graph.deletions(), 1);
}

TEST_F(Profiles, WithoutPoreVoltageTheProfileIsTheFreeEnergiesInKcal) {
  grid(11);
  s->active_model = ModelKind::Barrier;
  // Without voltage the tilt is zero whatever the valences, leaving only G * kT.
  s->barrier_pore_voltage = 0.0;
  s->barrier_dd2 = 0.25;
  s->barrier_dd3 = 0.55;
  s->barrier_dd4 = 0.85;
  SetBarrierValues(*s, mui.panels);
  // The view reads the panel, so an edited field shows at once.
  mui.panels.set_number(Ctl::BarGa1, 5.0);
  mui.panels.set_number(Ctl::BarGa2, -3.0);
  mui.panels.set_number(Ctl::BarGa3, 4.0);
  update_barrier_graph(*s, ui);

  const double kT = 296.0 * 0.001998;  // kcal/mol
  // With kT = 0.5914 the first barrier of 5 kT stands at 2.957 kcal/mol.
  expect_profile(of(Kind::Line, colors::red), {0.0, 0.25, 0.55, 0.85, 1.0},
                 {0.0, 5 * kT, -3 * kT, 4 * kT, 0.0});
  // Only ion 1's fields were edited, so ion 2 stays flat at zero.
  expect_profile(of(Kind::Line, colors::blue), {0.0, 0.25, 0.55, 0.85, 1.0},
                 {0.0, 0.0, 0.0, 0.0, 0.0});
}

TEST_F(Profiles, TwoPositionsInOneGridIntervalAreEachMarked) {
  grid(11);
  s->active_model = ModelKind::Barrier;
  s->barrier_pore_voltage = 0.1;
  s->barrier_valence1 = 1.0;
  s->barrier_valence2 = 1.0;
  // 0.21 and 0.25 both lie between the grid points 0.2 and 0.3, so a drawing that allowed one
  // marker per grid interval would lose one of them.
  s->barrier_dd2 = 0.21;
  s->barrier_dd3 = 0.25;
  s->barrier_dd4 = 0.8;
  SetBarrierValues(*s, mui.panels);
  update_barrier_graph(*s, ui);

  const std::vector<double> e{0.0, 0.21 * kTilt, 0.25 * kTilt, 0.8 * kTilt, kTilt};
  expect_profile(of(Kind::Line, colors::red), {0.0, 0.21, 0.25, 0.8, 1.0}, e);
  // Equal valences and no free energies put both ions at the same height, yet each still gets its
  // own dot.
  expect_points(plots(), {{0.21, e[1], colors::blue},
                          {0.21, e[1], colors::red},
                          {0.25, e[2], colors::blue},
                          {0.25, e[2], colors::red},
                          {0.8, e[3], colors::blue},
                          {0.8, e[3], colors::red}});
}

TEST_F(Profiles, WoodhullProfileShowsTheBlockSiteOverTheFreeEnergyRange) {
  grid(11);
  s->active_model = ModelKind::Woodhull;
  // No tilt, so each height is simply its free energy times kT.
  s->barrier_pore_voltage = 0.0;
  s->woodhull_barrier_dd2 = 0.15;
  s->woodhull_barrier_dd3 = 0.35;
  s->woodhull_barrier_dd4 = 0.75;
  s->woodhull_barrier_ga1 = 8.0;
  s->woodhull_barrier_ga2 = -2.0;
  s->woodhull_barrier_ga3 = 8.0;
  // The site lies between two grid points and away from the barriers and the well, so its bar
  // cannot be confused with theirs.
  s->woodhull_delta = 0.45;
  SetWoodhullValues(*s, mui.panels);
  update_barrier_graph(*s, ui);

  const double kT = 296.0 * 0.001998;
  EXPECT_TRUE(of(Kind::Line, colors::blue).empty());  // no second ion
  expect_profile(of(Kind::Line, colors::red), {0.0, 0.15, 0.35, 0.75, 1.0},
                 {0.0, 8 * kT, -2 * kT, 8 * kT, 0.0});
  // The bar spans the permeant ion's free energies on the same kcal/mol axis as the barriers:
  // at 0 mV its top is level with the 8 kT barriers (8 RT = 4.71 kcal/mol at 296 K, within
  // the 0.6 % by which the axis's kT factor exceeds R).
  const auto bar = of(Kind::Line, colors::dark_blue);
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(bar[0].x, (std::vector<double>{0.45, 0.45}));
  ASSERT_EQ(bar[0].y.size(), 2u);
  // The bar reaches from the lowest free energy, -2 kT at the well, to the highest, 8 kT at the
  // barriers.
  EXPECT_DOUBLE_EQ(bar[0].y[0], -2 * kT);
  EXPECT_DOUBLE_EQ(bar[0].y[1], 8 * kT);
  EXPECT_DOUBLE_EQ(bar[0].y[1], of(Kind::Point, colors::red).front().y[0]);
  EXPECT_TRUE(testing::near_rel(bar[0].y[1], 8 * 1.98720e-3 * 296.0, 0.006));
  // The blue dots belong to the block site here, not to a second ion. They follow the red ones:
  // bottom of the bar, top, then zero.
  expect_points(plots(), {{0.15, 8 * kT, colors::red},
                          {0.35, -2 * kT, colors::red},
                          {0.75, 8 * kT, colors::red},
                          {0.45, -2 * kT, colors::blue},
                          {0.45, 8 * kT, colors::blue},
                          {0.45, 0.0, colors::blue}});
}

TEST_F(Profiles, PositionsAtTheInnerEndAreDrawnThere) {
  // The step is 0.2, so 0.1 and 0.5 fall between grid points while 1.0 is the last one.
  grid(6);
  s->active_model = ModelKind::Woodhull;
  s->woodhull_barrier_dd2 = 0.1;
  s->woodhull_barrier_dd3 = 0.5;
  s->woodhull_barrier_dd4 = 1.0;
  s->woodhull_delta = 1.0;  // internal block at the inner end
  s->woodhull_barrier_ga3 = 3.0;
  SetWoodhullValues(*s, mui.panels);
  update_barrier_graph(*s, ui);

  const double kT = 296.0 * 0.001998;
  // The third barrier sits on the end itself, so the last segment is vertical: from 3 kT down to 0
  // at x = 1.0.
  expect_profile(of(Kind::Line, colors::red), {0.0, 0.1, 0.5, 1.0, 1.0},
                 {0.0, 0.0, 0.0, 3 * kT, 0.0});
  const auto bar = of(Kind::Line, colors::dark_blue);
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(bar[0].x, (std::vector<double>{1.0, 1.0}));
  // Red dots come in pore order, so the last one is the third barrier.
  EXPECT_EQ(of(Kind::Point, colors::red).back().x, std::vector<double>{1.0});
}

TEST_F(Profiles, GhkGradientsFromThePanel) {
  s->GHK_ion1_external_conc = 0.15;
  s->GHK_ion1_internal_conc = 0.01;
  s->GHK_ion2_external_conc = 0.005;
  s->GHK_ion2_internal_conc = 0.14;
  s->GHK_ion3_external_conc = 0.12;
  s->GHK_ion3_internal_conc = 0.02;
  SetGHKValues(*s, mui.panels);
  // Edits the panel only, after the copy; the state still holds 0.02 at this point.
  mui.panels.set_number(Ctl::GhkInternalConc3, 0.03);
  update_GHK_pore_graph(*s, ui);

  // The view has written the panel's value back to the state.
  EXPECT_DOUBLE_EQ(s->GHK_ion3_internal_conc, 0.03);
  const std::vector<Rgb> color{colors::red, colors::blue, colors::green};
  const std::vector<double> outside{0.15, 0.005, 0.12}, inside{0.01, 0.14, 0.03};
  // Three gradient lines and six end dots. The lines come first, so plots 0 to 2 can be indexed by
  // ion below.
  ASSERT_EQ(plots().size(), 9u);
  for (std::size_t k = 0; k < 3; ++k) {
    const auto& segment = plots()[k];
    EXPECT_EQ(segment.kind, Kind::Line);
    EXPECT_EQ(segment.color, color[k]);
    EXPECT_EQ(segment.x, (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(segment.y, (std::vector<double>{outside[k], inside[k]}));
  }
  std::vector<Dot> ends;
  // All three outside dots are drawn before the three inside ones, hence two loops instead of one.
  for (std::size_t k = 0; k < 3; ++k) ends.push_back({0.0, outside[k], color[k]});
  for (std::size_t k = 0; k < 3; ++k) ends.push_back({1.0, inside[k], color[k]});
  expect_points(plots(), ends);
}

TEST_F(Profiles, ChargeProfileOfTheFirstUsedList) {
  // List 1 is given a different point count but no use flag, so drawing 11 points would show that
  // the wrong list was chosen.
  s->use_paramlist[2] = 1;
  s->list(1).num_charge_points = 11;
  s->list(2).num_charge_points = 3;
  // The charge points are one array for all lists; a list's num_charge_points decides how many of
  // them count.
  s->chargepoints[0] = {0.0, -0.5};
  s->chargepoints[1] = {0.5, -1.5};
  s->chargepoints[2] = {1.0, -0.5};
  s->chargepoints[3] = {9.0, 9.0};  // beyond the grid of list 2
  update_charge_graph(*s, ui);

  EXPECT_TRUE(mui.profile_graph.is_locked(Axis::X));
  EXPECT_FALSE(mui.profile_graph.is_locked(Axis::Y));
  EXPECT_EQ(mui.profile_graph.title(), "Intra-Pore Surface Charge vs Distance ");
  EXPECT_EQ(mui.profile_graph.y_name(), "Charge (e-)");
  ASSERT_EQ(plots().size(), 1u);
  EXPECT_EQ(plots()[0].style, PlotStyle::FilledCircle);
  EXPECT_EQ(plots()[0].color, colors::dark_grey);
  // Three points, the count of list 2, with the fourth entry left out.
  EXPECT_EQ(plots()[0].x, (std::vector<double>{0.0, 0.5, 1.0}));
  EXPECT_EQ(plots()[0].y, (std::vector<double>{-0.5, -1.5, -0.5}));
}

}  // namespace
}  // namespace kv
