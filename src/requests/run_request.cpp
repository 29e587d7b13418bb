/*
 * Carries a model run from the user's choices to a finished report. run_model picks a runner by
 * the model's name; the runner selects the model, checks its values, computes from a request built
 * out of the state, stores the curves back and tells the display. A RunSteps goes through these
 * steps with the state, the display and the growing outcome, and serves for one run. A stop seen
 * during the computation ends the run before any new curve is stored. Choices of lists and
 * temperature must be in the state before run_model, because the requests are built from it.
 */
#include "requests/run_request.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "io/result_store.h"
#include "models/charge_profile.h"
#include "models/ghk.h"
#include "models/reversal.h"
#include "requests/run_report_json.h"
#include "runs/barrier_run.h"
#include "runs/ghk_run.h"
#include "runs/output_files.h"
#include "runs/pnp_run.h"
#include "runs/run_request.h"
#include "runs/run_rules.h"
#include "state/curve_rules.h"

namespace kv {
namespace {

using nlohmann::json;

// A run under way: the state it works on, its display, and the outcome it builds (every message
// collected there as well as shown).
struct RunSteps {
  // The state and the display belong to the caller and must outlive the run; changes made to the
  // state stay after a failure.
  ModelState& state;
  RunDisplay& display;
  ModelRunOutcome outcome;

