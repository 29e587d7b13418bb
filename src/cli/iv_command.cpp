// `kestrevane-cli iv RECORDING`: the current-voltage curve of a voltage-clamp recording (ABF or
// ATF), optionally with blocked recordings, written as a measured-curve file or reported.
#include <charconv>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/cli_session.h"
#include "cli/json_output.h"
#include "io/data_files.h"
#include "recording/iv_curve.h"
#include "recording/measured_curve.h"
#include "recording/recording_file.h"

namespace kv::cli {
namespace {

struct IvArguments {
  std::string recording;
  int channel = 0;
  std::string window, baseline, sweeps, leak;
  bool is_ramp = false;
  std::vector<std::string> blocked;
  std::vector<double> conc_M;
  std::string side = "external";
  std::optional<std::string> out;
  bool json = false;
};

// "A,B" as two numbers; nothing when it is not that.
std::optional<std::pair<double, double>> number_pair(const std::string& text, char separator) {
  const std::size_t cut = text.find(separator, 1);
  if (cut == std::string::npos) return std::nullopt;
  double a = 0.0, b = 0.0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  const auto first = std::from_chars(begin, begin + cut, a);
  const auto second = std::from_chars(begin + cut + 1, end, b);
  if (first.ec != std::errc() || first.ptr != begin + cut || second.ec != std::errc() ||
      second.ptr != end) {
    return std::nullopt;
  }
  return std::pair{a, b};
}

const char* type_name(rec::EpochType type) {
  switch (type) {
    case rec::EpochType::Step:
      return "Step";
    case rec::EpochType::Ramp:
      return "Ramp";
    case rec::EpochType::Pulse:
      return "Pulse";
    case rec::EpochType::Triangle:
      return "Triangle";
    case rec::EpochType::Cosine:
      return "Cosine";
    case rec::EpochType::Biphasic:
      return "Biphasic";
    default:
      return "Other";
  }
}

nlohmann::json protocol_json(const rec::Recording& r, const rec::IvCurve& curve) {
  const rec::CommandWaveform& cmd = r.commands[static_cast<std::size_t>(curve.command)];
  nlohmann::json epochs = nlohmann::json::array();
  for (const rec::Epoch& e : cmd.epochs) {
    epochs.push_back({{"epoch", rec::epoch_name(e.number)},
                      {"type", type_name(e.type)},
                      {"level", e.init_level},
                      {"level_increment", e.level_increment},
                      {"duration_samples", e.init_duration},
                      {"duration_increment_samples", e.duration_increment},
                      {"duration_ms", static_cast<double>(e.init_duration) * r.sample_interval_ms},
                      {"pulse_period_samples", e.pulse_period},
                      {"pulse_width_samples", e.pulse_width}});
  }
  return {{"command", cmd.name},
          {"unit", cmd.unit},
          {"holding_level", cmd.holding_level},
          {"holds_last_level_between_sweeps", cmd.holds_last_level},
          {"pre_sweep_samples", r.pre_sweep_samples},
          {"pre_sweep_ms", static_cast<double>(r.pre_sweep_samples) * r.sample_interval_ms},
          {"epochs", epochs}};
}

nlohmann::json points_json(const rec::MeasuredColumns& c) {
  nlohmann::json points = nlohmann::json::array();
  for (std::size_t i = 0; i < c.size(); ++i) {
    nlohmann::json p = {{"voltage_mV", c.voltage_mV[i]}, {"current_pA", c.current_pA[i]}};
    if (!c.blocked_current_pA.empty()) p["blocked_current_pA"] = c.blocked_current_pA[i];
    if (!c.conc_internal_M.empty()) {
      p["conc_internal_M"] = c.conc_internal_M[i];
      p["conc_external_M"] = c.conc_external_M[i];
    }
    if (c.has_sd()) {
      // The spread of the sweeps averaged into the point; null for a point of one sweep.
      const auto sd = [](double value, int sweeps) {
        return sweeps > 1 ? nlohmann::json(value) : nlohmann::json(nullptr);
      };
      p["sweeps_averaged"] = c.sweeps_averaged[i];
      p["current_sd_pA"] = sd(c.current_sd_pA[i], c.sweeps_averaged[i]);
      if (!c.blocked_current_sd_pA.empty()) {
        p["blocked_sweeps_averaged"] = c.blocked_sweeps_averaged[i];
        p["blocked_current_sd_pA"] = sd(c.blocked_current_sd_pA[i], c.blocked_sweeps_averaged[i]);
      }
    }
    points.push_back(p);
  }
  return points;
}

const char* curve_type_name(std::uint8_t type) {
  return type == RAW_WOOD ? "WOODHULL" : type == RAW_MULTWOOD ? "MULTWOOD" : "MVPA";
}

// Turns the text options into measuring options; a message and false on a malformed one.
bool parse_options(const IvArguments& a, rec::IvOptions& o) {
  o.channel = a.channel;
  o.is_ramp = a.is_ramp;
  const auto window = [](const std::string& text, const char* name,
                         std::optional<rec::TimeWindow>& out) {
    if (text.empty()) return true;
    const auto pair = number_pair(text, ',');
    if (!pair) {
      print_error(std::string(name) + " takes two times in ms, as T0,T1 (got \"" + text + "\")");
      return false;
    }
    out = rec::TimeWindow{pair->first, pair->second};
    return true;
  };
  if (!window(a.window, "--window", o.window) || !window(a.baseline, "--baseline", o.baseline)) {
    return false;
  }
  if (!a.sweeps.empty()) {
    const auto pair = number_pair(a.sweeps, '-');
    int first = 0;
    const auto single = std::from_chars(a.sweeps.data(), a.sweeps.data() + a.sweeps.size(), first);
    if (pair && pair->first == std::floor(pair->first) &&
        pair->second == std::floor(pair->second)) {
      o.sweeps = rec::SweepRange{static_cast<int>(pair->first), static_cast<int>(pair->second)};
    } else if (single.ec == std::errc() && single.ptr == a.sweeps.data() + a.sweeps.size()) {
      o.sweeps = rec::SweepRange{first, first};
    } else {
      print_error("--sweeps takes a sweep range A-B, numbered from 1 (got \"" + a.sweeps + "\")");
      return false;
    }
  }
  if (!a.leak.empty()) {
    const auto pair = number_pair(a.leak, ',');
    if (!pair) {
      print_error("--leak takes two voltages in mV, as V0,V1 (got \"" + a.leak + "\")");
      return false;
    }
    o.leak = rec::VoltageRange{pair->first, pair->second};
  }
  return true;
}

std::function<int()> setup_iv(CLI::App& sub) {
  auto a = std::make_shared<IvArguments>();
  sub.add_option("recording", a->recording, "ABF or ATF recording (voltage clamp)")->required();
  sub.add_option("--channel", a->channel, "Input channel of the current, numbered from 0");
  sub.add_option("--window", a->window, "Measurement window in ms from the sweep start")
      ->type_name("T0,T1");
  sub.add_option("--baseline", a->baseline, "Baseline window whose mean current is subtracted")
      ->type_name("T0,T1");
  sub.add_option("--sweeps", a->sweeps, "Sweeps to use, numbered from 1")->type_name("A-B");
  sub.add_flag("--ramp", a->is_ramp, "Current along the ramp epoch, averaged over the sweeps");
  sub.add_option("--leak", a->leak, "Subtract a line fitted to the current between these mV")
      ->type_name("V0,V1");
  sub.add_option("--blocked", a->blocked, "Recording with blocker, measured the same way")
      ->type_name("RECORDING")
      ->allow_extra_args(false);
  sub.add_option("--conc", a->conc_M, "Blocker concentration of each --blocked recording")
      ->type_name("M")
      ->allow_extra_args(false);
  sub.add_option("--blocker-side", a->side, "Side of the blocker for --conc")
      ->check(CLI::IsMember({"internal", "external"}));
  sub.add_option("-o,--output", a->out, "Write the curve as a measured-curve file");
  sub.add_flag("--json", a->json, "Print the points, the protocol and the units as JSON");
  return [a]() {
    rec::IvOptions options;
    if (!parse_options(*a, options)) return kExitUsage;
    if (!a->conc_M.empty() && a->conc_M.size() != a->blocked.size()) {
      print_error("give one --conc for each --blocked recording");
      return kExitUsage;
    }
    if (a->conc_M.empty() && a->blocked.size() > 1) {
      print_error("several --blocked recordings need their --conc");
      return kExitUsage;
    }
    const auto state = start_state();
    try {
      // Only the channel measured is converted: the others are never looked at here.
      const rec::ReadRequest request{options.channel};
      const rec::Recording recording = rec::read_recording(a->recording, request);
      const rec::IvCurve control = rec::make_iv_curve(recording, options);
      rec::MeasuredColumns columns;
      if (a->blocked.empty()) {
        columns = rec::current_voltage_columns(control);
      } else {
        std::vector<rec::BlockedRecording> blocked;
        for (std::size_t k = 0; k < a->blocked.size(); ++k) {
          const rec::Recording r = rec::read_recording(a->blocked[k], request);
          blocked.push_back(
              {rec::make_iv_curve(r, options), a->conc_M.empty() ? 0.0 : a->conc_M[k]});
        }
        columns =
            a->conc_M.empty()
                ? rec::blocked_columns(control, blocked.front().curve, options.is_ramp)
                : rec::multiple_blocked_columns(control, blocked,
                                                a->side == "internal" ? rec::BlockerSide::Internal
                                                                      : rec::BlockerSide::External,
                                                options.is_ramp);
      }
      if (a->out) {
        if (!rec::store_measured_columns(*state, columns, a->recording)) {
          print_error(a->recording + ": only " + std::to_string(columns.size()) +
                      " points; a measured curve needs at least 5");
          return kExitFailure;
        }
        const FileWriteOutcome written = write_measured_curve(*state, *a->out);
        print_messages(written.messages, a->json);
        if (!written.is_written) {
          print_error(written.error);
          return kExitFailure;
        }
      }
      if (a->json) {
        const rec::Channel& ch = recording.channels[static_cast<std::size_t>(options.channel)];
        nlohmann::json report = {
            {"file", a->recording},
            {"format", recording.format},
            {"type", curve_type_name(columns.type)},
            {"channel", {{"number", options.channel}, {"name", ch.name}, {"unit", ch.unit}}},
            {"units", {{"voltage", "mV"}, {"current", "pA"}, {"time", "ms"}}},
            {"sweeps",
             {{"first", control.sweeps.first},
              {"last", control.sweeps.last},
              {"in_file", recording.sweep_count}}},
            {"sample_interval_ms", recording.sample_interval_ms},
            {"measured_epoch", rec::epoch_name(control.epoch)},
            {"window_ms", {control.window.start_ms, control.window.end_ms}},
            {"protocol", protocol_json(recording, control)},
            {"points", points_json(columns)}};
        if (control.leak) {
          report["leak"] = {{"conductance_nS", control.leak->conductance_nS},
                            {"offset_pA", control.leak->offset_pA},
                            {"points", control.leak->points}};
        }
        print_json(report);
      } else if (!a->out) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
          std::cout << columns.voltage_mV[i] << '\t' << columns.current_pA[i];
          if (!columns.blocked_current_pA.empty())
            std::cout << '\t' << columns.blocked_current_pA[i];
          std::cout << '\n';
        }
      }
    } catch (const rec::RecordingError& error) {
      print_error(error.what());
      return kExitFailure;
    }
    return kExitOk;
  };
}

const bool iv_registered = register_subcommand(
    "iv", "Make a current-voltage curve from an ABF or ATF recording", setup_iv);

}  // namespace
}  // namespace kv::cli
