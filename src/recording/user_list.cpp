/*
 * Decides whether a user list, rather than the epoch table, shaped the sweeps. make_user_list
 * parses the values and decodes the parameter code into a target and an epoch. Once samples are
 * held, settle_user_lists builds both candidate commands for each sweep and compares them with the
 * recorded command trace, storing a verdict and its reason in the list. Without a usable trace,
 * the header's switch is what remains to go by.
 */
#include "recording/user_list.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "recording/command_waveform.h"
#include "recording/iv_curve.h"
#include "recording/units.h"

namespace kv::rec {
namespace {

// Parameter codes of the values a list may vary. Below the epoch codes lie the conditioning
// train, the sweep interval, the holding levels and the digital outputs, none of which moves
// an epoch. Headers of epoch tables of 10 rows give each epoch parameter 10 codes from 21,
// those of 50 rows 50 codes from 61; the two ranges never name the same epoch parameter.
struct CodeBlock {
  // The first code of the block, and how many epochs each parameter has codes for.
  int first = 0;
  int epochs = 0;
};
constexpr CodeBlock kTenEpochCodes{21, 10};
constexpr CodeBlock kFiftyEpochCodes{61, 50};
// The order matters: decode() indexes this array with the code's position in its block, one run of
// codes per target.
constexpr UserListTarget kEpochTargets[] = {UserListTarget::EpochLevel,
                                            UserListTarget::EpochDuration,
                                            UserListTarget::PulsePeriod,
                                            UserListTarget::PulseWidth};

void decode(UserList& list) {
  for (const CodeBlock block : {kTenEpochCodes, kFiftyEpochCodes}) {
    // Code 34 has offset 13 in the block of ten: 13 / 10 = 1 is the duration and 13 % 10 = 3 the
    // epoch. Code 61 has offset 40, just past that block, and becomes the level of epoch 0 in the
    // next one. A code in neither block keeps the target Other and epoch -1.
    const int offset = list.parameter - block.first;
    if (offset < 0 || offset >= 4 * block.epochs) continue;
    list.target = kEpochTargets[offset / block.epochs];
    list.epoch = offset % block.epochs;
    return;
  }
}

// One unreadable item empties the whole result, since dropping it alone would shift the later
// values to the wrong sweeps. An empty item between commas counts as unreadable, but a single
// trailing comma is accepted. Leading plus signs are stripped because from_chars does not take
// them.
std::vector<double> parse_values(std::string_view text) {
  std::vector<double> values;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '+')) item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
    if (error != std::errc() || end != item.data() + item.size() || !std::isfinite(value)) {
      return {};
    }
    values.push_back(value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return values;
}

const char* target_text(UserListTarget target) {
  switch (target) {
    case UserListTarget::EpochLevel:
      return "level";
    case UserListTarget::EpochDuration:
      return "duration";
    case UserListTarget::PulsePeriod:
      return "train period";
    case UserListTarget::PulseWidth:
      return "pulse width";
    case UserListTarget::Other:
      break;
  }
  return "";
}

bool moves_epochs(const CommandWaveform& c) {
  return c.user_list && c.user_list->target != UserListTarget::Other &&
         !c.user_list->values.empty();
}

// How far the recorded trace lies from the table's and the list's command, over the samples
// where those two differ.
struct Agreement {
  // Root mean square distances of the trace from each candidate, and the mean distance between the
  // candidates, in the command's unit.
  double table_rms = 0.0, list_rms = 0.0, mean_gap = 0.0;
  std::size_t samples = 0;
};

Agreement compare_with_recording(const Recording& rec, const CommandWaveform& cmd, int channel,
                                 double to_command_unit) {
  double table_squares = 0.0, list_squares = 0.0, gaps = 0.0;
  std::size_t n = 0;
  for (int sweep = 0; sweep < rec.sweep_count; ++sweep) {
    // Only part of each sweep may be in memory, so the loop below runs over sample numbers in the
    // sweep, which the commands are also looked up by.
    const HeldSamples held = rec.held(sweep, channel);
    const SweepCommand table = sweep_command_as(rec, cmd, sweep, false);
    const SweepCommand listed = sweep_command_as(rec, cmd, sweep, true);
    for (std::size_t i = held.first; i < held.first + held.values.size(); ++i) {
      const double a = command_at(table, i), b = command_at(listed, i);
      // Samples where both candidates agree cannot tell them apart and would only dilute the
      // averages. The tolerance grows with the level to absorb rounding.
      if (std::abs(a - b) <= 1e-9 * (1.0 + std::abs(a))) continue;
      const double recorded = held.at(i) * to_command_unit;
      table_squares += (recorded - a) * (recorded - a);
      list_squares += (recorded - b) * (recorded - b);
      gaps += std::abs(a - b);
      ++n;
    }
  }
  Agreement out;
  out.samples = n;
  // With no differing sample the distances stay 0, and the caller must look at samples first.
  if (n == 0) return out;
  const auto count = static_cast<double>(n);
  out.table_rms = std::sqrt(table_squares / count);
  out.list_rms = std::sqrt(list_squares / count);
  out.mean_gap = gaps / count;
  return out;
}

// Needs a command that has a user list, and sets both its use and its decision on every path.
void settle(Recording& rec, CommandWaveform& cmd) {
  UserList& list = *cmd.user_list;
  if (list.target == UserListTarget::Other) {
    list.use = UserListUse::NotApplied;
    list.decision = "it changes no epoch";
    return;
  }
  if (list.values.empty()) {
    // A list of an epoch's values that cannot be read: the epoch is not known if it is on.
    list.use = list.is_switched_on ? UserListUse::Unknown : UserListUse::NotApplied;
    list.decision = list.values_text.empty() ? "it holds no values" : "its values are not numbers";
    return;
  }
  const int channel = recorded_command_channel(rec, cmd);
  // A trace counts only if its channel was read and the sweeps have equal length.
  const bool is_held = channel >= 0 && (rec.only_channel < 0 || rec.only_channel == channel) &&
                       rec.sweep_starts.empty();
  if (!is_held) {
    // With the switch off the result stays Unknown, because an off switch alone does not prove the
    // list was idle.
    list.use = list.is_switched_on ? UserListUse::Applied : UserListUse::Unknown;
    list.decision = list.is_switched_on
                        ? "its switch is on and no channel records the command"
                        : "its switch is off, yet no channel records the command to show "
                          "whether the list or the epoch table gave the sweeps";
    return;
  }
  const Channel& ch = rec.channels[static_cast<std::size_t>(channel)];
  // Both units are known to be voltages here, since recorded_command_channel returns -1 otherwise.
  // A channel in V and a command in mV give 1000.
  const double scale = *to_millivolts(ch.unit) / *to_millivolts(cmd.unit);
  const Agreement a = compare_with_recording(rec, cmd, channel, scale);
  const std::string trace = "the recorded command (channel " + std::to_string(channel) + ", " +
                            ch.name + ")";
  // The recorded trace follows one candidate when it lies well within half their distance.
  if (a.samples == 0) {
    // Both candidates give the same command over the held samples, so choosing the list changes
    // nothing there.
    list.use = UserListUse::Applied;
    list.decision = "the list gives the epoch table's own values";
  } else if (a.list_rms < a.table_rms && a.list_rms < 0.5 * a.mean_gap) {
    // With the table at -100, the list at -80 and the trace at -81 mV, the distances are 19 and 1
    // and the gap is 20. The list wins, as 1 is below 10. A trace at -90 is 10 from both and
    // settles nothing.
    list.use = UserListUse::Applied;
    list.decision = trace + " follows the list";
  } else if (a.table_rms < a.list_rms && a.table_rms < 0.5 * a.mean_gap) {
    list.use = UserListUse::NotApplied;
    list.decision = trace + " follows the epoch table, not the list";
  } else {
    list.use = UserListUse::Unknown;
    list.decision = trace + " follows neither the list nor the epoch table";
  }
}

}  // namespace

