#include "recording/iv_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "recording/command_waveform.h"
#include "recording/units.h"
#include "recording/user_list.h"
#include "state/capacities.h"

namespace kv::rec {
namespace {

constexpr double kTimeTolerance = 1e-9;  // in samples: a window edge on a sample counts

std::string ms_text(double ms) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", ms);
  return buffer;
}

std::string window_text(const TimeWindow& w) {
  return ms_text(w.start_ms) + "-" + ms_text(w.end_ms) + " ms";
}

struct SampleRange {
  std::size_t begin = 0, end = 0;
};

SampleRange samples_of(const Recording& rec, const TimeWindow& w, const char* what) {
  const double duration = rec.sweep_duration_ms();
  if (!std::isfinite(w.start_ms) || !std::isfinite(w.end_ms) || !(w.end_ms > w.start_ms)) {
    fail(rec.path, std::string("the ") + what + " " + window_text(w) + " must end after it starts");
  }
  if (w.start_ms < 0.0 || w.end_ms > duration + rec.sample_interval_ms * kTimeTolerance) {
    fail(rec.path, std::string("the ") + what + " " + window_text(w) +
                       " lies outside the sweep, which lasts " + ms_text(duration) + " ms");
  }
  const double dt = rec.sample_interval_ms;
  SampleRange r;
  r.begin = static_cast<std::size_t>(std::ceil(w.start_ms / dt - kTimeTolerance));
  r.end = std::min(rec.samples_per_sweep,
                   static_cast<std::size_t>(std::ceil(w.end_ms / dt - kTimeTolerance)));
  if (r.end <= r.begin) {
    fail(rec.path, std::string("the ") + what + " " + window_text(w) +
                       " holds no sample (samples are " + ms_text(dt) + " ms apart)");
  }
  return r;
}

// The samples [begin, end) of a sweep as held; a part that was not read is a fault of the
// reading, named rather than read past.
const float* samples_in(const Recording& rec, const HeldSamples& held, SampleRange r) {
  if (!held.holds({r.begin, r.end})) {
    fail(rec.path, "samples " + std::to_string(r.begin) + " to " + std::to_string(r.end) +
                       " of the sweep were not read");
  }
  return held.values.data() + (r.begin - held.first);
}

double mean(const Recording& rec, const HeldSamples& held, SampleRange r) {
  const float* x = samples_in(rec, held, r);
  const std::size_t n = r.end - r.begin;
  // Four running sums, so that the additions do not wait on one another and the compiler can
  // keep them in one vector register.
  double sums[4] = {0.0, 0.0, 0.0, 0.0};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    for (std::size_t k = 0; k < 4; ++k) sums[k] += x[i + k];
  }
  for (; i < n; ++i) sums[0] += x[i];
  return ((sums[0] + sums[1]) + (sums[2] + sums[3])) / static_cast<double>(n);
}

// The span holding sample i, or nothing before the first and after the last epoch.
const EpochSpan* span_at(const SweepCommand& s, std::size_t i) {
  for (const EpochSpan& span : s.spans) {
    if (i >= span.start && i < span.end) return &span;
  }
  return nullptr;
}

struct Conversion {
  double to_pA = 1.0;
  double to_mV = 1.0;
};

// The command channel driven by a stimulus file that gives the sweeps of an input channel: the
// one of its number, else the active one.
const CommandWaveform* stimulus_file_command(const Recording& rec, int channel) {
  const CommandWaveform* found = nullptr;
  for (std::size_t k = 0; k < rec.commands.size(); ++k) {
    const CommandWaveform& c = rec.commands[k];
    if (!c.is_stimulus_file) continue;
    if (c.dac == channel || static_cast<int>(k) == rec.active_command || found == nullptr) {
      found = &c;
    }
  }
  return found;
}

