// Current-voltage curves from the sweeps of a voltage-clamp recording: one point per sweep
// from a measurement window in a step epoch, or the current along a ramp epoch.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "recording/recording.h"
#include "recording/sweep_list.h"

namespace kv::rec {

struct TimeWindow {
  double start_ms = 0.0;  // from the first sample of the sweep
  double end_ms = 0.0;
};

struct VoltageRange {
  double low_mV = 0.0;
  double high_mV = 0.0;
};

// Junction potentials between physiological solutions are a few mV, rarely beyond 30; a value
// beyond this is a typing error.
inline constexpr double kMaxJunctionPotential_mV = 100.0;

struct IvOptions {
  int channel = 0;
  std::optional<TimeWindow> window;    // default: second half of the stepping epoch, or the ramp
                                       // without a settling margin at its ends
  std::optional<TimeWindow> baseline;  // its mean current is taken off each sweep
  std::optional<SweepList> sweeps;     // default: every sweep
  bool is_ramp = false;
  std::optional<VoltageRange> leak;  // fit a line to the current here and take it off
  // The liquid-junction potential of the solutions: the membrane voltage is the command less
  // it (V_membrane = V_command - LJP). The leak range is in membrane voltage.
  double ljp_mV = 0.0;
};

struct IvPoint {
  double voltage_mV = 0.0;
  double current_pA = 0.0;
  // Where the point is the mean of several sweeps: their count and the standard deviation of
  // the current from sweep to sweep (n - 1 in the denominator); 1 and 0 for a single sweep.
  double current_sd_pA = 0.0;
  int sweeps_averaged = 1;
};

// I = conductance_nS * V + offset_pA (pA / mV = nS).
struct LineFit {
  double conductance_nS = 0.0;
  double offset_pA = 0.0;
  int points = 0;
};

struct IvCurve {
  std::vector<IvPoint> points;  // at most the measured store's capacity
  int command = -1;             // index into Recording::commands
  int epoch = -1;               // epoch number of the window or ramp; -1: the holding level
  TimeWindow window;            // as used, defaults filled in
  SweepRange sweeps;            // the first and last sweep measured
  SweepList sweep_list;         // every sweep measured
  double ljp_mV = 0.0;          // taken off every command voltage
  std::optional<LineFit> leak;  // the leak line taken off
  std::string current_unit;     // of the channel, before conversion to pA
  std::string command_unit;     // of the command, before conversion to mV
  // What the user should know about a curve that was made (every point at one voltage, ...).
  std::vector<std::string> warnings;
};

// The waveform channel that drives the sweeps of an input channel: with several epoch-driven
// commands, the one of the same number; otherwise the active one. -1 when there is none.
int command_for_channel(const Recording& recording, int channel);

// Fails with a message naming the file when the recording cannot give the curve asked for
// (current clamp, no command waveform, a window outside the sweep or across epochs, ...).
IvCurve make_iv_curve(const Recording& recording, const IvOptions& options);

// The part of every sweep a curve with these options measures (its window, baseline or ramps),
// from the recording's header alone, so that a reader converts that part only. The whole
// sweep where the options do not fit the recording: the curve maker then says why.
SampleSpan measured_samples(const Recording& header, const IvOptions& options);

// Least-squares line through the points whose voltage lies in the range (every point without
// a range); nothing when fewer than two distinct voltages fall in it.
std::optional<LineFit> fit_line(const std::vector<IvPoint>& points,
                                const std::optional<VoltageRange>& range = std::nullopt);

// Block means of consecutive points, so that at most `capacity` remain.
std::vector<IvPoint> reduce_to(const std::vector<IvPoint>& points, std::size_t capacity);

// "A", "B", ... as acquisition programs name the rows of the epoch table.
std::string epoch_name(int number);

}  // namespace kv::rec