UserList make_user_list(int parameter, bool is_switched_on, bool repeats,
                        const std::string& values_text) {
  UserList list;
  list.parameter = parameter;
  list.is_switched_on = is_switched_on;
  list.repeats = repeats;
  list.values_text = values_text;
  // Values that cannot be read leave this empty while values_text keeps the original, which lets
  // settle() tell a missing list from an unreadable one.
  list.values = parse_values(values_text);
  decode(list);
  return list;
}

double user_list_value(const UserList& list, int sweep) {
  const auto n = static_cast<int>(list.values.size());
  // The list must hold at least one value. With 3 values, sweep 3 (counted from 0) takes index 0
  // if the list repeats, and otherwise stays at index 2.
  const int k = sweep < n ? sweep : list.repeats ? sweep % n : n - 1;
  return list.values[static_cast<std::size_t>(k)];
}

std::string user_list_name(const CommandWaveform& command) {
  // The command must have a user list; callers check that first.
  const UserList& list = *command.user_list;
  std::string what = list.target == UserListTarget::Other
                         ? "parameter " + std::to_string(list.parameter)
                         : "epoch " + epoch_name(list.epoch) + "'s " + target_text(list.target);
  if (!list.values_text.empty()) what += ", values " + list.values_text;
  return "the user list of command " + command.name + " (" + what + ")";
}

int recorded_command_channel(const Recording& rec, const CommandWaveform& command) {
  // A command in a current unit has no voltage trace to be compared with. Otherwise the first
  // channel in a voltage unit is taken as the recorded command.
  if (!to_millivolts(command.unit)) return -1;
  for (std::size_t k = 0; k < rec.channels.size(); ++k) {
    if (to_millivolts(rec.channels[k].unit)) return static_cast<int>(k);
  }
  return -1;
}

// Looks only at units and lists, so it can be asked before any samples are read.
bool needs_recorded_command(const Recording& header) {
  for (const CommandWaveform& c : header.commands) {
    if (moves_epochs(c) && recorded_command_channel(header, c) >= 0) {
      return true;
    }
  }
  return false;
}

// Call it once the samples are in memory, as settling may read the trace.
void settle_user_lists(Recording& rec) {
  for (CommandWaveform& c : rec.commands) {
    if (c.user_list) settle(rec, c);
  }
}

}  // namespace kv::rec