Conversion check_voltage_clamp(const Recording& rec, int channel, int command) {
  if (channel < 0 || static_cast<std::size_t>(channel) >= rec.channels.size()) {
    fail(rec.path, "there is no channel " + std::to_string(channel) + "; the recording has " +
                       std::to_string(rec.channels.size()) + " (numbered from 0)");
  }
  const Channel& ch = rec.channels[static_cast<std::size_t>(channel)];
  if (rec.is_event_driven) {
    fail(rec.path,
         "this is an event-driven recording: its sweeps are events of their own lengths, each "
         "started by the signal rather than by a stimulus protocol, so it has no command steps "
         "to measure a current-voltage curve in");
  }
  if (rec.is_gap_free) {
    fail(rec.path,
         "this is a gap-free recording: one continuous trace without sweeps, so it has no "
         "sweeps to measure a current-voltage curve in");
  }
  // The command the amplifier followed, driven by an epoch table or not: its unit tells
  // current clamp from voltage clamp before anything is said about its waveform.
  const int followed = command >= 0 ? command : rec.active_command;
  if (followed >= 0) {
    const CommandWaveform& f = rec.commands[static_cast<std::size_t>(followed)];
    if (to_picoamperes(f.unit)) {
      fail(rec.path, "this is a current-clamp recording: its command (" + f.name +
                         ") is a current in " + f.unit + ", so it gives no current-voltage curve");
    }
  }
  if (command < 0) {
    const CommandWaveform* file_driven = stimulus_file_command(rec, channel);
    if (file_driven != nullptr) {
      fail(rec.path, "the command of the sweeps (" + file_driven->name +
                         ") comes from a stimulus file, not stored in the recording, so the "
                         "command voltage of its sweeps is unknown");
    }
    fail(rec.path, rec.format.starts_with("ATF")
                       ? "an ATF file holds no command waveform, so the command voltage of its "
                         "sweeps is unknown; open the ABF file it was exported from"
                       : "no command channel is driven by an epoch table, so the command "
                         "voltage of the sweeps is unknown");
  }
  const CommandWaveform& cmd = rec.commands[static_cast<std::size_t>(command)];
  Conversion c;
  const std::optional<double> mV = to_millivolts(cmd.unit);
  if (!mV) {
    fail(rec.path, "the command " + cmd.name + " is in \"" + cmd.unit + "\", not a voltage");
  }
  const std::optional<double> pA = to_picoamperes(ch.unit);
  if (!pA) {
    fail(rec.path, "channel " + std::to_string(channel) + " (" + ch.name + ") records " +
                       (ch.unit.empty() ? std::string("no unit") : ch.unit) + ", not a current");
  }
  c.to_pA = *pA;
  c.to_mV = *mV;
  return c;
}

// Where several command channels are driven, each input channel has the command of its number;
// a file that keeps no waveform for that command cannot say what voltage the cell had.
void check_waveform_stored(const Recording& rec, int channel) {
  const auto driven = std::count_if(rec.commands.begin(), rec.commands.end(),
                                    [](const CommandWaveform& c) { return c.is_epoch_driven; });
  if (driven < 2) return;
  for (const CommandWaveform& c : rec.commands) {
    if (c.dac != channel || c.is_waveform_stored) continue;
    fail(rec.path, "input channel " + std::to_string(channel) + " is driven by command " +
                       std::to_string(c.dac) + " (" + c.name + "), whose waveform " + rec.format +
                       " does not store (it keeps the epoch tables of commands 0 and 1 only), "
                       "so the command voltage of its sweeps is unknown; open the ABF 2 file "
                       "it was exported from");
  }
}

// A user list that may have set the sweeps' epochs, where neither its switch nor a recorded
// command tells whether it did: no window can be trusted to lie where it seems.
void check_user_list(const Recording& rec, const CommandWaveform& cmd) {
  if (!cmd.user_list || cmd.user_list->use != UserListUse::Unknown) return;
  fail(rec.path, user_list_name(cmd) + " may have set the sweeps' epochs, but " +
                     cmd.user_list->decision +
                     "; the command the cell was given is unknown, so no curve is measured");
}

const char* epoch_kind(EpochType type) {
  switch (type) {
    case EpochType::Pulse:
      return "a pulse train";
    case EpochType::Triangle:
      return "a triangle train";
    case EpochType::Cosine:
      return "a cosine train";
    case EpochType::Biphasic:
      return "a biphasic train";
    default:
      return "not a step";
  }
}

