/*
 * Turns a voltage-clamp recording into a current-voltage curve and reports it as JSON or as
 * tab-separated summary lines. A request is meant to pass iv_request_problem before make_iv, which
 * reads and measures the control and the blocked recordings and keeps the control recording, its
 * curve and the merged columns together. The report functions then work from that result and the
 * same request, without reading a file again. The JSON exists in two forms, a value tree from
 * iv_json and a stream from write_iv_json, and both must give the points the same keys.
 */
#include "requests/iv_request.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string_view>

#include "formats/utf8_json.h"
#include "io/value_limits.h"
#include "recording/recording_file.h"
#include "state/codes.h"

namespace kv {
namespace {

// An epoch type without a case here is still reported, as "Other", so a new kind in the reader
// cannot stop a report.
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

// Describes the command waveform that the curve was measured against, found by the curve's own
// index into the recording's commands. Durations are kept in samples and also given in ms through
// the sample interval: 1000 samples at 0.1 ms give 100 ms. The increments show how level and
// duration change between sweeps, so the level and duration listed are the initial ones.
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

// A double as JSON writes it: the shortest text that reads back the same, with a point or an
// exponent so that it reads as a number with a fraction.
void append_number(std::string& out, double value) {
  // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters, so 32
  // always suffice.
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  out += text;
  // The value 10 comes out of to_chars as "10" and becomes "10.0", while "0.5" and "1e+20" stay as
  // they are.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// The six spaces are the depth of a key inside a point inside "points", matching the two-space
// indent of the surrounding dump. The last key of an object must pass is_last, as JSON allows no
// comma before the closing brace.
void append_field(std::string& out, const char* key, double value, bool is_last = false) {
  out += "      \"";
  out += key;
  out += "\": ";
  append_number(out, value);
  out += is_last ? "\n" : ",\n";
}

// The points as an array indented as the report's second level, written directly in pieces
// of about 64 kB: a ramp of thousands of points would otherwise spend most of the report's
// time building and copying a JSON value per point, and the whole text at once.
void write_points(std::ostream& stream, const rec::MeasuredColumns& c) {
  // The text is flushed only between points, so it can pass the piece size by one point; the extra
  // 1024 bytes hold that point without a reallocation.
  constexpr std::size_t kPieceBytes = 1 << 16;
  std::string out = "[";
  out.reserve(kPieceBytes + 1024);
  const bool blocked = !c.blocked_current_pA.empty();
  const bool conc = !c.conc_internal_M.empty();
  const bool blocked_sd = !c.blocked_current_sd_pA.empty();
  // Writes the pair of spread and sweep count together. Both lines end in a comma, so a pair can
  // never come last in a point; voltage_mV, which sorts after every other key, closes the object.
  const auto spread = [&](const char* sd_key, double sd, const char* count_key, int sweeps) {
    out += "      \"";
    out += sd_key;
    out += "\": ";
    if (sweeps > 1) {
      append_number(out, sd);
    } else {
      out += "null";  // a point of one sweep has no spread
    }
    out += ",\n      \"";
    out += count_key;
    out += "\": " + std::to_string(sweeps) + ",\n";
  };
  for (std::size_t i = 0; i < c.size(); ++i) {
    out += i == 0 ? "\n    {\n" : ",\n    {\n";
    // Keys in the order a JSON object of sorted keys writes them.
    if (blocked) append_field(out, "blocked_current_pA", c.blocked_current_pA[i]);
    // The blocked spread has its own column, which may be empty even when the control current has
    // one, hence the second test.
    if (c.has_sd() && blocked_sd) {
      spread("blocked_current_sd_pA", c.blocked_current_sd_pA[i], "blocked_sweeps_averaged",
             c.blocked_sweeps_averaged[i]);
    }
    if (conc) {
      append_field(out, "conc_external_M", c.conc_external_M[i]);
      append_field(out, "conc_internal_M", c.conc_internal_M[i]);
    }
    append_field(out, "current_pA", c.current_pA[i]);
    if (c.has_sd()) spread("current_sd_pA", c.current_sd_pA[i], "sweeps_averaged", c.sweeps_averaged[i]);
    append_field(out, "voltage_mV", c.voltage_mV[i], true);
    out += "    }";
    // The size is tested after a whole point; the remainder, with the closing bracket, goes out
    // after the loop.
    if (out.size() >= kPieceBytes) {
      stream.write(out.data(), static_cast<std::streamsize>(out.size()));
      out.clear();
    }
  }
  // Without points the array is "[]" on one line, as the JSON library's indented dump writes an
  // empty array.
  out += c.size() == 0 ? "]" : "\n  ]";
  stream.write(out.data(), static_cast<std::streamsize>(out.size()));
}

// The tree form of write_points: a key added or made conditional here needs the same change there,
// at its sorted place. The library sorts the keys itself, so the order of assignment does not
// matter here.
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

// Any type other than the two blocked ones is reported as MVPA.
const char* curve_type_name(std::uint8_t type) {
  return type == RAW_WOOD ? "WOODHULL" : type == RAW_MULTWOOD ? "MULTWOOD" : "MVPA";
}

}  // namespace

// One blocked recording may come without a concentration, giving a plain pair of currents; two or
// more need one each, since nothing else tells them apart. Concentrations without blocked
// recordings fail the first test, as the counts differ.
std::optional<std::string> iv_request_problem(const IvRequest& request) {
  if (!request.conc_M.empty() && request.conc_M.size() != request.blocked.size()) {
    return "give one --conc for each --blocked recording";
  }
  if (request.conc_M.empty() && request.blocked.size() > 1) {
    return "several --blocked recordings need their --conc";
  }
  // The concentrations go into the curve file, whose reader takes 0 to 100 M.
  for (const double conc : request.conc_M) {
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(conc >= 0.0 && conc <= kMaxConcentration_M)) {
      return fmt::format("--conc takes blocker concentrations from 0 to {} M (got {})",
                         kMaxConcentration_M, conc);
    }
  }
  return std::nullopt;
}

// Expects a request that iv_request_problem has accepted: the concentrations are indexed by
// blocked recording without a further check.
IvMade make_iv(const IvRequest& request) {
  IvMade made;
  // Only the channel measured is converted, and of it the part of each sweep measured.
  rec::ReadRequest read;
  read.only_channel = request.options.channel;
  // The callback holds the request by reference and is used for every recording read below, so
  // each file's measured part is worked out from its own header with the same options.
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
  // Each blocked recording lives for one turn of the loop and only its curve is kept, so the
  // samples of several long files are not held at once.
  for (std::size_t k = 0; k < request.blocked.size(); ++k) {
    const rec::Recording r = rec::read_recording(request.blocked[k], read);
    blocked.push_back(
        {rec::make_iv_curve(r, request.options), request.conc_M.empty() ? 0.0 : request.conc_M[k]});
  }
  const bool is_ramp = request.options.is_ramp;
  // Without concentrations there is a single blocked curve, so taking the front one loses nothing,
  // and the 0.0 stored beside it is not passed on. With them, every curve goes in with its
  // concentration and the blocker's side.
  made.columns = request.conc_M.empty()
                     ? rec::blocked_columns(made.control, blocked.front().curve, is_ramp)
                     : rec::multiple_blocked_columns(made.control, blocked, request.side, is_ramp);
  return made;
}

nlohmann::json iv_json(const IvRequest& request, const IvMade& made, bool with_points) {
  const rec::Recording& recording = made.recording;
  const rec::IvCurve& control = made.control;
  const int channel = request.options.channel;
  // The channel number indexes the recording's channels directly, so the request must be the one
  // the recording was read with.
  const rec::Channel& ch = recording.channels[static_cast<std::size_t>(channel)];
  nlohmann::json report = {{"file", request.recording},
                           {"format", recording.format},
                           {"type", curve_type_name(made.columns.type)},
                           {"channel", {{"number", channel}, {"name", ch.name}, {"unit", ch.unit}}},
                           {"units", {{"voltage", "mV"}, {"current", "pA"}, {"time", "ms"}}},
                           {"sweeps",
                            {{"first", control.sweeps.first},
                             {"last", control.sweeps.last},
                             {"used", control.sweep_list.text()},
                             {"count", control.sweep_list.numbers.size()},
                             {"in_file", recording.sweep_count}}},
                           {"ljp_mV", control.ljp_mV},
                           {"sample_interval_ms", recording.sample_interval_ms},
                           {"measured_epoch", rec::epoch_name(control.epoch)},
                           {"window_ms", {control.window.start_ms, control.window.end_ms}},
                           {"protocol", protocol_json(recording, control)}};
  // Points, warnings and leak are left out when there are none to give, so a reader must test for
  // these keys.
  if (with_points) report["points"] = points_json(made.columns);
  if (!control.warnings.empty()) report["warnings"] = control.warnings;
  if (control.leak) {
    report["leak"] = {{"conductance_nS", control.leak->conductance_nS},
                      {"offset_pA", control.leak->offset_pA},
                      {"points", control.leak->points}};
  }
  return report;
}

void write_iv_json(std::ostream& stream, const IvRequest& request, const IvMade& made) {
  // The texts are made UTF-8 before the dump, which throws on a string that is not valid UTF-8.
  nlohmann::json report = utf8_json(iv_json(request, made, false));
  // The points go where a sorted object puts them, in place of a marker.
  constexpr const char* kMarker = "points go here";
  report["points"] = kMarker;
  const std::string text = report.dump(2);
  // The position is that of the marker's opening quote, so the text before it ends just after the
  // "points" key and its colon.
  const std::size_t at = text.find(std::string("\"") + kMarker + "\"");
  stream.write(text.data(), static_cast<std::streamsize>(at));
  write_points(stream, made.columns);
  // Skips the marker and its two quotes, 14 + 2 = 16 characters, so that the array stands where
  // the string was.
  const std::size_t rest = at + std::strlen(kMarker) + 2;
  stream.write(text.data() + rest, static_cast<std::streamsize>(text.size() - rest));
}

std::string iv_json_text(const IvRequest& request, const IvMade& made) {
  std::ostringstream text;
  write_iv_json(text, request, made);
  return std::move(text).str();
}

std::string iv_summary_header() {
  return "recording\tcurve_file\tpoints\tsweeps\tepoch\twindow_ms\tv_min_mV\tv_max_mV\t"
         "ljp_mV\tnotes\n";
}

// A null curve means the recording failed. That row leaves eight tabs after "failed", which puts
// the reason in the tenth column, under notes, and keeps the columns aligned with the header.
std::string iv_summary_row(const std::string& recording, const std::string& curve_file,
                           const rec::IvCurve* curve, const std::string& error) {
  const auto number = [](double v) {
    std::string text;
    append_number(text, v);
    return text;
  };
  if (curve == nullptr) return recording + "\tfailed\t\t\t\t\t\t\t\t" + error + '\n';
  double v_low = 0.0, v_high = 0.0;
  for (std::size_t i = 0; i < curve->points.size(); ++i) {
    const double v = curve->points[i].voltage_mV;
    // The first point sets both ends, so a curve from 20 to 80 mV is not stretched to include the
    // initial 0. A curve without points shows 0.0 for both.
    v_low = i == 0 ? v : std::min(v_low, v);
    v_high = i == 0 ? v : std::max(v_high, v);
  }
  std::string notes;
  for (const std::string& w : curve->warnings) notes += (notes.empty() ? "" : "; ") + w;
  return recording + '\t' + curve_file + '\t' + std::to_string(curve->points.size()) + '\t' +
         curve->sweep_list.text() + '\t' + rec::epoch_name(curve->epoch) + '\t' +
         number(curve->window.start_ms) + '-' + number(curve->window.end_ms) + '\t' +
         number(v_low) + '\t' + number(v_high) + '\t' + number(curve->ljp_mV) + '\t' + notes +
         '\n';
}

// With a junction potential of 10 mV, a command of -80 mV is a membrane potential of -90 mV.
std::string ljp_header_note(double ljp_mV) {
  std::string note = "ljp_mV=";
  append_number(note, ljp_mV);
  return note + " taken off the command: V_membrane = V_command - LJP";
}

std::string iv_header_note(const IvMade& made) {
  return made.control.ljp_mV == 0.0 ? std::string() : ljp_header_note(made.control.ljp_mV);
}

}  // namespace kv
