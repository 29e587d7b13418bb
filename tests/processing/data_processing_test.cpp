/*
 * Runs the routines that change a model state's measured columns and charge points in place:
 * smoothing, sorting, thinning and averaging of replicates. A test fills a fresh state or plain
 * arrays, calls one routine and reads the same storage back. Columns are mostly filled as fixed
 * multiples of one another, so a value that parts from its row shows without tracking where the
 * row went. The point count is set along with the columns, since the routines take their range
 * from it.
 */
#include "processing/data_processing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_support.h"

namespace kv {
namespace {

// The voltage is the point's own index, so a test that drops points can tell which ones survived.
// The blocked current is twice the current and must stay so through any linear smoothing.
void load_currents(ModelState& s, const std::vector<float>& currents) {
  s.num_data_points = static_cast<int>(currents.size());
  for (std::size_t i = 0; i < currents.size(); ++i) {
    s.data_voltage[i] = static_cast<float>(i);
    s.data_current[i] = currents[i];
    s.data_blocked_current[i] = 2 * currents[i];
  }
}

TEST(GaussianSmoothData, WindowCases) {
  struct Case {
    const char* name;
    int width;
    std::vector<float> in, out;
  };
  // Weights halve with each step from the centre: 1 + 2(1/2 + 1/4 + 1/8) = 2.75 for width 7. The
  // spike sits on the centre with weight 1, which gives 64/2.75.
  const float spike = 64.0f / 2.75f;
  // Only centres with a full window are computed. Seven points at width 7 have one, point 3, and
  // all others copy it; six points have none, so the column stays as it was.
  const Case cases[] = {
      {"one centre fills every point",
       7,
       {0, 0, 0, 64, 0, 0, 0},
       {spike, spike, spike, spike, spike, spike, spike}},
      {"ends take the nearest centre", 3, {1, 2, 3, 4, 5}, {2, 2, 3, 4, 4}},
      {"fewer points than the window leave the column", 7, {1, 5, 2, 8, 3, 9}, {1, 5, 2, 8, 3, 9}},
      {"width 1 changes nothing", 1, {3, 1, 4}, {3, 1, 4}},
  };
  for (const auto& c : cases) {
    auto s = testing::fresh_state();
    load_currents(*s, c.in);
    gaussian_smooth_data(*s, c.width);
    for (std::size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_NEAR(s->data_current[i], c.out[i], 1e-4) << c.name << " point " << i;
      EXPECT_NEAR(s->data_blocked_current[i], 2 * c.out[i], 2e-4) << c.name << " point " << i;
    }
  }
}

TEST(GaussianSmoothData, EvenWidthHasOneMorePointBelowTheCentre) {
  auto s = testing::fresh_state();
  load_currents(*s, {0, 0, 8, 0, 0, 0});
  gaussian_smooth_data(*s, 4);
  // Centre 2: window 0..3, weights 1/4 1/2 1 1/2; centre 3: window 1..4, weights 1/4 1/2 1 1/2.
  const float centre2 = 8.0f / 2.25f, centre3 = 8.0f * 0.5f / 2.25f;
  // Centre 3 is the last one computed, so points 4 and 5 copy it, as points 0 and 1 copy centre 2.
  const float expected[] = {centre2, centre2, centre2, centre3, centre3, centre3};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(s->data_current[i], expected[i], 1e-5) << i;
}

TEST(ChargeSmoothing, RunningMean) {
  auto s = testing::fresh_state();
  // Each full window of three holds the single 3, mean 1, and the ends copy their neighbour. A
  // mean that read already smoothed values would give (1 + 3 + 0)/3 at point 2.
  const double charges[] = {0, 0, 3, 0, 0};
  for (int i = 0; i < 5; ++i) s->chargepoints[i].charge = charges[i];
  smooth_curve(*s, 3, 5);
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(s->chargepoints[i].charge, 1.0);
}

TEST(SortMeasuredPoints, AscendingVoltageWithEveryColumnAlong) {
  auto s = testing::fresh_state();
  const float volts[] = {30, -10, 20, 0, -40, 10};
  s->num_data_points = 6;
  for (int i = 0; i < 6; ++i) {
    s->data_voltage[i] = volts[i];
    // Each column has its own factor, so a column left unsorted or swapped with another breaks its
    // ratio to the voltage.
    s->data_current[i] = volts[i] * 2;
    s->data_blocked_current[i] = volts[i] * 3;
    s->data_flux3[i] = volts[i] * 4;
    s->data_conc_external[i] = volts[i] * 5;
  }
  sort_measured_points(*s);
  for (int i = 0; i < 6; ++i) {
    if (i > 0) {
      EXPECT_LE(s->data_voltage[i - 1], s->data_voltage[i]);
    }
    EXPECT_EQ(s->data_current[i], s->data_voltage[i] * 2);
    EXPECT_EQ(s->data_blocked_current[i], s->data_voltage[i] * 3);
    EXPECT_EQ(s->data_flux3[i], s->data_voltage[i] * 4);
    EXPECT_EQ(s->data_conc_external[i], s->data_voltage[i] * 5);
  }
}

TEST(Shellsort3, SortsDescendingInputAndIgnoresEmptyCounts) {
  // b holds each element's starting index, so after the sort it reads 4 down to 0.
  float v[] = {5, 4, 3, 2, 1}, a[] = {50, 40, 30, 20, 10}, b[] = {0, 1, 2, 3, 4};
  shellsort3(v, a, b, 0);
  EXPECT_EQ(v[0], 5);
  shellsort3(v, a, b, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(v[i], i + 1);
    EXPECT_EQ(a[i], 10 * (i + 1));
    EXPECT_EQ(b[i], 4 - i);
  }
}

TEST(ThinMeasuredPoints, KeepsEveryNthPoint) {
  struct Case {
    int interval;
    std::vector<float> kept;
  };
  // The first point is always kept. An interval of 1, 0 or below leaves all ten points, so zero
  // must not reach a division or a stride.
  const Case cases[] = {{5, {0, 5}},
                        {3, {0, 3, 6, 9}},
                        {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
                        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
                        {-2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};
  for (const auto& c : cases) {
    auto s = testing::fresh_state();
    load_currents(*s, std::vector<float>(10, 1.0f));
    thin_measured_points(*s, c.interval);
    ASSERT_EQ(s->num_data_points, static_cast<int>(c.kept.size())) << c.interval;
    for (std::size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(s->data_voltage[i], c.kept[i]);
  }
}

TEST(OddSmoothingWidth, EvenBecomesNextOdd) {
  EXPECT_EQ(odd_smoothing_width(6), 7);
  EXPECT_EQ(odd_smoothing_width(7), 7);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// Replicates of a MULTWOOD curve: one voltage measured three times at one concentration and
// twice at another, one voltage once, and voltages 0.03 mV apart counted as one.
TEST(AverageReplicates, MeanSdOfTheMeanAndCountPerVoltageAndConcentration) {
  auto s = testing::fresh_state();
  s->RAWDATATYPE = RAW_MULTWOOD;
  struct Point {
    float v, i, c;
  };
  // Replicates are interleaved with other points, so grouping only neighbours in the order given
  // would miss them. The -50 mV points at 1e-3 M must stay apart from those at 1e-4 M.
  const Point points[] = {{-50, 10, 1e-4f}, {10, 7, 1e-4f},       {-50, 14, 1e-4f},
                          {-50, 12, 1e-3f}, {-50.03f, 12, 1e-4f}, {-50, 16, 1e-3f}};
  s->num_data_points = 6;
  for (std::size_t k = 0; k < 6; ++k) {
    s->data_voltage[k] = points[k].v;
    s->data_current[k] = points[k].i;
    s->data_blocked_current[k] = points[k].i / 2;
    s->data_conc_external[k] = points[k].c;
  }
  const ReplicateAverage average = average_replicates(*s);
  EXPECT_EQ(average.points_before, 6);
  ASSERT_EQ(average.points_after, 3);
  EXPECT_EQ(average.single_points, 1);
  EXPECT_EQ(s->RAWDATASD, 1);
  EXPECT_EQ(s->RAWDATACOUNT, 1);
  // Sorted by voltage; -50.03 comes first and starts the group at 1e-4 M. The SDs are of the
  // means: the sample SD over the square root of the count.
  EXPECT_FLOAT_EQ(s->data_current[0], 12.0f);  // 10, 14, 12: sample SD 2
  EXPECT_FLOAT_EQ(s->data_current_sd[0], 2.0f / std::sqrt(3.0f));
  EXPECT_FLOAT_EQ(s->data_blocked_current_sd[0], 1.0f / std::sqrt(3.0f));
  EXPECT_EQ(s->data_replicates[0], 3.0f);
  EXPECT_FLOAT_EQ(s->data_current[1], 14.0f);  // 12, 16 at 1e-3 M: sample SD sqrt(8)
  EXPECT_FLOAT_EQ(s->data_current_sd[1], 2.0f);
  EXPECT_EQ(s->data_replicates[1], 2.0f);
  EXPECT_FLOAT_EQ(s->data_current[2], 7.0f);
  // One point has no sample SD, as n - 1 is zero; the column must hold 0 and not NaN.
  EXPECT_EQ(s->data_current_sd[2], 0.0f);
  EXPECT_EQ(s->data_replicates[2], 1.0f);
}

}  // namespace
}  // namespace kv