// The epoch whose level steps from sweep to sweep, else the first step away from holding.
const Epoch* stepping_epoch(const CommandWaveform& cmd) {
  for (const Epoch& e : cmd.epochs) {
    if (e.type == EpochType::Step && e.level_increment != 0.0) return &e;
  }
  for (const Epoch& e : cmd.epochs) {
    if (e.type == EpochType::Step && e.init_level != cmd.holding_level) return &e;
  }
  return nullptr;
}

TimeWindow default_step_window(const Recording& rec, const CommandWaveform& cmd, int sweep) {
  const Epoch* e = stepping_epoch(cmd);
  if (e == nullptr) {
    const bool has_ramp = std::any_of(cmd.epochs.begin(), cmd.epochs.end(),
                                      [](const Epoch& x) { return x.type == EpochType::Ramp; });
    fail(rec.path, std::string("the protocol has no step epoch to measure in; give the "
                               "measurement window") +
                       (has_ramp ? ", or measure along its ramp (--ramp)" : ""));
  }
  const SweepCommand s = sweep_command(rec, cmd, sweep);
  for (const EpochSpan& span : s.spans) {
    if (span.number != e->number || span.end <= span.start) continue;
    // The second half of the step: the current has settled after the capacitive transient.
    const double dt = rec.sample_interval_ms;
    const double start = static_cast<double>(span.start + (span.end - span.start) / 2) * dt;
    return {start, static_cast<double>(span.end) * dt};
  }
  fail(rec.path, "epoch " + epoch_name(e->number) + " lies beyond the end of the sweep");
}

std::vector<IvPoint> step_points(const Recording& rec, const IvOptions& o, const IvCurve& curve,
                                 const Conversion& c, int& epoch) {
  const CommandWaveform& cmd = rec.commands[static_cast<std::size_t>(curve.command)];
  const SampleRange window = samples_of(rec, curve.window, "measurement window");
  std::optional<SampleRange> baseline;
  if (o.baseline) baseline = samples_of(rec, *o.baseline, "baseline window");
  std::vector<IvPoint> points;
  for (const int number : curve.sweep_list.numbers) {
    const int sweep = number - 1;
    const SweepCommand s = sweep_command(rec, cmd, sweep);
    const EpochSpan* first = span_at(s, window.begin);
    const EpochSpan* last = span_at(s, window.end - 1);
    if (first != last) {
      fail(rec.path, "in sweep " + std::to_string(sweep + 1) + " the measurement window " +
                         window_text(curve.window) +
                         " crosses an epoch boundary; it must lie within one epoch");
    }
    double level =
        s.spans.empty() || window.begin < s.spans.front().start ? s.level_before : s.level_after;
    if (first != nullptr) {
      if (first->type == EpochType::Ramp) {
        fail(rec.path, "the measurement window " + window_text(curve.window) + " lies in epoch " +
                           epoch_name(first->number) +
                           ", a ramp; a ramp is measured along the ramp (--ramp)");
      }
      if (first->type != EpochType::Step) {
        fail(rec.path, "the measurement window " + window_text(curve.window) + " lies in epoch " +
                           epoch_name(first->number) + ", " + epoch_kind(first->type) +
                           " whose command changes within the epoch; measure in a step epoch");
      }
      level = first->level;
      epoch = first->number;
    }
    const HeldSamples trace = rec.held(sweep, o.channel);
    double current = mean(rec, trace, window);
    if (baseline) current -= mean(rec, trace, *baseline);
    points.push_back({level * c.to_mV - o.ljp_mV, current * c.to_pA});
  }
  return points;
}

// The part of a ramp the automatic window measures: a settling margin is left out at each end,
// where the capacitive current of the membrane (C dV/dt switching on with the ramp's slope)
// and the filtered jump into the next epoch have not settled. The margin is 5 % of the ramp,
// at least 10 samples (the step response of the acquisition filter), at most a quarter of it.
SampleRange settled_part(const EpochSpan& ramp) {
  constexpr double kMarginFraction = 0.05;
  constexpr std::size_t kMinMarginSamples = 10;
  const std::size_t length = ramp.end - ramp.start;
  const auto fraction =
      static_cast<std::size_t>(std::llround(kMarginFraction * static_cast<double>(length)));
  const std::size_t margin = std::min(std::max(fraction, kMinMarginSamples), length / 4);
  return {ramp.start + margin, ramp.end - margin};
}

