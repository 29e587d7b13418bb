// The current-voltage curve of a voltage-clamp recording as the command line's `iv` makes it:
// the control recording measured, optionally paired with blocked recordings, and its JSON report
// (points, protocol, units).
#pragma once

#include <nlohmann/json.hpp>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "recording/iv_curve.h"
#include "recording/measured_curve.h"
#include "recording/recording.h"

namespace kv {

struct IvRequest {
  std::string recording;
  rec::IvOptions options;
  std::vector<std::string> blocked;  // recordings with blocker, measured the same way
  std::vector<double> conc_M;        // blocker concentration of each blocked recording
  rec::BlockerSide side = rec::BlockerSide::External;
};

// Why the blocked recordings and their concentrations do not go together (a usage error).
std::optional<std::string> iv_request_problem(const IvRequest& request);

struct IvMade {
  rec::Recording recording;
  rec::IvCurve control;
  rec::MeasuredColumns columns;  // MVPA, or WOOD / MULTWOOD with blocked recordings
};

// Reads and measures the recordings; throws rec::RecordingError naming the file and the fault.
IvMade make_iv(const IvRequest& request);

// "file", "format", "type", "channel", "units", "sweeps", "ljp_mV", "sample_interval_ms",
// "measured_epoch", "window_ms", "protocol", "points" (unless left out), with a leak line
// "leak", and "warnings" where the curve has any.
nlohmann::json iv_json(const IvRequest& request, const IvMade& made, bool with_points = true);

// The same report as JSON text indented by two, its texts made UTF-8, the points written
// without building a JSON value for each: as fast as the text curve on long ramps.
void write_iv_json(std::ostream& stream, const IvRequest& request, const IvMade& made);
std::string iv_json_text(const IvRequest& request, const IvMade& made);

// The summary table of several recordings measured alike: a header line, then one line per
// recording (tab-separated): its curve file, points, sweeps, epoch, window, voltage range,
// junction potential and warnings, or "failed" and the reason.
std::string iv_summary_header();
std::string iv_summary_row(const std::string& recording, const std::string& curve_file,
                           const rec::IvCurve* curve, const std::string& error);

// The note for the header line of the curve file: the junction potential taken off; empty
// without one.
std::string iv_header_note(const IvMade& made);
// "ljp_mV=10.0 taken off the command: V_membrane = V_command - LJP"
std::string ljp_header_note(double ljp_mV);

}  // namespace kv
