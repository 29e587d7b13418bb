/*
 * Declares the options of iv and turns their typed text into a measuring request. CLI11 fills an
 * IvArguments; iv_request_from then parses the text options, copies the rest and has
 * iv_request_problem judge the finished request. In read_window and parse_options an empty result
 * means success and a string is the reason for refusal. number_pair is the other way round: its
 * empty result means malformed text.
 */
#include "cli/iv_options.h"

#include <cmath>
#include <utility>

#include "io/number_text.h"
#include "recording/sweep_list.h"

namespace kv::cli {
namespace {

// "A,B" as two finite numbers; nothing when it is not that.
std::optional<std::pair<double, double>> number_pair(const std::string& text, char separator) {
  // The search starts at the second character, so a separator in first place is never taken as the
  // cut. "-80,-20" is cut at index 3 into -80 and -20.
  const std::size_t cut = text.find(separator, 1);
  if (cut == std::string::npos) return std::nullopt;
  const std::optional<double> a = numtext::read_number(std::string_view(text).substr(0, cut));
  const std::optional<double> b = numtext::read_number(std::string_view(text).substr(cut + 1));
  if (!a || !b) return std::nullopt;
  return std::pair{*a, *b};
}

// A window of the sweep, T0 < T1 from its first sample; the reason when it is not that.
std::optional<std::string> read_window(const std::string& text, const char* name,
                                       std::optional<rec::TimeWindow>& out) {
  // No text means the option was not given: the window stays unset, which is no error.
  if (text.empty()) return std::nullopt;
  const auto pair = number_pair(text, ',');
  if (!pair) return std::string(name) + " takes two times in ms, as T0,T1 (got \"" + text + "\")";
  if (pair->first < 0.0) {
    return std::string(name) + " starts at the sweep's first sample or later: T0 >= 0 (got \"" +
           text + "\")";
  }
  // A window of no length is refused too: "10,10" fails, "10,30" passes.
  if (!(pair->second > pair->first)) {
    return std::string(name) + " must end after it starts: T1 > T0 (got \"" + text + "\")";
  }
  out = rec::TimeWindow{pair->first, pair->second};
  return std::nullopt;
}

// Turns the text options into measuring options; the reason when one is malformed.
std::optional<std::string> parse_options(const IvArguments& a, rec::IvOptions& o) {
  if (a.channel < 0) {
    return "--channel takes an input channel numbered from 0 (got " + std::to_string(a.channel) +
           ")";
  }
  // Fields are filled as the checks go, so after a later refusal o is half set; iv_request_from
  // then drops the whole request.
  o.channel = a.channel;
  o.is_ramp = a.is_ramp;
  if (auto problem = read_window(a.window, "--window", o.window)) return problem;
  if (auto problem = read_window(a.baseline, "--baseline", o.baseline)) return problem;
  if (!a.sweeps.empty()) {
    std::string problem;
    o.sweeps = rec::parse_sweep_list(a.sweeps, problem);
    if (!o.sweeps) return problem;
  }
  if (!a.leak.empty()) {
    const auto pair = number_pair(a.leak, ',');
    if (!pair) return "--leak takes two voltages in mV, as V0,V1 (got \"" + a.leak + "\")";
    // The order is by signed value, not by size: "-100,-60" passes and "-60,-100" is refused.
    if (!(pair->second > pair->first)) {
      return "--leak takes the lower voltage first: V0 < V1 (got \"" + a.leak + "\")";
    }
    o.leak = rec::VoltageRange{pair->first, pair->second};
  }
  if (!a.ljp.empty()) {
    const std::optional<double> ljp = numtext::read_number(a.ljp);
    // The limits themselves are accepted, and the sign is kept.
    if (!ljp || std::abs(*ljp) > rec::kMaxJunctionPotential_mV) {
      return "--ljp takes the liquid-junction potential in mV, within +-" +
             std::to_string(static_cast<int>(rec::kMaxJunctionPotential_mV)) + " (got \"" + a.ljp +
             "\")";
    }
    o.ljp_mV = *ljp;
  }
  return std::nullopt;
}

}  // namespace

void add_iv_options(CLI::App& sub, IvArguments& a) {
  sub.add_option("recording", a.recordings,
                 "ABF or ATF recordings (voltage clamp); several give one curve each")
      ->required();
  sub.add_option("--channel", a.channel, "Input channel of the current, numbered from 0");
  sub.add_option("--window", a.window, "Measurement window in ms from the sweep start")
      ->type_name("T0,T1");
  sub.add_option("--baseline", a.baseline, "Baseline window whose mean current is subtracted")
      ->type_name("T0,T1");
  sub.add_option("--sweeps", a.sweeps, "Sweeps to use, numbered from 1, as 1-5,7,9-12")
      ->type_name("LIST");
  sub.add_flag("--ramp", a.is_ramp, "Current along the ramp epoch, averaged over the sweeps");
  sub.add_option("--leak", a.leak, "Subtract a line fitted to the current between these mV")
      ->type_name("V0,V1");
  sub.add_option("--ljp", a.ljp,
                 "Liquid-junction potential taken off the command: V_membrane = V_command - LJP")
      ->type_name("MV");
  // One value per --blocked: without allow_extra_args(false) a vector option also takes the words
  // after its value, so in "iv --blocked b.abf a.abf" the control a.abf would become a second
  // blocked recording.
  sub.add_option("--blocked", a.blocked, "Recording with blocker, measured the same way")
      ->type_name("RECORDING")
      ->allow_extra_args(false);
  sub.add_option("--conc", a.conc_M, "Blocker concentration of each --blocked recording")
      ->type_name("M")
      ->allow_extra_args(false);
  // The check also serves iv_request_from, which takes any side other than "internal" as external.
  sub.add_option("--blocker-side", a.side, "Side of the blocker for --conc")
      ->check(CLI::IsMember({"internal", "external"}));
  sub.add_option("-o,--output", a.out,
                 "Write the curve as a measured-curve file; with several recordings, the folder "
                 "for one curve file each and summary.tsv");
  sub.add_flag("--json", a.json, "Print the points, the protocol and the units as JSON");
}

std::optional<IvRequest> iv_request_from(const IvArguments& a, const std::string& recording,
                                         std::string& problem) {
  IvRequest request;
  if (auto malformed = parse_options(a, request.options)) {
    problem = std::move(*malformed);
    return std::nullopt;
  }
  request.recording = recording;
  request.blocked = a.blocked;
  request.conc_M = a.conc_M;
  request.side = a.side == "internal" ? rec::BlockerSide::Internal : rec::BlockerSide::External;
  // Comes last, as it judges the blocked recordings against their concentrations and needs both
  // filled in.
  if (auto mismatch = iv_request_problem(request)) {
    problem = std::move(*mismatch);
    return std::nullopt;
  }
  return request;
}

std::optional<IvRequest> iv_request_from(const IvArguments& a, std::string& problem) {
  // front() on an empty vector is undefined, so a missing recording becomes an empty name.
  return iv_request_from(a, a.recordings.empty() ? std::string() : a.recordings.front(), problem);
}

}  // namespace kv::cli
