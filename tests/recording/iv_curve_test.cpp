// Current-voltage curves from recordings: step and ramp protocols on the real recordings, a
// synthetic cell with a known conductance, and the recordings that cannot give a curve.
#include "recording/iv_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "recording/command_waveform.h"
#include "recording/measured_curve.h"
#include "recording/recording_file.h"
#include "recording_paths.h"
#include "state/codes.h"
#include "test_support.h"

namespace kv::testing {
namespace {

using rec::IvOptions;
using rec::Recording;

// A cell of conductance g_nS reversing at e_rev_mV, voltage-clamped by a step protocol:
// holding -80 mV, epoch A steps from -100 mV by 10 mV a sweep, epoch B ramps to +50 mV.
Recording synthetic_cell(double g_nS, double e_rev_mV, int sweeps, const std::string& unit = "nA") {
  Recording r;
  r.path = "cell.abf";
  r.format = "ABF 2.6";
  r.sample_interval_ms = 0.1;
  r.samples_per_sweep = 1280;
  r.pre_sweep_samples = 20;
  r.sweep_count = sweeps;
  r.channels = {{"Im", unit}};
  rec::CommandWaveform cmd;
  cmd.name = "Cmd 0";
  cmd.unit = "mV";
  cmd.holding_level = -80.0;
  cmd.is_epoch_driven = true;
  cmd.epochs = {{0, rec::EpochType::Step, -100.0, 10.0, 500, 0, 0, 0},
                {1, rec::EpochType::Ramp, 50.0, 0.0, 600, 0, 0, 0}};
  r.commands = {cmd};
  r.active_command = 0;
  const double per_pA = unit == "nA" ? 1e-3 : 1.0;
  for (int s = 0; s < sweeps; ++s) {
    const std::vector<float> v = rec::command_trace(r, cmd, s);
    for (float v_mV : v) r.samples.push_back(static_cast<float>(g_nS * (v_mV - e_rev_mV) * per_pA));
  }
  return r;
}

std::string error_of(const Recording& r, const IvOptions& o) {
  try {
    rec::make_iv_curve(r, o);
  } catch (const rec::RecordingError& e) {
    return e.what();
  }
  return "no error";
}

TEST(StepCurve, PairRecordingGivesOnePointPerSweepAtEachStepLevel) {
  const Recording r = rec::read_recording(recording_path("14o16001_vc_pair_step.abf"));
  for (int channel : {0, 1}) {
    IvOptions o;
    o.channel = channel;
    const rec::IvCurve curve = rec::make_iv_curve(r, o);
    ASSERT_EQ(curve.points.size(), 13u);
    EXPECT_EQ(curve.command, channel);  // each cell has its own command channel
    EXPECT_EQ(rec::epoch_name(curve.epoch), "D");
    for (std::size_t k = 0; k < 13; ++k) {
      EXPECT_DOUBLE_EQ(curve.points[k].voltage_mV, -110.0 + 5.0 * static_cast<double>(k));
    }
  }
}

TEST(StepCurve, SyntheticCellGivesItsConductanceWithAndWithoutBaseline) {
  const Recording r = synthetic_cell(2.5, -10.0, 8);
  IvOptions o;
  o.window = rec::TimeWindow{30.0, 50.0};  // inside epoch A (2 ms .. 52 ms)
  rec::IvCurve curve = rec::make_iv_curve(r, o);
  ASSERT_EQ(curve.points.size(), 8u);
  for (std::size_t k = 0; k < 8; ++k) {
    const double v = -100.0 + 10.0 * static_cast<double>(k);
    EXPECT_DOUBLE_EQ(curve.points[k].voltage_mV, v);
    EXPECT_NEAR(curve.points[k].current_pA, 2.5 * (v + 10.0), 1e-3);  // nA stored as float
  }
  // The holding current at -80 mV, taken off each sweep, leaves g * (V - (-80)).
  o.baseline = rec::TimeWindow{0.0, 1.5};
  curve = rec::make_iv_curve(r, o);
  for (const rec::IvPoint& p : curve.points) {
    EXPECT_NEAR(p.current_pA, 2.5 * (p.voltage_mV + 80.0), 1e-3);
  }
}

TEST(RampCurve, SyntheticCellRampIsAStraightLineOfItsConductance) {
  const Recording r = synthetic_cell(2.5, -10.0, 3);
  IvOptions o;
  o.is_ramp = true;
  const rec::IvCurve curve = rec::make_iv_curve(r, o);
  // Ramp B runs from each sweep's step level to +50 mV, so the sweeps differ: every sample kept
  // but the settling margin of 5 % (30 samples) at each end of the ramp.
  EXPECT_EQ(curve.points.size(), 3u * 540u);
  const auto fit = rec::fit_line(curve.points);
  ASSERT_TRUE(fit);
  EXPECT_TRUE(near_rel(fit->conductance_nS, 2.5, 1e-5));
  EXPECT_TRUE(near_rel(fit->offset_pA, 25.0, 1e-4));
  EXPECT_LE(curve.points.back().voltage_mV, 50.0);
  EXPECT_GE(curve.points.front().voltage_mV, -100.0);
}

TEST(LeakSubtraction, TakesOffTheLineFittedInTheNamedRange) {
  const Recording r = synthetic_cell(2.5, -10.0, 8);
  IvOptions o;
  o.window = rec::TimeWindow{30.0, 50.0};
  o.leak = rec::VoltageRange{-60.0, -100.0};  // either order
  const rec::IvCurve curve = rec::make_iv_curve(r, o);
  ASSERT_TRUE(curve.leak);
  EXPECT_NEAR(curve.leak->conductance_nS, 2.5, 1e-6);
  EXPECT_EQ(curve.leak->points, 5);
  for (const rec::IvPoint& p : curve.points) EXPECT_NEAR(p.current_pA, 0.0, 1e-3);

  o.leak = rec::VoltageRange{-200.0, -150.0};
  EXPECT_NE(error_of(r, o).find("leak range"), std::string::npos);
}

// The model cell is a resistor (with its capacitance): its current-voltage curve is a
// straight line whose slope is the cell's conductance, the same from the ramp and the step.
TEST(ModelCell, RampAndStepGiveTheSameConductance) {
  const Recording ramp = rec::read_recording(recording_path("model_vc_ramp.abf"));
  IvOptions o;
  o.is_ramp = true;
  // Epoch B ramps from -80 to -70 mV; its second half is past the capacitive settling.
  o.window = rec::TimeWindow{76.85, 101.85};
  const rec::IvCurve ramp_curve = rec::make_iv_curve(ramp, o);
  ASSERT_EQ(rec::epoch_name(ramp_curve.epoch), "B");
  const auto ramp_fit = rec::fit_line(ramp_curve.points);
  ASSERT_TRUE(ramp_fit);

  // Step: from the holding level (-70 mV) before the step to the end of the -80 mV step.
  const Recording step = rec::read_recording(recording_path("model_vc_step.abf"));
  IvOptions at_step;
  at_step.window = rec::TimeWindow{150.0, 200.0};
  IvOptions at_holding;
  at_holding.window = rec::TimeWindow{450.0, 490.0};
  const rec::IvCurve i_step = rec::make_iv_curve(step, at_step);
  const rec::IvCurve i_holding = rec::make_iv_curve(step, at_holding);
  ASSERT_EQ(i_step.points.size(), 20u);
  EXPECT_DOUBLE_EQ(i_step.points[0].voltage_mV, -80.0);
  EXPECT_DOUBLE_EQ(i_holding.points[0].voltage_mV, -70.0);
  EXPECT_EQ(i_holding.epoch, -1);
  double mean_step = 0.0, mean_holding = 0.0;
  for (std::size_t k = 0; k < 20; ++k) {
    mean_step += i_step.points[k].current_pA / 20.0;
    mean_holding += i_holding.points[k].current_pA / 20.0;
  }
  const double step_conductance_nS = (mean_step - mean_holding) / (-80.0 - -70.0);

  EXPECT_GT(step_conductance_nS, 0.0);
  EXPECT_TRUE(near_rel(ramp_fit->conductance_nS, step_conductance_nS, 0.01))
      << "ramp " << ramp_fit->conductance_nS << " nS, step " << step_conductance_nS << " nS";
  // Straight: the points scatter about the line by noise only (a few pA).
  double residual2 = 0.0;
  for (const rec::IvPoint& p : ramp_curve.points) {
    const double r = p.current_pA - (ramp_fit->conductance_nS * p.voltage_mV + ramp_fit->offset_pA);
    residual2 += r * r;
  }
  EXPECT_LT(std::sqrt(residual2 / static_cast<double>(ramp_curve.points.size())), 5.0);
  RecordProperty("model_cell_conductance_ramp_nS", std::to_string(ramp_fit->conductance_nS));
  RecordProperty("model_cell_conductance_step_nS", std::to_string(step_conductance_nS));
}

// The automatic window of a ramp leaves out the capacitive transient where the ramp starts
// (at -70 mV, the holding level, in this model cell: about 6 pA settling over 1 ms) and the
// end next to the jump into the following epoch. The model cell is a resistor, so the curve
// of the automatic window must lie on the line of a window set by hand well inside the ramp,
// at both its ends: averaged over its first and last 20 points (1 ms) within 0.5 pA, where
// the whole ramp deviated by 3 pA at its -70 mV end. The noise of the 50-sweep mean is about
// 0.2 pA a point.
TEST(RampCurve, AutomaticWindowLeavesOutTheTransientsAtBothEnds) {
  const Recording r = rec::read_recording(recording_path("model_vc_ramp.abf"));
  IvOptions automatic;
  automatic.is_ramp = true;
  const rec::IvCurve curve = rec::make_iv_curve(r, automatic);
  ASSERT_EQ(rec::epoch_name(curve.epoch), "A");          // -70 mV to -80 mV from 1.85 to 51.85 ms
  EXPECT_NEAR(curve.window.start_ms, 1.85 + 2.5, 1e-9);  // 5 % of 50 ms
  EXPECT_NEAR(curve.window.end_ms, 51.85 - 2.5, 1e-9);

  IvOptions by_hand = automatic;
  by_hand.window = rec::TimeWindow{11.85, 41.85};
  const auto line = rec::fit_line(rec::make_iv_curve(r, by_hand).points);
  ASSERT_TRUE(line);
  std::vector<rec::IvPoint> by_voltage = curve.points;
  std::ranges::sort(by_voltage, {}, &rec::IvPoint::voltage_mV);
  const auto mean_residual = [&](std::size_t first, std::size_t count) {
    double sum = 0.0;
    for (std::size_t i = first; i < first + count; ++i) {
      const rec::IvPoint& p = by_voltage[i];
      sum += p.current_pA - (line->conductance_nS * p.voltage_mV + line->offset_pA);
    }
    return sum / static_cast<double>(count);
  };
  ASSERT_GT(by_voltage.size(), 40u);
  EXPECT_NEAR(mean_residual(0, 20), 0.0, 0.5) << "end at -80 mV";
  EXPECT_NEAR(mean_residual(by_voltage.size() - 20, 20), 0.0, 0.5) << "start at -70 mV";
}

// The ramp level steps from sweep to sweep and the last level is kept between sweeps: each
// sweep's ramp starts where the previous one ended.
TEST(RampCurve, LevelCarriedOverBetweenSweepsAndCurveKeptWithinCapacity) {
  const Recording r = rec::read_recording(recording_path("171116sh_0013.abf"));
  const rec::CommandWaveform& cmd =
      r.commands.at(static_cast<std::size_t>(rec::command_for_channel(r, 0)));
  const rec::SweepCommand first = rec::sweep_command(r, cmd, 0);
  const rec::SweepCommand second = rec::sweep_command(r, cmd, 1);
  EXPECT_DOUBLE_EQ(first.level_before, -70.0);
  EXPECT_DOUBLE_EQ(first.spans[0].level, -110.0);
  EXPECT_DOUBLE_EQ(second.level_before, -110.0);
  EXPECT_DOUBLE_EQ(second.spans[0].start_level, -110.0);
  EXPECT_DOUBLE_EQ(second.spans[0].level, -105.0);

  IvOptions o;
  o.is_ramp = true;
  const rec::IvCurve curve = rec::make_iv_curve(r, o);
  // 13 sweeps of 1000 ramp samples are more than the measured store holds.
  EXPECT_LE(curve.points.size(), static_cast<std::size_t>(kMaxDataPoints));
  EXPECT_GT(curve.points.size(), static_cast<std::size_t>(kMaxDataPoints) / 2);
  for (std::size_t i = 1; i < curve.points.size(); ++i) {
    ASSERT_LE(curve.points[i - 1].voltage_mV, curve.points[i].voltage_mV);
  }
  EXPECT_GE(curve.points.front().voltage_mV, -110.0);
  EXPECT_LE(curve.points.back().voltage_mV, -50.0);
}

TEST(RefusedCurves, SayWhatIsWrong) {
  const Recording current_clamp = rec::read_recording(recording_path("18425108.abf"));
  const Recording atf = rec::read_recording(recording_path("model_vc_step.atf"));
  const Recording cell = synthetic_cell(1.0, 0.0, 4);
  const Recording voltage_channel = synthetic_cell(1.0, 0.0, 4, "mV");
  struct Case {
    const char* what;
    const Recording* recording;
    IvOptions options;
    const char* message;
  };
  IvOptions window_late;
  window_late.window = rec::TimeWindow{120.0, 140.0};
  IvOptions window_negative;
  window_negative.window = rec::TimeWindow{-5.0, 10.0};
  IvOptions window_across;
  window_across.window = rec::TimeWindow{45.0, 60.0};
  IvOptions window_in_ramp;
  window_in_ramp.window = rec::TimeWindow{60.0, 70.0};
  IvOptions sweeps_beyond;
  sweeps_beyond.sweeps = rec::SweepRange{2, 9};
  IvOptions channel_beyond;
  channel_beyond.channel = 3;
  IvOptions ramp_window_in_step;
  ramp_window_in_step.is_ramp = true;
  ramp_window_in_step.window = rec::TimeWindow{30.0, 50.0};
  const Case cases[] = {
      {"current clamp", &current_clamp, {}, "current-clamp recording"},
      {"channel beyond the recording", &current_clamp, channel_beyond, "no channel 3"},
      {"ATF has no command", &atf, {}, "holds no command waveform"},
      {"voltage recorded, not current", &voltage_channel, {}, "records mV, not a current"},
      {"window after the sweep", &cell, window_late, "outside the sweep, which lasts 128 ms"},
      {"window before the sweep", &cell, window_negative, "outside the sweep"},
      {"window across two epochs", &cell, window_across, "crosses an epoch boundary"},
      {"window in a ramp", &cell, window_in_ramp, "a ramp; a ramp is measured along"},
      {"ramp asked where there is a step", &cell, ramp_window_in_step, "does not start in a ramp"},
      {"sweeps beyond the recording", &cell, sweeps_beyond, "do not lie within the 4 sweeps"},
  };
  for (const Case& c : cases) {
    const std::string message = error_of(*c.recording, c.options);
    EXPECT_TRUE(message.starts_with(c.recording->path + ": ")) << c.what << ": " << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
  }
}

// Three sweeps repeat one ramp; sweep k carries k pA more current. The averaged curve is the
// middle sweep, with a sweep-to-sweep standard deviation of exactly 1 pA at every point, which
// goes into the columns, the measured store and the blocked pairing.
TEST(RampCurve, AveragedSweepsGiveTheSpreadOfEachPoint) {
  Recording r = synthetic_cell(2.5, -10.0, 3);
  r.commands[0].epochs[0].level_increment = 0.0;  // every sweep the same ramp
  r.samples.clear();
  for (int s = 0; s < 3; ++s) {
    for (float v_mV : rec::command_trace(r, r.commands[0], s)) {
      r.samples.push_back(static_cast<float>((2.5 * (v_mV + 10.0) + s) * 1e-3));  // nA
    }
  }
  IvOptions o;
  o.is_ramp = true;
  const rec::IvCurve curve = rec::make_iv_curve(r, o);
  ASSERT_EQ(curve.points.size(), 540u);
  for (const rec::IvPoint& p : curve.points) {
    ASSERT_EQ(p.sweeps_averaged, 3);
    ASSERT_NEAR(p.current_sd_pA, 1.0, 1e-3);
    ASSERT_NEAR(p.current_pA, 2.5 * (p.voltage_mV + 10.0) + 1.0, 1e-3);
  }

  const rec::MeasuredColumns columns = rec::current_voltage_columns(curve);
  ASSERT_TRUE(columns.has_sd());
  EXPECT_EQ(columns.sweeps_averaged[0], 3);
  auto state = fresh_state();
  ASSERT_TRUE(rec::store_measured_columns(*state, columns, "ramp.abf"));
  EXPECT_EQ(state->RAWDATASD, 1);
  EXPECT_NEAR(state->data_current_sd[539], 1.0f, 1e-3f);

  const rec::MeasuredColumns wood = rec::blocked_columns(curve, curve, true);
  ASSERT_TRUE(wood.has_sd());
  EXPECT_NEAR(wood.blocked_current_sd_pA[300], 1.0, 1e-3);
  ASSERT_TRUE(rec::store_measured_columns(*state, wood, "ramp.abf"));
  EXPECT_EQ(state->RAWDATASD, 1);

  // Curves of one sweep per point carry no spread, and the store says so.
  o.sweeps = rec::SweepRange{2, 2};
  const rec::MeasuredColumns single = rec::current_voltage_columns(rec::make_iv_curve(r, o));
  EXPECT_FALSE(single.has_sd());
  ASSERT_TRUE(rec::store_measured_columns(*state, single, "ramp.abf"));
  EXPECT_EQ(state->RAWDATASD, 0);
}

// Fifty sweeps of one ramp carrying 10 nA with a spread a million times smaller: the mean and
// the standard deviation of each point agree within 1e-12 (relative) with a two-pass
// computation in extended precision over the same samples, where sums of squares about zero
// would lose every digit of the spread.
TEST(RampCurve, SpreadSmallAgainstTheCurrentKeepsItsDigits) {
  Recording r = synthetic_cell(2.5, -10.0, 50);
  r.commands[0].epochs[0].level_increment = 0.0;
  const std::size_t n = r.samples_per_sweep;
  for (std::size_t k = 0; k < 50; ++k) {
    for (std::size_t i = 0; i < n; ++i) {
      r.samples[k * n + i] = static_cast<float>(10.0 + 1e-5 * static_cast<double>((7 * k + i) % 5));
    }
  }
  IvOptions o;
  o.is_ramp = true;
  const rec::IvCurve curve = rec::make_iv_curve(r, o);
  // The automatic window leaves out 5 % of the 600-sample ramp at each end to settle.
  ASSERT_EQ(curve.points.size(), 540u);
  const std::size_t ramp_start = 20 + 500 + 30;  // pre-sweep samples, epoch A, the margin
  for (std::size_t i = 0; i < curve.points.size(); ++i) {
    long double sum = 0.0L;
    for (std::size_t k = 0; k < 50; ++k) sum += r.samples[k * n + ramp_start + i] * 1000.0L;
    const long double mean = sum / 50.0L;
    long double squares = 0.0L;
    for (std::size_t k = 0; k < 50; ++k) {
      const long double d = r.samples[k * n + ramp_start + i] * 1000.0L - mean;
      squares += d * d;
    }
    const double sd = static_cast<double>(std::sqrt(squares / 49.0L));
    ASSERT_GT(sd, 1e-3);
    ASSERT_NEAR(curve.points[i].current_pA, static_cast<double>(mean), 1e-12 * 1e4) << i;
    ASSERT_NEAR(curve.points[i].current_sd_pA, sd, 1e-12 * sd) << i;
  }
}

// Reading only the part of each sweep a curve measures gives the very curve of the whole
// recording, and that part is smaller than the sweep; a trace of a part is refused.
TEST(PartialReading, CurveOfTheMeasuredPartIsTheCurveOfTheWholeSweep) {
  struct Case {
    const char* file;
    IvOptions options;
  };
  IvOptions step, ramp, windowed, ramp_window, second_channel;
  ramp.is_ramp = true;
  windowed.window = rec::TimeWindow{1500.0, 1700.0};
  windowed.baseline = rec::TimeWindow{10.0, 50.0};
  windowed.sweeps = rec::SweepRange{3, 9};
  ramp_window.is_ramp = true;
  ramp_window.window = rec::TimeWindow{20.0, 50.0};
  second_channel.channel = 1;
  const Case cases[] = {{"14o16001_vc_pair_step.abf", step},
                        {"14o16001_vc_pair_step.abf", windowed},
                        {"14o16001_vc_pair_step.abf", second_channel},
                        {"model_vc_step.abf", step},
                        {"model_vc_ramp.abf", ramp},
                        {"171116sh_0013.abf", ramp},
                        {"171116sh_0013.abf", ramp_window}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = recording_path(c.file);
    const rec::IvCurve whole = rec::make_iv_curve(rec::read_recording(path), c.options);
    rec::ReadRequest request;
    request.only_channel = c.options.channel;
    request.sweep_part = [&](const Recording& header) {
      return rec::measured_samples(header, c.options);
    };
    const Recording part = rec::read_recording(path, request);
    ASSERT_TRUE(part.held_part.has_value());
    EXPECT_LT(part.held_part->end - part.held_part->begin, part.samples_per_sweep);
    const rec::IvCurve measured = rec::make_iv_curve(part, c.options);
    ASSERT_EQ(measured.points.size(), whole.points.size());
    for (std::size_t i = 0; i < whole.points.size(); ++i) {
      ASSERT_EQ(measured.points[i].voltage_mV, whole.points[i].voltage_mV) << i;
      ASSERT_EQ(measured.points[i].current_pA, whole.points[i].current_pA) << i;
      ASSERT_EQ(measured.points[i].current_sd_pA, whole.points[i].current_sd_pA) << i;
    }
    EXPECT_THROW(part.trace(0, c.options.channel), rec::RecordingError);
  }
}

// A protocol of ramps only has no default step window, but a window the user gives is
// measured; without one the message says how to measure it.
TEST(StepCurve, GivenWindowIsMeasuredWhereTheProtocolHasNoStep) {
  const Recording r = rec::read_recording(recording_path("model_vc_ramp.abf"));
  IvOptions o;
  const double before_epochs_ms = static_cast<double>(r.pre_sweep_samples) * r.sample_interval_ms;
  o.window = rec::TimeWindow{0.0, before_epochs_ms};
  const rec::IvCurve curve = rec::make_iv_curve(r, o);
  ASSERT_EQ(curve.points.size(), static_cast<std::size_t>(r.sweep_count));
  EXPECT_EQ(curve.epoch, -1);
  EXPECT_DOUBLE_EQ(curve.points[0].voltage_mV, r.commands[0].holding_level);

  const std::string message = error_of(r, {});
  EXPECT_NE(message.find("no step epoch"), std::string::npos) << message;
  EXPECT_NE(message.find("--ramp"), std::string::npos) << message;
}

TEST(BlockedCurves, PairControlAndBlockedByCommandVoltage) {
  IvOptions o;
  o.window = rec::TimeWindow{30.0, 50.0};
  const rec::IvCurve control = rec::make_iv_curve(synthetic_cell(2.0, 0.0, 8), o);
  // The blocked recording stopped after 6 sweeps: its last two voltages have no partner.
  const rec::IvCurve half = rec::make_iv_curve(synthetic_cell(1.0, 0.0, 6), o);
  const rec::IvCurve quarter = rec::make_iv_curve(synthetic_cell(0.5, 0.0, 8), o);

  const rec::MeasuredColumns wood = rec::blocked_columns(control, half, false);
  EXPECT_EQ(wood.type, RAW_WOOD);
  ASSERT_EQ(wood.size(), 6u);
  for (std::size_t i = 0; i < wood.size(); ++i) {
    EXPECT_NEAR(wood.blocked_current_pA[i], wood.current_pA[i] / 2.0, 1e-3);
  }

  const rec::MeasuredColumns mult = rec::multiple_blocked_columns(
      control, {{half, 1e-4}, {quarter, 3e-4}}, rec::BlockerSide::External, false);
  EXPECT_EQ(mult.type, RAW_MULTWOOD);
  ASSERT_EQ(mult.size(), 14u);
  EXPECT_DOUBLE_EQ(mult.conc_external_M[0], 1e-4);
  EXPECT_DOUBLE_EQ(mult.conc_external_M[13], 3e-4);
  EXPECT_DOUBLE_EQ(mult.conc_internal_M[13], 0.0);
  EXPECT_NEAR(mult.blocked_current_pA[13], mult.current_pA[13] / 4.0, 1e-3);

  // Ramp curves are paired by interpolating the blocked curve at the control voltages.
  IvOptions ramp;
  ramp.is_ramp = true;
  const rec::IvCurve ramp_control = rec::make_iv_curve(synthetic_cell(2.0, 0.0, 1), ramp);
  const rec::IvCurve ramp_blocked = rec::make_iv_curve(synthetic_cell(1.0, 0.0, 1), ramp);
  const rec::MeasuredColumns ramp_wood = rec::blocked_columns(ramp_control, ramp_blocked, true);
  ASSERT_EQ(ramp_wood.size(), ramp_control.points.size());
  for (std::size_t i = 0; i < ramp_wood.size(); i += 50) {
    EXPECT_NEAR(ramp_wood.blocked_current_pA[i], ramp_wood.current_pA[i] / 2.0, 1e-2);
  }

  auto state = fresh_state();
  ASSERT_TRUE(rec::store_measured_columns(*state, mult, "control.abf"));
  EXPECT_EQ(state->num_data_points, 14);
  EXPECT_EQ(state->RAWDATATYPE, RAW_MULTWOOD);
  EXPECT_EQ(state->RAWDATAIV, 1);
  EXPECT_FLOAT_EQ(state->data_conc_external[13], 3e-4f);
  rec::MeasuredColumns two_points;
  two_points.type = RAW_MVPA;
  two_points.voltage_mV = {1, 2};
  two_points.current_pA = {1, 2};
  EXPECT_FALSE(rec::store_measured_columns(*state, two_points, "x"));
  EXPECT_EQ(state->num_data_points, 14);  // a curve of two points leaves the store as it was
}

}  // namespace
}  // namespace kv::testing
