// The command a waveform channel gives during one sweep: where each epoch lies and at what
// level, after the per-sweep increments and the level carried over between sweeps.
#pragma once

#include <cstddef>
#include <vector>

#include "recording/recording.h"

namespace kv::rec {

struct EpochSpan {
  int number = 0;
  EpochType type = EpochType::Off;
  std::size_t start = 0;      // first sample in the sweep
  std::size_t end = 0;        // one past the last sample (clipped to the sweep)
  std::int64_t duration = 0;  // samples, before clipping: a ramp's slope follows it
  double start_level = 0.0;   // the level before the epoch: where a ramp starts
  double level = 0.0;         // the epoch's level in this sweep, in the command's unit
  std::int64_t pulse_period = 0, pulse_width = 0;
};

struct SweepCommand {
  double level_before = 0.0;  // during the samples before the first epoch
  double level_after = 0.0;   // after the last epoch
  std::vector<EpochSpan> spans;
};

// The sweep as it was given: with the command's user list where it shaped the sweeps.
SweepCommand sweep_command(const Recording& recording, const CommandWaveform& command, int sweep);

// The sweep with the user list applied or not, whatever was decided about it: the two
// candidates a recorded command trace is compared with.
SweepCommand sweep_command_as(const Recording& recording, const CommandWaveform& command,
                              int sweep, bool with_user_list);

// The command level at one sample of the sweep. Pulse trains alternate between their level
// and the level before them; triangle and cosine epochs are shown at their level.
double command_at(const SweepCommand& sweep, std::size_t sample);

// The command at every sample of the sweep, in the command's unit; fails for a command from a
// stimulus file, which the recording does not hold.
std::vector<float> command_trace(const Recording& recording, const CommandWaveform& command,
                                 int sweep);
std::vector<float> command_trace(const Recording& recording, const SweepCommand& sweep,
                                 int sweep_number);

}  // namespace kv::rec
