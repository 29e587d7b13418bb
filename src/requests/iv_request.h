// The current-voltage curve of a voltage-clamp recording as the command line's `iv` makes it:
// the control recording measured, optionally paired with blocked recordings, and its JSON report
// (points, protocol, units).
#pragma once

#include <nlohmann/json.hpp>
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

// "file", "format", "type", "channel", "units", "sweeps", "sample_interval_ms",
// "measured_epoch", "window_ms", "protocol", "points" and, with a leak line, "leak".
nlohmann::json iv_json(const IvRequest& request, const IvMade& made);

}  // namespace kv
