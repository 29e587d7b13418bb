/*
 * Rebuilds the command of one sweep from the epoch table. sweep_command_as lays the epochs end to
 * end as sample spans, taking each one's numbers from epoch_values, and command_at evaluates those
 * spans at a single sample; command_trace repeats that over the sweep. Levels and durations can
 * change from sweep to sweep, so a SweepCommand fits only the sweep it was built for.
 */
#include "recording/command_waveform.h"

#include <algorithm>
#include <cmath>

#include "recording/user_list.h"

namespace kv::rec {
namespace {

// An epoch's values in one sweep: the table's first value and increment, or the user list's.
struct EpochValues {
  double level = 0.0;
  std::int64_t duration = 0;
  std::int64_t pulse_period = 0, pulse_width = 0;
};

EpochValues epoch_values(const Epoch& e, const UserList* list, int sweep) {
  EpochValues v;
  v.level = e.init_level + sweep * e.level_increment;
  // A negative increment shortens the epoch to nothing at most: 100 samples with -40 per sweep
  // give 20 in sweep 2 and 0 in sweep 3.
  v.duration = std::max<std::int64_t>(0, e.init_duration + sweep * e.duration_increment);
  v.pulse_period = e.pulse_period;
  v.pulse_width = e.pulse_width;
  if (list == nullptr || list->epoch != e.number || list->values.empty()) return v;
  const double value = user_list_value(*list, sweep);
  // Durations, periods and widths are whole, non-negative sample counts; a level takes the list's
  // value unrounded.
  const auto samples = static_cast<std::int64_t>(std::max(0.0, std::round(value)));
  switch (list->target) {
    case UserListTarget::EpochLevel:
      v.level = value;
      break;
    case UserListTarget::EpochDuration:
      v.duration = samples;
      break;
    case UserListTarget::PulsePeriod:
      v.pulse_period = samples;
      break;
    case UserListTarget::PulseWidth:
      v.pulse_width = samples;
      break;
    case UserListTarget::Other:
      break;
  }
  return v;
}

double final_level(const CommandWaveform& command, const UserList* list, int sweep) {
  double level = command.holding_level;
  // Each epoch overwrites the level, so the last one decides; without epochs the holding level
  // remains.
  for (const Epoch& e : command.epochs) level = epoch_values(e, list, sweep).level;
  return level;
}

}  // namespace

SweepCommand sweep_command(const Recording& rec, const CommandWaveform& command, int sweep) {
  const bool applied = command.user_list && command.user_list->use == UserListUse::Applied;
  return sweep_command_as(rec, command, sweep, applied);
}

SweepCommand sweep_command_as(const Recording& rec, const CommandWaveform& command, int sweep,
                              bool with_user_list) {
  const UserList* list = with_user_list && command.user_list ? &*command.user_list : nullptr;
  SweepCommand out;
  out.level_before = command.holds_last_level && sweep > 0
                         ? final_level(command, list, sweep - 1)
                         : command.holding_level;
  double previous = out.level_before;
  std::int64_t position = static_cast<std::int64_t>(rec.pre_sweep_samples);
  const auto sweep_end = static_cast<std::int64_t>(rec.sweep_length(sweep));
  for (const Epoch& e : command.epochs) {
    const EpochValues v = epoch_values(e, list, sweep);
    EpochSpan span;
    span.number = e.number;
    span.type = e.type;
    span.start = static_cast<std::size_t>(std::min(position, sweep_end));
    // The span is cut at the sweep's end but span.duration keeps the full length, so a cut ramp
    // keeps its slope: 300 samples starting at 900 of 1000 cover only the first third of the rise.
    span.end = static_cast<std::size_t>(std::min(position + v.duration, sweep_end));
    span.start_level = previous;
    span.duration = v.duration;
    span.level = v.level;
    span.pulse_period = v.pulse_period;
    span.pulse_width = v.pulse_width;
    out.spans.push_back(span);
    previous = span.level;
    position = std::min(position + v.duration, sweep_end);
  }
  out.level_after = command.holds_last_level ? previous : command.holding_level;
  return out;
}

double command_at(const SweepCommand& sweep, std::size_t sample) {
  if (sweep.spans.empty() || sample < sweep.spans.front().start) return sweep.level_before;
  for (const EpochSpan& s : sweep.spans) {
    // An empty span matches no sample, so the ramp below never divides by a zero duration.
    if (sample < s.start || sample >= s.end) continue;
    const auto offset = static_cast<std::int64_t>(sample - s.start);
    switch (s.type) {
      case EpochType::Ramp:
        // The target level is not reached inside the span: from 0 to 100 over 10 samples, the last
        // sample gets 90.
        return s.start_level + (s.level - s.start_level) * static_cast<double>(offset) /
                                   static_cast<double>(s.duration);
      case EpochType::Pulse:
        // With period 100 and width 20, offsets 0 to 19 get the epoch's level and 20 to 99 the
        // level before it; a period of 0 holds the epoch's level throughout.
        if (s.pulse_period > 0 && offset % s.pulse_period >= s.pulse_width) return s.start_level;
        return s.level;
      default:
        return s.level;
    }
  }
  return sweep.level_after;
}

std::vector<float> command_trace(const Recording& rec, const SweepCommand& s, int sweep) {
  std::vector<float> trace(rec.sweep_length(sweep));
  for (std::size_t i = 0; i < trace.size(); ++i) trace[i] = static_cast<float>(command_at(s, i));
  return trace;
}

std::vector<float> command_trace(const Recording& rec, const CommandWaveform& command, int sweep) {
  // The epoch table beside a stimulus file was not what the cell was given.
  if (command.is_stimulus_file) {
    fail(rec.path, "the command " + command.name +
                       " is from a stimulus file, not stored in the recording");
  }
  return command_trace(rec, sweep_command(rec, command, sweep), sweep);
}

}  // namespace kv::rec