std::vector<IvPoint> ramp_points(const Recording& rec, const IvOptions& o, IvCurve& curve,
                                 const Conversion& c) {
  const CommandWaveform& cmd = rec.commands[static_cast<std::size_t>(curve.command)];
  std::optional<SampleRange> window;
  if (o.window) window = samples_of(rec, *o.window, "measurement window");
  std::optional<SampleRange> baseline;
  if (o.baseline) baseline = samples_of(rec, *o.baseline, "baseline window");

  // The ramp measured: the one holding the window's start, else the first of the protocol.
  const int first_sweep = curve.sweep_list.first() - 1;
  const SweepCommand s0 = sweep_command(rec, cmd, first_sweep);
  const EpochSpan* ramp = nullptr;
  for (const EpochSpan& span : s0.spans) {
    if (span.type != EpochType::Ramp) continue;
    if (!window || (window->begin >= span.start && window->begin < span.end)) {
      ramp = &span;
      break;
    }
  }
  if (ramp == nullptr) {
    fail(rec.path, window ? "the measurement window " + window_text(*o.window) +
                                " does not start in a ramp epoch"
                          : std::string("the protocol has no ramp epoch"));
  }
  curve.epoch = ramp->number;
  const double dt = rec.sample_interval_ms;
  const SampleRange settled = settled_part(*ramp);
  curve.window = {
      static_cast<double>(window ? std::max(window->begin, ramp->start) : settled.begin) * dt,
      static_cast<double>(window ? std::min(window->end, ramp->end) : settled.end) * dt};

  // The spans of the ramp sweep by sweep, from the epoch table alone: whether every sweep
  // repeats the first one's ramp is known before a sample is looked at.
  struct RampSweep {
    int sweep = 0;
    SweepCommand command;
    std::size_t begin = 0, end = 0;
  };
  std::vector<RampSweep> ramps;
  bool is_repeated = true;
  for (const int number : curve.sweep_list.numbers) {
    const int sweep = number - 1;
    SweepCommand s = sweep_command(rec, cmd, sweep);
    const auto it = std::find_if(s.spans.begin(), s.spans.end(),
                                 [&](const EpochSpan& e) { return e.number == curve.epoch; });
    if (it == s.spans.end()) continue;
    const EpochSpan& span = *it;
    if (sweep > first_sweep &&
        (span.start != ramp->start || span.end != ramp->end ||
         span.start_level != ramp->start_level || span.level != ramp->level)) {
      is_repeated = false;
    }
    const std::size_t begin =
        window ? std::max(window->begin, span.start) : settled_part(span).begin;
    const std::size_t end = window ? std::min(window->end, span.end) : settled_part(span).end;
    ramps.push_back({sweep, std::move(s), begin, std::max(begin, end)});
  }
  const auto offset_of = [&](const HeldSamples& trace) {
    return baseline ? mean(rec, trace, *baseline) : 0.0;
  };
  if (is_repeated && !ramps.empty() && ramps.front().end > ramps.front().begin) {
    // The same ramp in every sweep: average the sweeps sample by sample, with the spread of
    // the sweeps about each mean, in one pass over the samples in memory order. The spread
    // comes from sums of the differences to the first sweep's current, which lies within
    // the spread of the mean, so that the variance does not cancel away.
    const RampSweep& first = ramps.front();
    const std::size_t n = first.end - first.begin;
    const HeldSamples first_trace = rec.held(first.sweep, o.channel);
    const double first_offset = offset_of(first_trace);
    const float* x0 = samples_in(rec, first_trace, {first.begin, first.end});
    std::vector<double> shift(n), sum(n, 0.0), differences(n, 0.0), squares(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) shift[i] = (x0[i] - first_offset) * c.to_pA;
    for (const RampSweep& r : ramps) {
      const HeldSamples trace = rec.held(r.sweep, o.channel);
      const double offset = offset_of(trace);
      const float* x = samples_in(rec, trace, {r.begin, r.end});
      for (std::size_t i = 0; i < n; ++i) {
        const double current_pA = (x[i] - offset) * c.to_pA;
        const double d = current_pA - shift[i];
        sum[i] += current_pA;
        differences[i] += d;
        squares[i] += d * d;
      }
    }
    const auto sweeps = static_cast<int>(ramps.size());
    std::vector<IvPoint> averaged(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double deviations =
          std::max(0.0, squares[i] - differences[i] * differences[i] / sweeps);
      const double sd_pA = sweeps > 1 ? std::sqrt(deviations / (sweeps - 1)) : 0.0;
      averaged[i] = {command_at(first.command, first.begin + i) * c.to_mV - o.ljp_mV,
                     sum[i] / sweeps, sd_pA, sweeps};
    }
    return averaged;
  }
  std::vector<IvPoint> points;
  std::size_t held = 0;
  for (const RampSweep& r : ramps) held += r.end - r.begin;
  points.reserve(held);
  for (const RampSweep& r : ramps) {
    const HeldSamples trace = rec.held(r.sweep, o.channel);
    const double offset = offset_of(trace);
    const float* x = samples_in(rec, trace, {r.begin, r.end});
    for (std::size_t i = r.begin; i < r.end; ++i) {
      points.push_back({command_at(r.command, i) * c.to_mV - o.ljp_mV,
                        (x[i - r.begin] - offset) * c.to_pA});
    }
  }
  if (points.empty()) {
    fail(rec.path, "the ramp epoch " + epoch_name(curve.epoch) + " holds no sample");
  }
  std::stable_sort(points.begin(), points.end(),
                   [](const IvPoint& a, const IvPoint& b) { return a.voltage_mV < b.voltage_mV; });
  return points;
}

