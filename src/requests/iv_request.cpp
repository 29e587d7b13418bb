#include "requests/iv_request.h"

#include <fmt/format.h>

#include "io/value_limits.h"
#include "recording/recording_file.h"
#include "state/codes.h"

namespace kv {
namespace {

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

}  // namespace

std::optional<std::string> iv_request_problem(const IvRequest& request) {
  if (!request.conc_M.empty() && request.conc_M.size() != request.blocked.size()) {
    return "give one --conc for each --blocked recording";
  }
  if (request.conc_M.empty() && request.blocked.size() > 1) {
    return "several --blocked recordings need their --conc";
  }
  // The concentrations go into the curve file, whose reader takes 0 to 100 M.
  for (const double conc : request.conc_M) {
    if (!(conc >= 0.0 && conc <= kMaxConcentration_M)) {
      return fmt::format("--conc takes blocker concentrations from 0 to {} M (got {})",
                         kMaxConcentration_M, conc);
    }
  }
  return std::nullopt;
}

IvMade make_iv(const IvRequest& request) {
  IvMade made;
  // Only the channel measured is converted, and of it the part of each sweep measured.
  rec::ReadRequest read;
  read.only_channel = request.options.channel;
  read.sweep_part = [&request](const rec::Recording& header) {
    return rec::measured_samples(header, request.options);
  };
  made.recording = rec::read_recording(request.recording, read);
  made.control = rec::make_iv_curve(made.recording, request.options);
  if (request.blocked.empty()) {
    made.columns = rec::current_voltage_columns(made.control);
    return made;
  }
  std::vector<rec::BlockedRecording> blocked;
  for (std::size_t k = 0; k < request.blocked.size(); ++k) {
    const rec::Recording r = rec::read_recording(request.blocked[k], read);
    blocked.push_back(
        {rec::make_iv_curve(r, request.options), request.conc_M.empty() ? 0.0 : request.conc_M[k]});
  }
  const bool is_ramp = request.options.is_ramp;
  made.columns = request.conc_M.empty()
                     ? rec::blocked_columns(made.control, blocked.front().curve, is_ramp)
                     : rec::multiple_blocked_columns(made.control, blocked, request.side, is_ramp);
  return made;
}

nlohmann::json iv_json(const IvRequest& request, const IvMade& made) {
  const rec::Recording& recording = made.recording;
  const rec::IvCurve& control = made.control;
  const int channel = request.options.channel;
  const rec::Channel& ch = recording.channels[static_cast<std::size_t>(channel)];
  nlohmann::json report = {{"file", request.recording},
                           {"format", recording.format},
                           {"type", curve_type_name(made.columns.type)},
                           {"channel", {{"number", channel}, {"name", ch.name}, {"unit", ch.unit}}},
                           {"units", {{"voltage", "mV"}, {"current", "pA"}, {"time", "ms"}}},
                           {"sweeps",
                            {{"first", control.sweeps.first},
                             {"last", control.sweeps.last},
                             {"in_file", recording.sweep_count}}},
                           {"sample_interval_ms", recording.sample_interval_ms},
                           {"measured_epoch", rec::epoch_name(control.epoch)},
                           {"window_ms", {control.window.start_ms, control.window.end_ms}},
                           {"protocol", protocol_json(recording, control)},
                           {"points", points_json(made.columns)}};
  if (control.leak) {
    report["leak"] = {{"conductance_nS", control.leak->conductance_nS},
                      {"offset_pA", control.leak->offset_pA},
                      {"points", control.leak->points}};
  }
  return report;
}

}  // namespace kv
