// What the cell was given: user lists that set an epoch sweep by sweep (decided from the
// recorded command where one is recorded), commands from stimulus files, pulse trains,
// protocols whose measured epoch never changes level, chosen sweeps and junction potentials.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "abf2_writer.h"
#include "recording/command_waveform.h"
#include "recording/iv_curve.h"
#include "recording/recording_file.h"
#include "recording/sweep_list.h"
#include "recording_paths.h"

namespace kv::testing {
namespace {

using rec::IvOptions;

std::string refusal_of(const rec::Recording& r, const IvOptions& o) {
  try {
    rec::make_iv_curve(r, o);
  } catch (const rec::RecordingError& e) {
    return e.what();
  }
  return "no error";
}

// Holding -80 mV; A steps to -40 mV for 200 samples; B to 0 mV for 100 samples by the table,
// or 500, 600, 600 by the user list; C steps from -145 mV by 15 mV a sweep for 300 samples.
// A cell of 10 nS reversing at 0 mV. The command is worked out here from that description,
// independently of the reader.
constexpr double kListCellConductance_nS = 10.0;
const int kListDurations[] = {500, 600, 600};

double list_cell_command_mV(int sweep, int sample, bool list_in_effect) {
  const int b = list_in_effect ? kListDurations[sweep] : 100;
  const int a_start = 20, b_start = a_start + 200, c_start = b_start + b, c_end = c_start + 300;
  if (sample < a_start || sample >= c_end) return -80.0;
  if (sample < b_start) return -40.0;
  if (sample < c_start) return 0.0;
  return -145.0 + 15.0 * sweep;
}

Abf2Spec user_list_cell(bool records_command, bool switch_on, bool list_in_effect,
                        int parameter) {
  Abf2Spec s;
  s.channels = {{"Im", "pA", 1e-3}};
  if (records_command) s.channels.push_back({"Vm", "mV", 1e-2});
  s.epochs = {{1, -40.0, 0.0, 200, 0}, {1, 0.0, 0.0, 100, 0}, {1, -145.0, 15.0, 300, 0}};
  s.user_lists = {{parameter, switch_on, "500,600,600"}};
  s.sweeps = 3;
  s.sample = [=](int sweep, int channel, int i) {
    const double v = list_cell_command_mV(sweep, i, list_in_effect);
    return channel == 0 ? kListCellConductance_nS * v : v;
  };
  return s;
}

TEST(UserLists, CommandIsTheListWhereItWasInEffectAndRefusedWhereNothingTells) {
  // A window 85-90 ms lies in epoch C under the list (C from sample 720 or 820) and after it,
  // at the holding level, under the table (C 320-620).
  struct Case {
    const char* name;
    bool records_command, switch_on, list_in_effect;
    int parameter;  // epoch B's duration: 32 in tables of 10 epochs, 112 in tables of 50
    std::vector<double> voltages_mV;
    const char* refusal;
  };
  const Case cases[] = {
      {"switch off, recorded command follows the list", true, false, true, 32,
       {-145.0, -130.0, -115.0}, nullptr},
      {"switch on, nothing recorded", false, true, true, 112, {-145.0, -130.0, -115.0}, nullptr},
      {"switch on, recorded command follows the table", true, true, false, 32,
       {-80.0, -80.0, -80.0}, nullptr},
      {"switch off, nothing recorded", false, false, true, 32, {},
       "the user list of command Cmd 0 (epoch B's duration, values 500,600,600)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes =
        abf2_bytes(user_list_cell(c.records_command, c.switch_on, c.list_in_effect, c.parameter));
    IvOptions o;
    o.window = rec::TimeWindow{85.0, 90.0};
    // Read as the command line reads it: the measured channel alone where it can be.
    rec::ReadRequest read;
    read.only_channel = 0;
    const rec::Recording r = rec::read_recording_bytes(bytes, "list.abf", read);
    if (c.refusal != nullptr) {
      EXPECT_NE(refusal_of(r, o).find(c.refusal), std::string::npos) << refusal_of(r, o);
      continue;
    }
    const rec::IvCurve curve = rec::make_iv_curve(r, o);
    ASSERT_EQ(curve.points.size(), c.voltages_mV.size());
    for (std::size_t k = 0; k < curve.points.size(); ++k) {
      EXPECT_DOUBLE_EQ(curve.points[k].voltage_mV, c.voltages_mV[k]);
      // The current of the cell at that voltage, within one digitiser step (0.31 pA).
      EXPECT_NEAR(curve.points[k].current_pA, kListCellConductance_nS * c.voltages_mV[k], 0.31);
    }
  }
}

TEST(CommandSources, StimulusFileAndCurrentClampAreNamedAsSuch) {
  Abf2Spec s = user_list_cell(false, false, false, 0);
  s.user_lists.clear();
  s.waveform_source = 2;
  const rec::Recording from_file = rec::read_recording_bytes(abf2_bytes(s), "stim.abf");
  EXPECT_NE(refusal_of(from_file, {}).find("comes from a stimulus file, not stored"),
            std::string::npos)
      << refusal_of(from_file, {});
  // The epoch table beside the stimulus file is never drawn as the command.
  EXPECT_THROW(rec::command_trace(from_file, from_file.commands[0], 0), rec::RecordingError);

  s.command_unit = "pA";
  s.channels = {{"Vm", "mV", 1e-2}};
  const rec::Recording clamp = rec::read_recording_bytes(abf2_bytes(s), "cc.abf");
  EXPECT_NE(refusal_of(clamp, {}).find("current-clamp recording"), std::string::npos)
      << refusal_of(clamp, {});
}

rec::Recording two_epoch_cell(rec::EpochType second, double second_increment) {
  rec::Recording r;
  r.path = "cell.abf";
  r.format = "ABF 2.6";
  r.sample_interval_ms = 0.1;
  r.samples_per_sweep = 640;
  r.pre_sweep_samples = 10;
  r.sweep_count = 4;
  r.channels = {{"Im", "pA"}};
  rec::CommandWaveform cmd;
  cmd.name = "Cmd 0";
  cmd.unit = "mV";
  cmd.holding_level = -80.0;
  cmd.is_epoch_driven = true;
  cmd.epochs = {{0, rec::EpochType::Step, -20.0, 0.0, 300, 0, 0, 0},
                {1, second, -100.0, second_increment, 300, 0, 40, 20}};
  r.commands = {cmd};
  r.active_command = 0;
  for (int s = 0; s < r.sweep_count; ++s) {
    for (float v : rec::command_trace(r, cmd, s)) r.samples.push_back(2.0f * v);
  }
  return r;
}

TEST(EpochKinds, TrainsAreRefusedForWhatTheyAre) {
  IvOptions o;
  o.window = rec::TimeWindow{40.0, 50.0};  // inside epoch B
  const std::pair<rec::EpochType, const char*> trains[] = {
      {rec::EpochType::Pulse, "epoch B, a pulse train"},
      {rec::EpochType::Triangle, "epoch B, a triangle train"},
      {rec::EpochType::Cosine, "epoch B, a cosine train"},
      {rec::EpochType::Biphasic, "epoch B, a biphasic train"},
      {rec::EpochType::Ramp, "epoch B, a ramp; a ramp is measured along the ramp"}};
  for (const auto& [type, message] : trains) {
    EXPECT_NE(refusal_of(two_epoch_cell(type, 0.0), o).find(message), std::string::npos)
        << refusal_of(two_epoch_cell(type, 0.0), o);
  }
}

TEST(OneVoltage, WarnsAndPointsToTheEpochWhoseLevelChanges) {
  IvOptions o;
  o.window = rec::TimeWindow{20.0, 30.0};  // in epoch A, -20 mV in every sweep
  const rec::IvCurve stepping = rec::make_iv_curve(two_epoch_cell(rec::EpochType::Step, 10.0), o);
  ASSERT_EQ(stepping.warnings.size(), 1u);
  EXPECT_NE(stepping.warnings[0].find("all 4 points lie at -20 mV"), std::string::npos);
  EXPECT_NE(stepping.warnings[0].find("the level of epoch B changes from sweep to sweep: "
                                      "measure in it with --window 46,61"),
            std::string::npos)
      << stepping.warnings[0];

  const rec::IvCurve flat = rec::make_iv_curve(two_epoch_cell(rec::EpochType::Step, 0.0), o);
  ASSERT_EQ(flat.warnings.size(), 1u);
  EXPECT_EQ(flat.warnings[0].find("changes from sweep to sweep"), std::string::npos);

  o.window = rec::TimeWindow{40.0, 50.0};  // epoch B steps: no warning
  EXPECT_TRUE(rec::make_iv_curve(two_epoch_cell(rec::EpochType::Step, 10.0), o).warnings.empty());
}

// The ramp recording's 50 sweeps, of which 1-3 and 5 are averaged: each point is the mean of
// exactly those sweeps' samples (computed here from the traces), and the junction potential
// moves every voltage by -LJP and nothing else.
TEST(ChosenSweeps, AverageExactlyTheSweepsListedAndJunctionPotentialShiftsVoltages) {
  const rec::Recording r = rec::read_recording(recording_path("model_vc_ramp.abf"));
  std::string problem;
  IvOptions o;
  o.is_ramp = true;
  o.sweeps = rec::parse_sweep_list("1-3,5", problem);
  ASSERT_TRUE(o.sweeps) << problem;
  const rec::IvCurve curve = rec::make_iv_curve(r, o);
  const double dt = r.sample_interval_ms;
  const auto first = static_cast<std::size_t>(std::llround(curve.window.start_ms / dt));
  ASSERT_FALSE(curve.points.empty());
  for (std::size_t i = 0; i < curve.points.size(); i += 97) {
    double sum = 0.0;
    for (int sweep : {0, 1, 2, 4}) sum += r.trace(sweep, 0)[first + i];
    ASSERT_EQ(curve.points[i].sweeps_averaged, 4);
    ASSERT_NEAR(curve.points[i].current_pA, sum / 4.0, 1e-9 * (1.0 + std::abs(sum)));
  }
  EXPECT_EQ(curve.sweep_list.text(), "1-3,5");

  o.ljp_mV = 10.0;
  const rec::IvCurve shifted = rec::make_iv_curve(r, o);
  ASSERT_EQ(shifted.points.size(), curve.points.size());
  for (std::size_t i = 0; i < curve.points.size(); ++i) {
    ASSERT_NEAR(shifted.points[i].voltage_mV, curve.points[i].voltage_mV - 10.0, 1e-9);
    ASSERT_EQ(shifted.points[i].current_pA, curve.points[i].current_pA);
  }
}

TEST(SweepLists, ReadAsTypedOrRefusedWithTheReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"1-5,7,9-12", "1-5,7,9-12"}, {"3", "3"}, {"7,1-2", "1-2,7"},
      {"5-3", "runs backwards"},    {"0-2", "numbered from 1"}, {"-1", "not a sweep"},
      {"1,,2", "not a sweep"},      {"2,1-3", "named twice"},   {"nan", "not a sweep"},
      {"1.5", "not a sweep"},       {"1-3000000000", "not a sweep"}};
  for (const auto& [typed, expected] : cases) {
    std::string problem;
    const auto list = rec::parse_sweep_list(typed, problem);
    const std::string got = list ? list->text() : problem;
    EXPECT_NE(got.find(expected), std::string::npos) << typed << ": " << got;
  }
}

}  // namespace
}  // namespace kv::testing