  void say(const Messages& messages) {
    outcome.messages.append(messages);
    display.messages(messages);
  }
  // Console lines as warnings, on the display and in the report.
  void warn(const Messages& messages) {
    std::vector<std::string> lines;
    for (const Message& m : messages.items()) {
      // Other kinds, such as popups, give no warning line but still reach the outcome's messages
      // below.
      if (m.kind != Message::Kind::Console) continue;
      std::string text = m.text;
      while (!text.empty() && text.back() == '\n') text.pop_back();
      display.warning(text);
      lines.push_back(text);
    }
    outcome.messages.append(messages);
    // The first push creates the "warnings" array, so a run without warnings has no such field in
    // its report.
    for (std::string& line : lines) outcome.report["warnings"].push_back(std::move(line));
  }
  // Moves the outcome out, so nothing may be added to it afterwards; the runners return the result
  // at once.
  ModelRunOutcome end(RunEnd how, std::string error = {}) {
    outcome.end = how;
    outcome.error = std::move(error);
    return std::move(outcome);
  }
};

// A ramp longer than the simulated store holds: the store keeps its first voltages, and the
// run says so, naming the list, the ramp and the last voltage kept. `computed` voltages were
// computed (the report's lists hold them all when `in_lists`), the first `stored` are kept.
void note_cut_ramp(RunSteps& r, const ParamList& l, int k, std::size_t computed,
                   std::size_t stored, double last_stored_mV, bool in_lists) {
  // The ramp may be entered in either direction; the tests below work on its ends in rising order.
  const double high_V = std::fmax(l.initial_voltage, l.final_voltage);
  const double low_V = std::fmin(l.initial_voltage, l.final_voltage);
  const double step_V = std::fabs(l.voltage_step);
  const bool is_cut_in_store = stored < computed;
  // A run that itself ends at the store's limit computes no more than is stored, so the cut shows
  // only in a full store with room for another step. With a last voltage of 90 mV, a step of 10 mV
  // and an end at 100 mV, 0.09 + 0.01 V still fits, so a voltage is missing. The 1e-9 V absorbs
  // rounding.
  const bool is_cut_in_run = stored == static_cast<std::size_t>(kMaxSimulatedPoints) &&
                             last_stored_mV / 1000.0 + step_V <= high_V + 1e-9;
  if (!is_cut_in_store && !is_cut_in_run) return;
  // Counts both ends: from -100 to 100 mV by 10 mV, 0.2 / 0.01 makes 20 steps and so 21 voltages.
  // The 1e-9 keeps a quotient just under a whole number from losing one. The step must not be
  // zero.
  const auto whole = static_cast<long long>(std::floor((high_V - low_V) / step_V + 1e-9)) + 1;
  std::string text = fmt::format(
      "list {}: the ramp from {:g} to {:g} mV by {:g} mV has {} voltages; the curve holds the "
      "first {} (up to {:g} mV)",
      k, low_V * 1000.0, high_V * 1000.0, step_V * 1000.0, whole, stored, last_stored_mV);
  if (is_cut_in_store && in_lists) text += fmt::format(", the report's lists all {}", computed);
  Messages note;
  note.console(text + "\n");
  r.warn(note);
}

// The model selected as its selector does: the PNP model recomputes its pore-wall charge
// profile, the Woodhull model works on list 1.
void select_model(RunSteps& r, ModelKind model, bool iv_mode) {
  ModelState& s = r.state;
  s.active_model = model;
  if (model == ModelKind::Pnp) {
    redistribute_charge_x(s);
    compute_charge_profile(s);
  }
  // Reversal potentials belong to the model whose curve they were read from.
  s.shown_model = s.active_model;
  if (model == ModelKind::Woodhull) s.current_parameter = 1;
  // Comes last, so that the hook finds the model, its charge profile and the shown list already
  // set.
  r.display.model_selected(s, iv_mode);
}

// The model selected, its values checked; the failure when a value is out of range or, for
// the models of several lists, none takes part.
std::optional<std::string> prepare(RunSteps& r, ModelKind model, bool iv_mode) {
  // The Woodhull and GHK models work on list 1 whether or not it is in use, so they pass without
  // this test. It precedes the selection, so this failure leaves the active model as it was.
  if (model != ModelKind::Woodhull && model != ModelKind::Ghk && lists_in_use(r.state).empty()) {
    return "no parameter list takes part: choose lists with -l";
  }
  select_model(r, model, iv_mode);
  // The model stays selected when this check fails. The flag set below lets the caller tell bad
  // values from other failures.
  const std::vector<OutOfRange> problems = check_run_values(r.state, model, iv_mode);
  r.outcome.is_out_of_range = !problems.empty();
  if (!problems.empty()) return describe_out_of_range(problems);
  return std::nullopt;
}

ModelRunOutcome run_ghk_model(RunSteps& r, const RunChoices& c, const RunControl& control) {
  ModelState& s = r.state;
  if (auto failure = prepare(r, ModelKind::Ghk, true)) return r.end(RunEnd::Failed, *failure);
  const ghk::Run run = run_ghk(ghk_request(s), control);
  // run_ghk looks for a stop only before it computes; one asked for during the computation takes
  // effect here, before the stored curve is touched.
  if (control.stop_requested()) return r.end(RunEnd::Stopped);
  r.say(run.messages);
  if (!run.curve) return r.end(RunEnd::Failed);
  // Must precede store_curve, so that the curve kept is the one from before this run.
  keep_previous_curve(s, KeepForm::Full);
  s.current_parameter = 1;
  ghk::store_curve(s, *run.curve);
  // Without this test, n - 1 would wrap around for a curve of no points.
  if (s.GHK_num_iv_pts > 0) {
    const auto n = static_cast<std::size_t>(s.GHK_num_iv_pts);
    // The same count is given as computed and stored, so only the test for a full store with steps
    // left can raise the note.
    note_cut_ramp(r, s.list(1), 1, n, n, s.x[n - 1], false);
  }
  r.display.curve_stored(s, RunView::GhkCurrent, nullptr, 1);
  r.outcome.report["vrev_mV"] =
      optional_number(zero_crossing(s.x.data(), s.current.data(), s.GHK_num_iv_pts));
  if (c.flux) {
    // No flux is stored here: the data type alone makes curve_json report the three fluxes in
    // place of the current.
    s.DATATYPE = CURVE_FLUX3;
    r.display.curve_stored(s, RunView::GhkFlux, nullptr, 1);
  }
  return r.end(RunEnd::Done);
}

ModelRunOutcome run_barrier_model(RunSteps& r, const RunChoices& c, const RunControl& control) {
  ModelState& s = r.state;
  // Refused before prepare, so the state is unchanged.
  if (c.profile) return r.end(RunEnd::Refused, "--profile is for the PNP model only");
  if (auto failure = prepare(r, ModelKind::Barrier, true)) return r.end(RunEnd::Failed, *failure);
  BarrierRunResult run = run_barrier(barrier_request(s), control);
  if (run.is_stopped) return r.end(RunEnd::Stopped);
  // warn passes only console lines to the display, so popups are sent to it separately. They enter
  // the outcome once, through warn.
  Messages popups;
  for (const Message& m : run.messages.items()) {
    if (m.kind == Message::Kind::Popup) popups.popup(m.title, m.text);
  }
  r.display.messages(popups);
  r.warn(run.messages);
  // Tested after the messages have gone out, since they hold the reason for the failure.
  if (run.lists.empty()) return r.end(RunEnd::Failed);
  for (const ListRunCurves& list : run.lists) {
    if (list.voltage_mV.empty()) continue;
    // At least 1, because empty curves were skipped above, so stored - 1 is a valid index.
    const std::size_t stored =
        std::min(list.voltage_mV.size(), static_cast<std::size_t>(kMaxSimulatedPoints));
    note_cut_ramp(r, s.list(list.list), list.list, list.voltage_mV.size(), stored,
                  list.voltage_mV[stored - 1], true);
  }

  // The curves are moved into the state, so run.lists must not be read from here on; `lists`
  // refers to the state's vector.
  s.last_run = {kv::RunModel::Barrier, true, std::move(run.lists)};
  const std::vector<ListRunCurves>& lists = s.last_run.lists;
  r.display.view_begun(s, RunView::BarrierCurrent);
  // The lists take turns in the same store. A display must use a curve during its hook, and the
  // last list's curve is what remains after the loop.
  for (const ListRunCurves& list : lists) {
    // Macroscopic current: one channel's current times the number of channels.
    s.barrier_num_iv_pts = store_current_results(s, result_points(list.voltage_mV, list.current_pA),
                                                 s.barrier_num_channels, CURVE_CURRENT);
    r.display.curve_stored(s, RunView::BarrierCurrent, &list, lists.size());
  }
  s.current_parameter = first_used_fitlist(s);
  r.outcome.report["lists"] = lists_current_json(lists, s.barrier_num_channels);
  // Read from the store, so this is the crossing of the last list; each list's own crossing is in
  // its entry of "lists".
  r.outcome.report["vrev_mV"] =
      optional_number(zero_crossing(s.x.data(), s.current.data(), s.barrier_num_iv_pts));
  if (!c.flux) return r.end(RunEnd::Done);

  r.display.view_begun(s, RunView::BarrierFlux);
  for (const ListRunCurves& list : lists) {
    // Fluxes of one channel: the number of channels is not applied.
    s.barrier_num_iv_pts = store_flux_results(
        s, result_points(list.voltage_mV, list.flux1_1e6_per_s, &list.flux2_1e6_per_s));
    r.display.curve_stored(s, RunView::BarrierFlux, &list, lists.size());
  }
  Messages notes;
  for (const auto& [ion, valence] : {std::pair{1, s.barrier_valence1}, {2, s.barrier_valence2}}) {
    if (whole_valence(valence) == 0.0) {
      notes.console("Ion " + std::to_string(ion) +
                    " has valence 0: its flux cannot be derived from its current and is shown "
                    "as 0.\n");
    }
  }
  r.say(notes);
  return r.end(RunEnd::Done);
}

ModelRunOutcome run_woodhull_model(RunSteps& r, const RunChoices& c, const RunControl& control) {
  ModelState& s = r.state;
  if (c.flux || c.profile) {
    return r.end(RunEnd::Refused, "the Woodhull model has current-voltage curves only");
  }
  if (auto failure = prepare(r, ModelKind::Woodhull, true)) return r.end(RunEnd::Failed, *failure);
  const WoodhullRunResult run = run_woodhull(woodhull_request(s), control);
  if (run.is_stopped) return r.end(RunEnd::Stopped);
  // Appended without being shown: take_woodhull_run gives the same messages to the display, and
  // say would show them twice.
  r.outcome.messages.append(run.messages);
  if (!take_woodhull_run(s, run, r.display)) return r.end(RunEnd::Failed);
  const int n = s.woodhull_num_iv_pts;
  if (n > 0) {
    // run.curves is set here, because take_woodhull_run returns false without it.
    note_cut_ramp(r, s.list(1), 1, run.curves->voltage_mV.size(), static_cast<std::size_t>(n),
                  s.x[static_cast<std::size_t>(n - 1)], false);
  }
  r.outcome.report["vrev_mV"] = optional_number(zero_crossing(s.x.data(), s.current.data(), n));
  r.outcome.report["vrev_blocked_mV"] =
      optional_number(zero_crossing(s.x.data(), s.blocked_current.data(), n));
  return r.end(RunEnd::Done);
}

ModelRunOutcome run_pnp_model(RunSteps& r, const RunChoices& c, const RunControl& control) {
  ModelState& s = r.state;
  if (c.flux && c.profile) {
    return r.end(RunEnd::Refused, "--flux needs the current-voltage mode: leave out --profile");
  }
  const bool iv_mode = !c.profile;
  if (auto failure = prepare(r, ModelKind::Pnp, iv_mode)) return r.end(RunEnd::Failed, *failure);
  const PnpRequest request = pnp_request(s, iv_mode);
  if (c.write_result_files) {
    // Names are checked first, so that a refused one ends the run before the computation rather
    // than after it.
    if (const auto refused = refused_result_name(request)) return r.end(RunEnd::Failed, *refused);
  }
  // Taken before the computation: write_pnp_outputs compares it with the old files' modification
  // times to report a file written meanwhile by another run. Both times come from the file clock.
  const auto began = std::filesystem::file_time_type::clock::now();
  const PnpRunResult run = run_pnp(request, control);
  if (run.is_stopped) return r.end(RunEnd::Stopped);
  Messages all = run.messages;
  // Stays true when no files are wanted, so that leaving them out does not count as a failure.
  bool is_written = true;
  if (c.write_result_files) {
    const OutputsWritten written = write_pnp_outputs(request, run, control, began);
    all.append(written.messages);
    is_written = written.is_written;
  }
  // Comes before both failure returns below, so the messages of the run and of the writing reach
  // the display and the report either way.
  r.warn(all);
  if (!is_written) return r.end(RunEnd::Failed);

  // A run with voltages left out keeps the curves it has, but fails.
  s.last_run = {kv::RunModel::Pnp, iv_mode, pnp_run_curves(run)};
  if (!run.is_complete) return r.end(RunEnd::Failed);
  s.current_parameter = first_used_fitlist(s);
  const std::vector<ListRunCurves>& lists = s.last_run.lists;
  const RunView view = iv_mode ? RunView::PnpCurrent : RunView::PnpProfile;
  r.display.view_begun(s, view);
  for (const ListRunCurves& list : lists) {
    // Single-channel current: the PNP pore is one channel. The profiles are not stored.
    if (iv_mode) {
      s.pnp_num_iv_pts = store_current_results(s, result_points(list.voltage_mV, list.current_pA),
                                               1.0, CURVE_CURRENT);
    }
    r.display.curve_stored(s, view, &list, lists.size());
  }
  // Profiles have no current-voltage curve to take a crossing from.
  r.outcome.report["vrev_mV"] =
      iv_mode ? optional_number(zero_crossing(s.x.data(), s.current.data(), s.pnp_num_iv_pts))
              : json(nullptr);
  // Implies the ramp, since flux together with profile was refused at the start.
  if (c.flux) {
    r.display.view_begun(s, RunView::PnpFlux);
    for (const ListRunCurves& list : lists) {
      s.pnp_num_iv_pts = store_flux_results(
          s, result_points(list.voltage_mV, list.flux1_1e6_per_s, &list.flux2_1e6_per_s));
      r.display.curve_stored(s, RunView::PnpFlux, &list, lists.size());
    }
  }
  r.outcome.report["lists"] = pnp_lists_json(lists, iv_mode);
  return r.end(RunEnd::Done);
}

}  // namespace

bool is_run_model_name(std::string_view name) {
  return std::find(std::begin(kRunModelNames), std::end(kRunModelNames), name) !=
         std::end(kRunModelNames);
}

void apply_run_choices(ModelState& state, const RunChoices& choices) {
  if (choices.temperature_K) state.temperature = *choices.temperature_K;
  if (choices.lists.empty()) return;
  state.use_paramlist.fill(0);
  // The numbers index the array directly, so each must already be a valid list number; a repeated
  // one changes nothing.
  for (int k : choices.lists) state.use_paramlist[static_cast<std::size_t>(k)] = 1;
  state.current_parameter = first_used_fitlist(state);
}

bool take_woodhull_run(ModelState& s, const WoodhullRunResult& run, RunDisplay& display) {
  display.view_begun(s, RunView::WoodhullCurrent);
  // Shown before the test for curves, so that a run without any still says why.
  display.messages(run.messages);
  if (!run.curves) return false;
  const WoodhullCurves& c = *run.curves;
  // Keeps the current as computed; the store below receives it together with the number of
  // channels.
  s.last_woodhull = {c.voltage_mV, c.unblocked_pA};
  const int n = s.woodhull_num_iv_pts = store_current_results(
      s, result_points(c.voltage_mV, c.unblocked_pA), s.woodhull_num_channels, CURVE_WOODHULL);
  // store_current_results is given only the unblocked current, so the blocked one is added here,
  // up to the n points stored. Binding energies are read only when the run has them.
  for (int i = 0; i < n; ++i) {
    const auto j = static_cast<std::size_t>(i);
    s.blocked_current[j] = c.blocked_current_pA[j];
    if (c.has_binding_energy) s.woodhull_G[j] = c.binding_energy_kcal[j];  // kcal/mol
  }
  // A curve without a crossing leaves woodhull_vrev as it was.
  if (const auto vrev = GetVReversal(s, n).current_mV) s.woodhull_vrev = *vrev;
  display.curve_stored(s, RunView::WoodhullCurrent, nullptr, 1);
  return true;
}

ModelRunOutcome run_model(ModelState& state, const RunChoices& choices, const RunControl& control,
                          RunDisplay& display) {
  RunSteps r{state, display, {}};
  ModelRunOutcome outcome;
  if (choices.model == "ghk") {
    outcome = run_ghk_model(r, choices, control);
  } else if (choices.model == "barrier") {
    outcome = run_barrier_model(r, choices, control);
  } else if (choices.model == "woodhull") {
    outcome = run_woodhull_model(r, choices, control);
  } else if (choices.model == "pnp") {
    outcome = run_pnp_model(r, choices, control);
  } else {
    outcome.end = RunEnd::Refused;
    outcome.error =
        "the model to run is ghk, barrier, woodhull or pnp, not '" + choices.model + "'";
  }
  // A run that ends otherwise returns without the common fields, with whatever its report already
  // holds, such as warnings.
  if (outcome.end != RunEnd::Done) return outcome;
  json& report = outcome.report;
  report["model"] = choices.model;
  report["points"] = state.num_simulated_pts;
  report["datatype"] = state.DATATYPE;
  // Describes the store as the last step left it: after a ramp over several lists the last list's
  // curve, and after a flux run the fluxes.
  report["curve"] = curve_json(state);
  return outcome;
}

}  // namespace kv