// Every point of a step curve at one voltage: the epoch measured keeps its level from sweep to
// sweep. Said, with the epoch whose level does change where there is one.
void warn_of_one_voltage(const Recording& rec, IvCurve& curve, const std::vector<IvPoint>& points) {
  if (points.size() < 2) return;
  const double v = points.front().voltage_mV;
  for (const IvPoint& p : points) {
    if (std::abs(p.voltage_mV - v) > 1e-9 * (1.0 + std::abs(v))) return;
  }
  const CommandWaveform& cmd = rec.commands[static_cast<std::size_t>(curve.command)];
  std::string warning = "all " + std::to_string(points.size()) + " points lie at " + ms_text(v) +
                        " mV: " +
                        (curve.epoch < 0 ? std::string("the window lies at the holding level")
                                         : "epoch " + epoch_name(curve.epoch)) +
                        " keeps its level in every sweep measured";
  // The first epoch whose level differs between the sweeps measured.
  const int first = curve.sweep_list.first() - 1, last = curve.sweep_list.last() - 1;
  const SweepCommand a = sweep_command(rec, cmd, first), b = sweep_command(rec, cmd, last);
  for (std::size_t k = 0; k < a.spans.size() && k < b.spans.size(); ++k) {
    const EpochSpan& e = a.spans[k];
    if (e.level == b.spans[k].level || e.number == curve.epoch || e.type != EpochType::Step ||
        e.end <= e.start) {
      continue;
    }
    const double dt = rec.sample_interval_ms;
    const double start = static_cast<double>(e.start + (e.end - e.start) / 2) * dt;
    warning += "; the level of epoch " + epoch_name(e.number) +
               " changes from sweep to sweep: measure in it with --window " + ms_text(start) +
               "," + ms_text(static_cast<double>(e.end) * dt);
    break;
  }
  curve.warnings.push_back(warning);
}

}  // namespace

std::string epoch_name(int number) {
  if (number < 0) return "holding";
  if (number < 26) return std::string(1, static_cast<char>('A' + number));
  return std::to_string(number);
}

