// Fuzz target of the options of `iv`: argument vectors made from the bytes are read by the iv
// command's own option parser and made into its request, and an accepted request is measured
// on a small recording made here (a step and a ramp in each of five sweeps) and paired with
// it as the blocked recording, as the command does with files. Nothing may throw but the
// parser's errors and the refusals of the curve maker, and what it makes is finite.
#include <CLI/CLI.hpp>
#include <cmath>

#include "cli/iv_options.h"
#include "fuzz_check.h"
#include "io/value_limits.h"
#include "option_arguments.h"
#include "recording/command_waveform.h"
#include "recording/iv_curve.h"
#include "recording/measured_curve.h"
#include "state/capacities.h"

using kv::fuzz::require;
namespace rec = kv::rec;

namespace {

// Five sweeps of 400 samples at 0.1 ms: a step from -80 mV up by 20 mV a sweep, then a ramp
// to +50 mV; the current is ohmic (2 nS, reversal -10 mV) with a different offset per sweep.
rec::Recording small_recording() {
  rec::Recording r;
  r.path = "cell.abf";
  r.format = "ABF 2.6";
  r.sample_interval_ms = 0.1;
  r.channels = {{"IN 0", "pA", 0.0, 0.0}};
  r.sweep_count = 5;
  r.samples_per_sweep = 400;
  r.pre_sweep_samples = r.samples_per_sweep / 64;
  rec::CommandWaveform c;
  c.name = "Cmd 0";
  c.unit = "mV";
  c.holding_level = -60.0;
  c.is_epoch_driven = true;
  c.epochs = {{0, rec::EpochType::Step, -80.0, 20.0, 200, 0, 0, 0},
              {1, rec::EpochType::Ramp, 50.0, 0.0, 100, 0, 0, 0}};
  r.commands = {c};
  r.active_command = 0;
  for (int sweep = 0; sweep < r.sweep_count; ++sweep) {
    for (const float v_mV : rec::command_trace(r, r.commands[0], sweep)) {
      r.samples.push_back(static_cast<float>(2.0 * (v_mV + 10.0) + 0.5 * sweep));
    }
  }
  return r;
}

void require_finite(const std::vector<double>& values) {
  for (const double v : values) require(std::isfinite(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const rec::Recording recording = small_recording();
  const kv::fuzz::Arguments args = kv::fuzz::arguments_of(data, size, "iv");
  CLI::App app{"iv"};
  kv::cli::IvArguments a;
  kv::cli::add_iv_options(app, a);
  try {
    app.parse(args.argc(), args.argv.data());
  } catch (const CLI::Error&) {
    return 0;  // refused as a usage error, as the command line does
  }
  std::string problem;
  const auto request = kv::cli::iv_request_from(a, problem);
  if (!request) {
    require(!problem.empty());
    return 0;
  }
  // Concentrations are written into the curve, whose reader takes 0 to 100 M.
  for (const double c : request->conc_M) {
    require(std::isfinite(c) && c >= 0.0 && c <= kv::kMaxConcentration_M);
  }
  try {
    const rec::IvCurve curve = rec::make_iv_curve(recording, request->options);
    require(curve.points.size() <= static_cast<std::size_t>(kv::kMaxDataPoints));
    require(curve.sweeps.first >= 1 && curve.sweeps.last <= recording.sweep_count);
    rec::MeasuredColumns columns = rec::current_voltage_columns(curve);
    const bool is_ramp = request->options.is_ramp;
    if (!request->blocked.empty()) {
      std::vector<rec::BlockedRecording> blocked;
      for (std::size_t k = 0; k < request->blocked.size(); ++k) {
        blocked.push_back({curve, request->conc_M.empty() ? 0.0 : request->conc_M[k]});
      }
      columns = request->conc_M.empty()
                    ? rec::blocked_columns(curve, curve, is_ramp)
                    : rec::multiple_blocked_columns(curve, blocked, request->side, is_ramp);
    }
    require_finite(columns.voltage_mV);
    require_finite(columns.current_pA);
    require_finite(columns.blocked_current_pA);
    require_finite(columns.conc_internal_M);
    require_finite(columns.conc_external_M);
    require_finite(columns.current_sd_pA);
  } catch (const rec::RecordingError&) {
  }
  return 0;
}
