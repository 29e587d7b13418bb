#include "recording/command_waveform.h"

#include <algorithm>

namespace kv::rec {
namespace {

double final_level(const CommandWaveform& command, int sweep) {
  double level = command.holding_level;
  for (const Epoch& e : command.epochs) level = e.init_level + sweep * e.level_increment;
  return level;
}

}  // namespace

SweepCommand sweep_command(const Recording& rec, const CommandWaveform& command, int sweep) {
  SweepCommand out;
  out.level_before = command.holds_last_level && sweep > 0 ? final_level(command, sweep - 1)
                                                           : command.holding_level;
  double previous = out.level_before;
  std::int64_t position = static_cast<std::int64_t>(rec.pre_sweep_samples);
  const auto sweep_end = static_cast<std::int64_t>(rec.sweep_length(sweep));
  for (const Epoch& e : command.epochs) {
    const std::int64_t duration =
        std::max<std::int64_t>(0, e.init_duration + sweep * e.duration_increment);
    EpochSpan span;
    span.number = e.number;
    span.type = e.type;
    span.start = static_cast<std::size_t>(std::min(position, sweep_end));
    span.end = static_cast<std::size_t>(std::min(position + duration, sweep_end));
    span.start_level = previous;
    span.duration = duration;
    span.level = e.init_level + sweep * e.level_increment;
    span.pulse_period = e.pulse_period;
    span.pulse_width = e.pulse_width;
    out.spans.push_back(span);
    previous = span.level;
    position = std::min(position + duration, sweep_end);
  }
  out.level_after = command.holds_last_level ? previous : command.holding_level;
  return out;
}

double command_at(const SweepCommand& sweep, std::size_t sample) {
  if (sweep.spans.empty() || sample < sweep.spans.front().start) return sweep.level_before;
  for (const EpochSpan& s : sweep.spans) {
    if (sample < s.start || sample >= s.end) continue;
    const auto offset = static_cast<std::int64_t>(sample - s.start);
    switch (s.type) {
      case EpochType::Ramp:
        return s.start_level + (s.level - s.start_level) * static_cast<double>(offset) /
                                   static_cast<double>(s.duration);
      case EpochType::Pulse:
        if (s.pulse_period > 0 && offset % s.pulse_period >= s.pulse_width) return s.start_level;
        return s.level;
      default:
        return s.level;
    }
  }
  return sweep.level_after;
}

std::vector<float> command_trace(const Recording& rec, const CommandWaveform& command, int sweep) {
  const SweepCommand s = sweep_command(rec, command, sweep);
  std::vector<float> trace(rec.sweep_length(sweep));
  for (std::size_t i = 0; i < trace.size(); ++i) trace[i] = static_cast<float>(command_at(s, i));
  return trace;
}

}  // namespace kv::rec