int command_for_channel(const Recording& rec, int channel) {
  int driven = 0;
  int same_number = -1, first = -1;
  for (std::size_t k = 0; k < rec.commands.size(); ++k) {
    if (!rec.commands[k].is_epoch_driven) continue;
    ++driven;
    if (first < 0) first = static_cast<int>(k);
    if (rec.commands[k].dac == channel) same_number = static_cast<int>(k);
  }
  if (driven > 1 && same_number >= 0) return same_number;
  if (rec.active_command >= 0 &&
      rec.commands[static_cast<std::size_t>(rec.active_command)].is_epoch_driven) {
    return rec.active_command;
  }
  return first;
}

SampleSpan measured_samples(const Recording& rec, const IvOptions& o) {
  const SampleSpan whole{0, rec.samples_per_sweep};
  if (!rec.sweep_starts.empty() || rec.is_gap_free || rec.is_event_driven) return whole;
  const int command = command_for_channel(rec, o.channel);
  if (command < 0) return whole;
  const CommandWaveform& cmd = rec.commands[static_cast<std::size_t>(command)];
  // Epochs a user list may move are known once the samples are read.
  if (cmd.user_list && cmd.user_list->target != UserListTarget::Other) return whole;
  const SweepList sweeps = o.sweeps.value_or(SweepList(SweepRange{1, rec.sweep_count}));
  if (sweeps.empty() || sweeps.first() < 1 || sweeps.last() > rec.sweep_count) return whole;
  SampleSpan part{rec.samples_per_sweep, 0};
  const auto add = [&](std::size_t begin, std::size_t end) {
    part.begin = std::min(part.begin, begin);
    part.end = std::max(part.end, end);
  };
  try {
    if (o.baseline) {
      const SampleRange r = samples_of(rec, *o.baseline, "baseline window");
      add(r.begin, r.end);
    }
    if (o.window) {
      // A ramp is measured where it meets the window, a step in the window.
      const SampleRange r = samples_of(rec, *o.window, "measurement window");
      add(r.begin, r.end);
    } else if (o.is_ramp) {
      for (const int number : sweeps.numbers) {
        for (const EpochSpan& span : sweep_command(rec, cmd, number - 1).spans) {
          if (span.type == EpochType::Ramp && span.end > span.start) add(span.start, span.end);
        }
      }
    } else {
      const SampleRange r =
          samples_of(rec, default_step_window(rec, cmd, sweeps.first() - 1), "measurement window");
      add(r.begin, r.end);
    }
  } catch (const RecordingError&) {
    return whole;  // the curve maker names the fault, with every sample at hand
  }
  return part.begin < part.end ? part : whole;
}

