#include "cli/iv_options.h"

#include <charconv>
#include <string_view>
#include <utility>

namespace kv::cli {
namespace {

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

// Turns the text options into measuring options; the reason when one is malformed.
std::optional<std::string> parse_options(const IvArguments& a, rec::IvOptions& o) {
  o.channel = a.channel;
  o.is_ramp = a.is_ramp;
  const auto window = [](const std::string& text, const char* name,
                         std::optional<rec::TimeWindow>& out) -> std::optional<std::string> {
    if (text.empty()) return std::nullopt;
    const auto pair = number_pair(text, ',');
    if (!pair) return std::string(name) + " takes two times in ms, as T0,T1 (got \"" + text + "\")";
    out = rec::TimeWindow{pair->first, pair->second};
    return std::nullopt;
  };
  if (auto problem = window(a.window, "--window", o.window)) return problem;
  if (auto problem = window(a.baseline, "--baseline", o.baseline)) return problem;
  if (!a.sweeps.empty()) {
    // Whole sweep numbers within an int; the recording's own count bounds them later.
    const auto whole = [](std::string_view text, int& out) {
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
      return error == std::errc() && end == text.data() + text.size();
    };
    const std::string_view text = a.sweeps;
    const std::size_t cut = text.find('-', 1);
    int first = 0, last = 0;
    if (cut != std::string_view::npos && whole(text.substr(0, cut), first) &&
        whole(text.substr(cut + 1), last)) {
      o.sweeps = rec::SweepRange{first, last};
    } else if (cut == std::string_view::npos && whole(text, first)) {
      o.sweeps = rec::SweepRange{first, first};
    } else {
      return "--sweeps takes a sweep range A-B, numbered from 1 (got \"" + a.sweeps + "\")";
    }
  }
  if (!a.leak.empty()) {
    const auto pair = number_pair(a.leak, ',');
    if (!pair) return "--leak takes two voltages in mV, as V0,V1 (got \"" + a.leak + "\")";
    o.leak = rec::VoltageRange{pair->first, pair->second};
  }
  return std::nullopt;
}

}  // namespace

void add_iv_options(CLI::App& sub, IvArguments& a) {
  sub.add_option("recording", a.recording, "ABF or ATF recording (voltage clamp)")->required();
  sub.add_option("--channel", a.channel, "Input channel of the current, numbered from 0");
  sub.add_option("--window", a.window, "Measurement window in ms from the sweep start")
      ->type_name("T0,T1");
  sub.add_option("--baseline", a.baseline, "Baseline window whose mean current is subtracted")
      ->type_name("T0,T1");
  sub.add_option("--sweeps", a.sweeps, "Sweeps to use, numbered from 1")->type_name("A-B");
  sub.add_flag("--ramp", a.is_ramp, "Current along the ramp epoch, averaged over the sweeps");
  sub.add_option("--leak", a.leak, "Subtract a line fitted to the current between these mV")
      ->type_name("V0,V1");
  sub.add_option("--blocked", a.blocked, "Recording with blocker, measured the same way")
      ->type_name("RECORDING")
      ->allow_extra_args(false);
  sub.add_option("--conc", a.conc_M, "Blocker concentration of each --blocked recording")
      ->type_name("M")
      ->allow_extra_args(false);
  sub.add_option("--blocker-side", a.side, "Side of the blocker for --conc")
      ->check(CLI::IsMember({"internal", "external"}));
  sub.add_option("-o,--output", a.out, "Write the curve as a measured-curve file");
  sub.add_flag("--json", a.json, "Print the points, the protocol and the units as JSON");
}

std::optional<IvRequest> iv_request_from(const IvArguments& a, std::string& problem) {
  IvRequest request;
  if (auto malformed = parse_options(a, request.options)) {
    problem = std::move(*malformed);
    return std::nullopt;
  }
  request.recording = a.recording;
  request.blocked = a.blocked;
  request.conc_M = a.conc_M;
  request.side = a.side == "internal" ? rec::BlockerSide::Internal : rec::BlockerSide::External;
  if (auto mismatch = iv_request_problem(request)) {
    problem = std::move(*mismatch);
    return std::nullopt;
  }
  return request;
}

}  // namespace kv::cli
