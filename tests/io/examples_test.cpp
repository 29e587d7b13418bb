#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "io/data_files.h"
#include "io/param_file.h"
#include "test_support.h"

namespace kv {
namespace {

using testing::fresh_state;
using testing::read_file;
using testing::ScratchDir;

const std::string kExamples = KV_EXAMPLES_DIR;
constexpr double kFaraday = 96485.0;    // C/mol
constexpr double kGasConstant = 8.314;  // J/(mol K)
constexpr double kTemperature = 296.0;  // K

class ExamplesTest : public ::testing::Test {
 protected:
  void import(const std::string& name) {
    record(import_iv_curve(*state, kExamples + "/" + name).messages);
  }
  void record(const Messages& messages) {
    for (const Message& m : messages.items()) console += m.text;
  }

  std::unique_ptr<ModelState> state = fresh_state();
  std::string console;  // console lines of the readings and writings, in order
};

TEST_F(ExamplesTest, TheParameterFileIsInTheWrittenFormat) {
  ScratchDir dir;
  record(load_param_file(*state, kExamples + "/param.def").messages);
  EXPECT_TRUE(console.empty());
  record(save_param_file(*state, "copy.def").messages);
  EXPECT_EQ(read_file("copy.def"), read_file(kExamples + "/param.def"));

  EXPECT_EQ(state->woodhull_block_ion_name, "spermine4+");
  EXPECT_EQ(state->woodhull_internal_external, EXTERNAL_BLOCK);
  EXPECT_DOUBLE_EQ(state->kdzero, 1e-4);
  EXPECT_DOUBLE_EQ(state->woodhull_z * state->woodhull_delta, 0.8);
  EXPECT_EQ(state->current_parameter, 1);
  const ParamList& l = state->list(1);
  EXPECT_EQ(l.num_charge_points, 101);
  EXPECT_DOUBLE_EQ(l.pore_radius, 4.0);
  EXPECT_DOUBLE_EQ(l.pore_length, 25.0);
  EXPECT_DOUBLE_EQ(l.voltage_step, 0.01);
  EXPECT_LT(state->woodhull_kdzero_min, state->kdzero);
  EXPECT_GT(state->woodhull_kdzero_max, state->kdzero);
}

TEST_F(ExamplesTest, TheWoodhullFitLimitsAdmitPublishedBlockers) {
  // Published Woodhull parameters of common pore blockers, at both ends of their ranges:
  // Kd at 0 mV (M) and z*delta (apparent for polyamines, whose block moves several ions).
  struct Blocker {
    const char* name;
    double kd_low_M, kd_high_M, zdelta_low, zdelta_high;
  };
  const Blocker blockers[] = {
      {"Mg2+", 1e-5, 1e-2, 0.5, 2.0},
      {"spermine, spermidine", 1e-10, 1e-5, 1.5, 6.7},
      {"H+", 1e-9, 1e-5, 0.1, 0.6},
      {"TEA", 1e-4, 0.3, 0.1, 0.6},
  };
  load_param_file(*state, kExamples + "/param.def");
  const ModelState& s = *state;
  for (const Blocker& b : blockers) {
    for (const double kd_M : {b.kd_low_M, b.kd_high_M}) {
      EXPECT_LE(s.woodhull_kdzero_min, kd_M) << b.name;
      EXPECT_GE(s.woodhull_kdzero_max, kd_M) << b.name;
    }
    for (const double zdelta : {b.zdelta_low, b.zdelta_high}) {
      EXPECT_LE(s.woodhull_zdelta_min, zdelta) << b.name;
      EXPECT_GE(s.woodhull_zdelta_max, zdelta) << b.name;
      // Permeant block fits z and delta apart: a site within the field (delta <= 1) then needs
      // an apparent valence as large as z*delta.
      EXPECT_GE(s.woodhull_z_max * s.woodhull_delta_max, zdelta) << b.name;
    }
  }
  EXPECT_EQ(s.woodhull_delta_min, 0.0);
  EXPECT_EQ(s.woodhull_delta_max, 1.0);
}

TEST_F(ExamplesTest, TheMeasuredCurvesHaveTheirTypes) {
  struct Case {
    const char* name;
    std::uint8_t type;
    int points;
  };
  for (const Case& c :
       {Case{"na_mvpa.iv", RAW_MVPA, 41}, Case{"spermine_block.iv", RAW_WOOD, 41},
        Case{"spermine_multi.iv", RAW_MULTWOOD, 63}, Case{"kcl_flux.iv", RAW_FLX3, 21}}) {
    import(c.name);
    EXPECT_EQ(state->RAWDATATYPE, c.type) << c.name;
    EXPECT_EQ(state->num_data_points, c.points) << c.name;
    EXPECT_FLOAT_EQ(state->data_voltage[0], -100.0f) << c.name;
  }
  EXPECT_TRUE(console.empty()) << console;
}

TEST_F(ExamplesTest, TheSodiumCurveReversesAtTheNernstPotential) {
  import("na_mvpa.iv");
  // Nernst: E = (RT/zF) ln(co/ci), Na+ 0.14 M outside, 0.01 M inside.
  const double nernst_mV = 1000.0 * kGasConstant * kTemperature / kFaraday * std::log(14.0);
  for (int i = 0; i + 1 < state->num_data_points; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (state->data_current[k] < 0.0f && state->data_current[k + 1] >= 0.0f) {
      EXPECT_NEAR(state->data_voltage[k], nernst_mV, 5.0);  // within one 5 mV step
    }
  }
}

TEST_F(ExamplesTest, TheBlockedCurveFollowsExternalWoodhullBlock) {
  import("spermine_block.iv");
  // Woodhull, external block: Kd(V) = Kd(0) exp(z delta F V / RT); unblocked = 1/(1 + [B]/Kd(V)).
  const double kd0_M = 1e-4, zdelta = 0.8, blocker_M = 1e-4;
  for (std::size_t i = 0; i < static_cast<std::size_t>(state->num_data_points); ++i) {
    const double v_V = state->data_voltage[i] / 1000.0;
    const double kd_M = kd0_M * std::exp(zdelta * kFaraday * v_V / (kGasConstant * kTemperature));
    const double fraction = 1.0 / (1.0 + blocker_M / kd_M);
    EXPECT_NEAR(state->data_blocked_current[i], fraction * state->data_current[i], 0.05)
        << state->data_voltage[i];  // pA: the added noise
  }
}

TEST_F(ExamplesTest, TheKclFluxesAreOhmicWithOppositeSigns) {
  import("kcl_flux.iv");
  for (std::size_t i = 0; i < static_cast<std::size_t>(state->num_data_points); ++i) {
    const double v_V = state->data_voltage[i] / 1000.0;
    // Current of an ion = valence x 0.1602 pA per million ions per second.
    EXPECT_NEAR(0.1602 * state->data_flux1[i], 40.0 * v_V, 0.1);   // K+, 40 pS
    EXPECT_NEAR(-0.1602 * state->data_flux2[i], 15.0 * v_V, 0.1);  // Cl-, 15 pS
    EXPECT_EQ(state->data_flux3[i], 0.0f);
  }
}

}  // namespace
}  // namespace kv
