// A model run as the command line's `run` and the Python module ask for it: the lists and the
// temperature chosen put into the state, the model selected as its selector does, the values
// checked, the run computed, its results stored in the state as the run buttons store them, and
// the report of `run --json` built from them. What the run shows along the way (the command
// line's main graph and console) is left to a RunDisplay.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runs/woodhull_run.h"
#include "state/messages.h"
#include "state/model_state.h"
#include "state/run_control.h"
#include "state/run_results.h"

namespace kv {

// The models a run takes, by the names the user types.
inline constexpr std::string_view kRunModelNames[] = {"barrier", "ghk", "pnp", "woodhull"};
bool is_run_model_name(std::string_view name);

struct RunChoices {
  std::string model;       // one of kRunModelNames
  std::vector<int> lists;  // lists that take part instead of the file's; empty: the file's
  std::optional<double> temperature_K;  // main panel's temperature; default: the file's (296.0 K)
  bool flux = false;                    // flux-voltage curves instead of the current
  bool profile = false;                 // PNP: profiles along the pore instead of the ramp
  bool write_result_files = true;       // PNP: the result files of every list in use
};

// The lists chosen as the only ones in use (the first of them shown) and the temperature, put
// into the state.
void apply_run_choices(ModelState& state, const RunChoices& choices);

// What a run shows while it goes. Each hook comes once the state holds what it shows.
enum class RunView {
  GhkCurrent,
  GhkFlux,
  BarrierCurrent,
  BarrierFlux,
  WoodhullCurrent,
  PnpCurrent,
  PnpProfile,
  PnpFlux
};
class RunDisplay {
 public:
  virtual ~RunDisplay() = default;
  // Console lines and popups as the desktop program gives them.
  virtual void messages(const Messages& /*messages*/) {}
  // A console line of the run that the report also carries among its warnings.
  virtual void warning(const std::string& /*line*/) {}
  // The model has been selected (state.active_model); iv_mode: the PNP ramp rather than the profiles.
  virtual void model_selected(ModelState& /*state*/, bool /*iv_mode*/) {}
  virtual void view_begun(ModelState& /*state*/, RunView /*view*/) {}
  // A curve is in the state's simulated store: for the views of several lists, that of `list`
  // (one of `count`); nullptr for the GHK and Woodhull views.
  virtual void curve_stored(ModelState& /*state*/, RunView /*view*/, const ListRunCurves* /*list*/,
                            std::size_t /*count*/) {}
};

enum class RunEnd {
  Done,
  Refused,  // a malformed request, e.g. --profile with a model that has no profiles
  Failed,   // values or files that make the run impossible, or a run that gave no curve
  Stopped,  // on request: nothing more is stored or written
};

struct ModelRunOutcome {
  RunEnd end = RunEnd::Done;
  std::string error;  // the refusal or failure in words; empty where the messages say why
  bool is_out_of_range = false;  // failed because values lie outside their accepted ranges
  Messages messages;  // everything the run said, in order
  // The report of `run --json`: model, points, datatype, vrev_mV, curve and the model's own
  // fields (lists, vrev_blocked_mV, warnings).
  nlohmann::json report;
};

// Runs `choices.model` on `state` (choices already applied), polling `control`.
ModelRunOutcome run_model(ModelState& state, const RunChoices& choices, const RunControl& control,
                          RunDisplay& display);

// A Woodhull run's curves stored as its run button stores them (with the reversal potential of
// the unblocked current), and shown. False when the run gave no curve.
bool take_woodhull_run(ModelState& state, const WoodhullRunResult& run, RunDisplay& display);

}  // namespace kv