IvCurve make_iv_curve(const Recording& rec, const IvOptions& o) {
  IvCurve curve;
  check_waveform_stored(rec, o.channel);
  curve.command = command_for_channel(rec, o.channel);
  const Conversion c = check_voltage_clamp(rec, o.channel, curve.command);
  check_user_list(rec, rec.commands[static_cast<std::size_t>(curve.command)]);
  if (!std::isfinite(o.ljp_mV) || std::abs(o.ljp_mV) > kMaxJunctionPotential_mV) {
    fail(rec.path, "a liquid-junction potential of " + ms_text(o.ljp_mV) +
                       " mV is beyond the " + ms_text(kMaxJunctionPotential_mV) +
                       " mV any pair of solutions gives");
  }
  curve.ljp_mV = o.ljp_mV;
  curve.current_unit = rec.channels[static_cast<std::size_t>(o.channel)].unit;
  curve.command_unit = rec.commands[static_cast<std::size_t>(curve.command)].unit;
  curve.sweep_list = o.sweeps.value_or(SweepList(SweepRange{1, rec.sweep_count}));
  const SweepList& list = curve.sweep_list;
  if (list.empty() || list.first() < 1 || list.last() > rec.sweep_count ||
      !std::is_sorted(list.numbers.begin(), list.numbers.end())) {
    fail(rec.path, "sweeps " + (list.empty() ? std::string("(none)") : list.text()) +
                       " do not lie within the " + std::to_string(rec.sweep_count) +
                       " sweeps of the recording");
  }
  curve.sweeps = {list.first(), list.last()};

  std::vector<IvPoint> points;
  if (o.is_ramp) {
    points = ramp_points(rec, o, curve, c);
  } else {
    // The default window is looked for only when none was given: a protocol without a step
    // epoch is measured in the window the user names.
    curve.window =
        o.window ? *o.window
                 : default_step_window(rec, rec.commands[static_cast<std::size_t>(curve.command)],
                                       curve.sweeps.first - 1);
    points = step_points(rec, o, curve, c, curve.epoch);
    warn_of_one_voltage(rec, curve, points);
  }

  if (o.leak) {
    const VoltageRange r{std::min(o.leak->low_mV, o.leak->high_mV),
                         std::max(o.leak->low_mV, o.leak->high_mV)};
    curve.leak = fit_line(points, r);
    if (!curve.leak) {
      fail(rec.path, "fewer than two different voltages lie in the leak range " +
                         ms_text(r.low_mV) + " to " + ms_text(r.high_mV) + " mV");
    }
    for (IvPoint& p : points) {
      p.current_pA -= curve.leak->conductance_nS * p.voltage_mV + curve.leak->offset_pA;
    }
  }
  curve.points = reduce_to(points, static_cast<std::size_t>(kMaxDataPoints));
  // Damaged samples (a float that is not a number, sums beyond double range) never become a
  // point of the curve.
  for (const IvPoint& p : curve.points) {
    if (std::isfinite(p.voltage_mV) && std::isfinite(p.current_pA) &&
        std::isfinite(p.current_sd_pA)) {
      continue;
    }
    fail(rec.path, "the curve would hold a point that is not a finite number (" +
                       ms_text(p.voltage_mV) + " mV, " + ms_text(p.current_pA) +
                       " pA): the recording's samples are damaged");
  }
  return curve;
}

std::optional<LineFit> fit_line(const std::vector<IvPoint>& points,
                                const std::optional<VoltageRange>& range) {
  // Ordinary least squares, centred on the means for accuracy.
  double sum_v = 0.0, sum_i = 0.0;
  int n = 0;
  const auto inside = [&](const IvPoint& p) {
    return !range || (p.voltage_mV >= range->low_mV && p.voltage_mV <= range->high_mV);
  };
  for (const IvPoint& p : points) {
    if (!inside(p)) continue;
    sum_v += p.voltage_mV;
    sum_i += p.current_pA;
    ++n;
  }
  if (n < 2) return std::nullopt;
  const double mean_v = sum_v / n, mean_i = sum_i / n;
  double svv = 0.0, svi = 0.0;
  for (const IvPoint& p : points) {
    if (!inside(p)) continue;
    svv += (p.voltage_mV - mean_v) * (p.voltage_mV - mean_v);
    svi += (p.voltage_mV - mean_v) * (p.current_pA - mean_i);
  }
  if (!(svv > 0.0)) return std::nullopt;
  LineFit fit;
  fit.conductance_nS = svi / svv;
  fit.offset_pA = mean_i - fit.conductance_nS * mean_v;
  fit.points = n;
  return fit;
}

std::vector<IvPoint> reduce_to(const std::vector<IvPoint>& points, std::size_t capacity) {
  if (points.size() <= capacity || capacity == 0) return points;
  const std::size_t block = (points.size() + capacity - 1) / capacity;
  std::vector<IvPoint> out;
  out.reserve(capacity);
  for (std::size_t start = 0; start < points.size(); start += block) {
    const std::size_t end = std::min(points.size(), start + block);
    IvPoint m;
    double variance = 0.0;
    int sweeps = points[start].sweeps_averaged;
    for (std::size_t i = start; i < end; ++i) {
      m.voltage_mV += points[i].voltage_mV;
      m.current_pA += points[i].current_pA;
      variance += points[i].current_sd_pA * points[i].current_sd_pA;
      sweeps = std::min(sweeps, points[i].sweeps_averaged);
    }
    const auto count = static_cast<double>(end - start);
    // The sweep-to-sweep spread pooled over the block: the points of one block share it.
    out.push_back(
        {m.voltage_mV / count, m.current_pA / count, std::sqrt(variance / count), sweeps});
  }
  return out;
}

}  // namespace kv::rec
