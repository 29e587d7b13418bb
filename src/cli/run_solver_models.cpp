// `kestrevane-cli run barrier|woodhull|pnp`: the three models beside GHK, computed in process
// as their run buttons do after the model switch, with the lists chosen on the command line
// taking part. The JSON report is built from the run's values.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/run_command.h"
#include "cli/run_views.h"
#include "models/reversal.h"
#include "runs/barrier_run.h"
#include "runs/output_files.h"
#include "runs/pnp_run.h"
#include "runs/woodhull_run.h"
#include "state/run_control.h"

namespace kv::cli {
namespace {

using nlohmann::json;

// JSON has no NaN or infinity, so a missing value and a non-finite one both become null.
json optional_number(std::optional<double> value) {
  if (value && std::isfinite(*value)) return *value;
  return nullptr;
}

json scaled(const std::vector<double>& values, double factor) {
  std::vector<double> out;
  out.reserve(values.size());
  for (double v : values) out.push_back(factor * v);
  return out;
}

// At least one list takes part; then the model is switched to as the model selector does.
bool prepare(ModelState& s, MainFigure& figure, const RunOptions& options, ModelKind model) {
  // Only the Woodhull model may go on with no list in use; for the others this stops the command
  // before the state is switched.
  if (model != ModelKind::Woodhull && lists_in_use(s).empty()) {
    print_error("no parameter list takes part: choose lists with -l");
    return false;
  }
  // The third argument is the I-V switch, the opposite of --profile.
  switch_model(s, model, !options.profile, figure, options.json);
  return true;
}

// What a run had to say beyond its curves: on standard error as warnings and in the report.
void report_warnings(const Messages& messages, json& report) {
  // Takes console messages only; popups are left to print_popups, so calling both on the same
  // messages prints none twice. Trailing newlines are cut, "text\n\n" becoming "text", and the
  // "warnings" key is absent when there is nothing to tell.
  std::vector<std::string> lines;
  for (const Message& m : messages.items()) {
    if (m.kind != Message::Kind::Console) continue;
    std::string text = m.text;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    print_error("warning: " + text);
    lines.push_back(text);
  }
  if (!lines.empty()) report["warnings"] = lines;
}

void print_popups(const Messages& messages) {
  for (const Message& m : messages.items()) {
    if (m.kind == Message::Kind::Popup) print_error(m.title + ": " + m.text);
  }
}

// Each list's curve as drawn: the current of all channels (barrier) or of the pore (PNP).
json lists_report(const std::vector<ListRunCurves>& lists, double channels) {
  // The stored currents are per channel: with 100 channels, 0.5 pA is reported as 50 pA. Voltages
  // and the reversal potential do not depend on that factor and go out unscaled.
  json all = json::array();
  for (const ListRunCurves& l : lists) {
    all.push_back({{"list", l.list},
                   {"points", l.voltage_mV.size()},
                   {"x_mV", l.voltage_mV},
                   {"current_pA", scaled(l.current_pA, channels)},
                   {"vrev_mV", optional_number(l.vrev_mV)}});
  }
  return all;
}

// The checks come first, then the computation, and only then the drawing and the report, which
// read what the drawing step stored in the state.
int run_barrier(ModelState& s, MainFigure& figure, const RunOptions& options, json& report,
                std::optional<double>& vrev, const RunControl& control) {
  if (options.profile) {
    print_error("--profile is for the PNP model only");
    return kExitUsage;
  }
  if (!prepare(s, figure, options, ModelKind::Barrier)) return kExitFailure;
  if (!values_fit_for_run(s, ModelKind::Barrier)) return kExitFailure;
  // The two-argument overload is the computation itself, not a recursive call.
  BarrierRunResult run = run_barrier(barrier_request(s), control);
  if (run.is_stopped) return kExitFailure;
  print_popups(run.messages);
  report_warnings(run.messages, report);
  // Tested after the messages are out, so a run that gives no curves still tells why.
  if (run.lists.empty()) return kExitFailure;
  Messages shown;  // popups were printed above
  // Console messages were reported above too; emptying the result keeps show_barrier from printing
  // any of them again.
  run.messages = shown;
  show_barrier(s, figure, run, options.json);
  // Must follow show_barrier, which stores this run's curves in last_run; earlier, the report
  // would hold those of the run before.
  report["lists"] = lists_report(s.last_run.lists, s.barrier_num_channels);
  vrev = zero_crossing(s.x.data(), s.current.data(), s.barrier_num_iv_pts);
  if (options.flux) show_barrier_flux(s, figure, options.json);
  return kExitOk;
}

// Unlike the barrier run, this one leaves its messages to show_woodhull and reports no separate
// lists, only a second reversal potential for the blocked curve.
int run_woodhull(ModelState& s, MainFigure& figure, const RunOptions& options, json& report,
                 std::optional<double>& vrev, const RunControl& control) {
  if (options.flux || options.profile) {
    print_error("the Woodhull model has current-voltage curves only");
    return kExitUsage;
  }
  if (!prepare(s, figure, options, ModelKind::Woodhull)) return kExitFailure;
  if (!values_fit_for_run(s, ModelKind::Woodhull)) return kExitFailure;
  const WoodhullRunResult run = run_woodhull(woodhull_request(s), control);
  if (run.is_stopped) return kExitFailure;
  // Called before the test for curves, so that the messages of a run without them are still
  // printed.
  show_woodhull(s, figure, run, options.json);
  if (!run.curves) return kExitFailure;
  vrev = zero_crossing(s.x.data(), s.current.data(), s.woodhull_num_iv_pts);
  report["vrev_blocked_mV"] =
      optional_number(zero_crossing(s.x.data(), s.blocked_current.data(), s.woodhull_num_iv_pts));
  return kExitOk;
}

// Each used list's own results.
json pnp_lists_report(const std::vector<ListRunCurves>& lists, bool iv_mode) {
  // The two modes give entries of different shape: voltage and current with a reversal potential
  // in I-V mode, potential and concentrations along the position in profile mode.
  json all = json::array();
  for (const ListRunCurves& l : lists) {
    json entry{{"list", l.list}};
    if (iv_mode) {
      entry["points"] = l.voltage_mV.size();
      entry["x_mV"] = l.voltage_mV;
      entry["current_pA"] = l.current_pA;
      entry["vrev_mV"] = optional_number(l.vrev_mV);
    } else {
      entry["points"] = l.position_A.size();
      entry["position_A"] = l.position_A;
      entry["potential_mV"] = l.potential_mV;
      // Concentrations share the grid of the potential, so the same positions are given under both
      // keys.
      entry["concentration_position_A"] = l.position_A;
      entry["cation_M"] = l.cation_M;
      entry["anion_M"] = l.anion_M;
    }
    all.push_back(entry);
  }
  return all;
}

// This model also writes result files. They are written before anything is drawn, and a failed
// write or an incomplete run ends the command without a figure update or list report.
int run_pnp(ModelState& s, MainFigure& figure, const RunOptions& options, json& report,
            std::optional<double>& vrev, const RunControl& control) {
  if (options.flux && options.profile) {
    print_error("--flux needs the current-voltage mode: leave out --profile");
    return kExitUsage;
  }
  const bool iv_mode = !options.profile;
  if (!prepare(s, figure, options, ModelKind::Pnp)) return kExitFailure;
  if (!values_fit_for_run(s, ModelKind::Pnp, iv_mode)) return kExitFailure;
  const PnpRequest request = pnp_request(s, iv_mode);
  // Checked before the run, so a refused file name costs no computation.
  if (const auto refused = refused_result_name(request)) {
    print_error(*refused);
    return kExitFailure;
  }
  // Read before the computation, so it marks the start of the run and not that of the writing.
  const auto began = std::filesystem::file_time_type::clock::now();
  // The potential view's title gives the ramp start of the list shown when the run began.
  const double initial_voltage_V = s.list(s.current_parameter).initial_voltage;
  const PnpRunResult run = run_pnp(request, control);
  if (run.is_stopped) return kExitFailure;
  const OutputsWritten written = write_pnp_outputs(request, run, control, began);
  Messages all = run.messages;
  all.append(written.messages);
  // Reported before the failure test below, so the warnings of the run and of the writing appear
  // even when the command fails.
  report_warnings(all, report);
  if (!written.is_written || !run.is_complete) return kExitFailure;
  show_pnp(s, figure, run, iv_mode, initial_voltage_V, options.json);
  // Profile mode has no current-voltage curve to search, so vrev keeps the value the caller passed
  // in.
  if (iv_mode) vrev = zero_crossing(s.x.data(), s.current.data(), s.pnp_num_iv_pts);
  // Reached in I-V mode only, as --flux with --profile was refused at the top.
  if (options.flux) show_pnp_flux(s, figure);
  report["lists"] = pnp_lists_report(s.last_run.lists, iv_mode);
  return kExitOk;
}

// These constants exist for their initialisers, which register the models during static
// initialisation.
const bool barrier_registered = register_run_model("barrier", run_barrier);
const bool woodhull_registered = register_run_model("woodhull", run_woodhull);
const bool pnp_registered = register_run_model("pnp", run_pnp);

}  // namespace
}  // namespace kv::cli
