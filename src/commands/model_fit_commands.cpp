/*
 * Runs the barrier and PNP fits to measured current-voltage curves and shows their results. Panel
 * choices and model values are read into the state, each included list is paired with its measured
 * curve, and the fit works on a snapshot of the state, in the background when a task runner
 * exists. Its finishing step stores the result among the kept fits, then refills the panel and
 * redraws the main graph from it. A kept result is shown in the panel only while the curves,
 * flags, limits and values still match, and is_fit_running blocks opening, refreshing, starting
 * and copying meanwhile.
 */
#include "commands/model_fit_commands.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands/confidence_band.h"
#include "commands/field_callbacks.h"
#include "commands/fit_display.h"
#include "commands/fit_results_commands.h"
#include "commands/fit_weight_choice.h"
#include "commands/kept_fits.h"
#include "commands/main_panel.h"
#include "commands/show_messages.h"
#include "commands/show_views.h"
#include "graph/fit_views.h"
#include "model_fit/fit_finish.h"
#include "panels/bindings.h"
#include "requests/fit_request.h"

namespace kv {
namespace {

constexpr const char* kNoCurveTitle = "! Error";

const char* fit_title(FitModel model) { return model == FitModel::Pnp ? "PNP fit" : "Barrier fit"; }
ModelKind model_kind(FitModel model) {
  return model == FitModel::Pnp ? ModelKind::Pnp : ModelKind::Barrier;
}

// Copies the list's curve out of its store, so a fit holds its own data and later changes to the
// store do not reach it. Empty when the list has no store; the name is the file name without its
// directory.
std::optional<MeasuredCurve> measured_curve(const ModelState& s, int list) {
  const MeasuredStore* store = list_curve(s, list);
  if (store == nullptr) return std::nullopt;
  MeasuredCurve curve;
  curve.name = std::filesystem::path(store->data_filename.str()).filename().string();
  // The stored count is capped at the array capacity before it is used as an index bound.
  const auto n = static_cast<std::size_t>(std::min(store->num_data_points, kMaxDataPoints));
  for (std::size_t i = 0; i < n; ++i) {
    curve.voltage_mV.push_back(store->data_voltage[i]);
    curve.current_pA.push_back(store->data_current[i]);
    // The standard deviations are either absent or as many as the points; the weight choices rely
    // on an empty vector meaning that the curve has none.
    if (store->RAWDATASD) curve.current_sd_pA.push_back(store->data_current_sd[i]);
  }
  return curve;
}

// Current curves only: a flux curve cannot be fitted.
std::vector<int> lists_with_current_curves(const ModelState& s) {
  std::vector<int> lists;
  for (int k : lists_with_curves(s)) {
    // Dereferenced without a null test, on the ground that lists_with_curves names only lists that
    // have a store.
    const MeasuredStore* store = list_curve(s, k);
    if (store->RAWDATATYPE != RAW_FLX3 && store->RAWDATATYPE != RAW_FLX4) lists.push_back(k);
  }
  return lists;
}

// The pairs a fit from the panel takes: every list's measured current curve the user did not
// leave out, each with the conditions of its own list.
std::vector<FitPair> fit_pairs(const ModelState& s, Ui& ui) {
  std::vector<FitPair> pairs;
  const KeptFits& fits = kept_fits(ui);
  for (int k : lists_with_current_curves(s)) {
    // The left-out flags are indexed by the list number itself, not by its position among the
    // lists with curves, so a choice stays with its list when other curves come or go.
    if (fits.is_list_left_out[static_cast<std::size_t>(k)]) continue;
    if (auto curve = measured_curve(s, k)) pairs.push_back({std::move(*curve), k});
  }
  return pairs;
}

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The last item is joined with "and", the others with commas: for three items, i = 1 adds ", "
    // and i = 2 adds " and ", giving "a, b and c".
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// The model's panel into the state: its variables and the concentrations of the list shown.
void read_model_panel(ModelState& s, Panels& p, FitModel model) {
  // The barrier variables need a reading of their own before the list is stored; for PNP the
  // second call is the only one.
  if (model == FitModel::Barrier) GetBarrierValues(s, p);
  store_model_panel_list(s, p, model_kind(model));
}

// Limits, free flags and values all share the order of fit_variables, so index i means the same
// variable in each of them.
std::vector<std::array<double, 2>> limits_of(const ModelState& s, FitModel model) {
  std::vector<std::array<double, 2>> limits;
  for (std::size_t i = 0; i < fit_variables(model).size(); ++i) {
    limits.push_back(fit_variable_limits(s, model, static_cast<int>(i)));
  }
  return limits;
}

// Returns a reference because read_model_fit_choices also stores the new number through it.
int& starts_of(ModelState& s, FitModel model) {
  return model == FitModel::Pnp ? s.pnp_fit_starts : s.barrier_fit_starts;
}

// Pairs must agree in number, order, list, curve name and exact data. The numbers are copies of
// stored values, so plain equality suffices and no tolerance is needed.
bool same_pairs(const std::vector<FitPair>& a, const std::vector<FitPair>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].list != b[i].list || a[i].curve.name != b[i].curve.name ||
        a[i].curve.voltage_mV != b[i].curve.voltage_mV ||
        a[i].curve.current_pA != b[i].curve.current_pA) {
      return false;
    }
  }
  return true;
}

// The kept fit belongs to the state when it was made from the measured curves and lists of
// now, with the free flags and limits of now, and the model holds the values it started from
// or those it ended with (copied into the model).
bool belongs(const KeptModelFit& kept, const ModelState& s, Ui& ui) {
  // The empty test comes first because front() below needs at least one pair. Since fit_pairs
  // honours the check boxes, leaving a list out also makes a kept fit stop matching, and checking
  // it again brings the match back.
  if (kept.pairs.empty() || !same_pairs(kept.pairs, fit_pairs(s, ui))) return false;
  if (kept.free != fit_free_flags(s, kept.model) || kept.limits != limits_of(s, kept.model)) {
    return false;
  }
  // Read through the first pair's list, just as run_model_fit reads start_values; another list
  // could give other values and a false mismatch.
  const std::vector<double> values = fit_variable_values(s, kept.model, kept.pairs.front().list);
  return same_values(values, kept.start_values) || same_values(values, kept.run.values);
}

std::vector<int> paired_lists(const std::vector<FitPair>& pairs) {
  std::vector<int> lists;
  for (const FitPair& pair : pairs) lists.push_back(pair.list);
  return lists;
}

std::vector<FittedCurve> fitted_curves(const KeptModelFit& kept) {
  std::vector<FittedCurve> curves;
  for (std::size_t i = 0; i < kept.pairs.size(); ++i) {
    FittedCurve c;
    c.list = kept.pairs[i].list;
    c.voltage_mV = kept.pairs[i].curve.voltage_mV;
    // When the run gave no currents for a pair, its curve keeps the list and voltages but has no
    // currents, so the positions still match the pairs.
    if (i < kept.run.model_current_pA.size()) c.current_pA = kept.run.model_current_pA[i];
    curves.push_back(std::move(c));
  }
  return curves;
}

// Builds a line such as: Barrier fit of “a.iv” and “b.iv” with the conditions of parameter lists 1
// and 3. Names and list numbers are gathered in the same order, so the first curve goes with the
// first list.
std::string pairing_text(const std::vector<FitPair>& pairs, FitModel model) {
  std::string text = std::string(fit_title(model)) + " of ";
  if (pairs.empty()) return text + "no measured curve";
  std::vector<std::string> names, lists;
  for (const FitPair& pair : pairs) {
    names.push_back("\u201c" + pair.curve.name + "\u201d");
    lists.push_back(std::to_string(pair.list));
  }
  text += joined(names);
  text += pairs.size() == 1 ? " with the conditions of parameter list "
                            : " with the conditions of parameter lists ";
  return text + joined(lists);
}

// The lists holding a measured current curve, each with a check box to include it in the fit.
TableContent lists_table(const ModelState& s, Ui& ui) {
  TableContent table;
  table.headers = {"Fit", "List", "Measured curve", "Points"};
  // Rows follow the order of lists_with_current_curves, and read_included_lists matches the check
  // boxes back to lists by that position. Lists left out still get a row, unchecked, so they can
  // be included again.
  for (int k : lists_with_current_curves(s)) {
    const MeasuredStore* store = list_curve(s, k);
    TableRow row;
    row.checked = !kept_fits(ui).is_list_left_out[static_cast<std::size_t>(k)];
    row.cells = {"", "List " + std::to_string(k),
                 std::filesystem::path(store->data_filename.str()).filename().string(),
                 std::to_string(store->num_data_points)};
    table.rows.push_back(std::move(row));
  }
  return table;
}

// Fills the panel for its model: the current values, free flags and limits, and the kept
// result when it belongs to them.
void show_panel_content(ModelState& s, Ui& ui) {
  KeptFits& fits = kept_fits(ui);
  const FitModel model = fits.model_fit_panel;
  const std::optional<KeptModelFit>& kept = fits.of(model);
  // This flag records whether the panel's result belongs to the present state; copy_model_fit and
  // show_confidence_band act only when it is set.
  fits.is_model_fit_shown = kept && belongs(*kept, s, ui);
  // Points into the kept fit and is null when there is nothing to show; the rest of the function
  // tests this pointer rather than the kept fit itself.
  const FitReport* report = fits.is_model_fit_shown ? &kept->run.report : nullptr;

  Panels& p = ui.panels;
  const std::vector<FitPair> pairs = fit_pairs(s, ui);
  p.set_text(Ctl::ModelFitPairing, pairing_text(pairs, model));
  p.set_table(Ctl::ModelFitLists, lists_table(s, ui));
  p.set_int(Ctl::ModelFitStarts, starts_of(s, model));
  ModelFitTableInput table;
  table.model = model;
  table.free = fit_free_flags(s, model);
  // With no pair included there is no first list to read from, so the values of the shown list
  // stand in the table.
  table.values =
      fit_variable_values(s, model, pairs.empty() ? s.current_parameter : pairs.front().list);
  table.limits = limits_of(s, model);
  table.report = report;
  p.set_table(Ctl::ModelFitTable, model_fit_table(table));
  std::string outcome;
  // Three cases: a matching result is summarised, a kept one that no longer matches is announced
  // as outdated, and without a kept fit the panel says so.
  if (report != nullptr) {
    outcome = outcome_summary(*report);
  } else if (kept) {
    outcome =
        "The values, limits or measured curve changed since the last fit; its result is "
        "not shown.";
  } else {
    outcome = "Not fitted yet.";
  }
  p.set_text(Ctl::ModelFitOutcome, outcome);
  show_report_parts(ui, report, Ctl::ModelFitStatistics, Ctl::ModelFitResiduals, {},
                    report != nullptr ? paired_lists(kept->pairs) : std::vector<int>{});
  // A failed fit still shows its report, but its values cannot be copied into the model.
  p.set_dimmed(Ctl::ModelFitCopy, report == nullptr || report->end == FitEnd::Failed);
  // The weight choices depend on every included curve having standard deviations. The test for an
  // empty set is needed because all_of is true for no pairs at all.
  offer_weight_choices(p, Ctl::ModelFitWeight,
                       !pairs.empty() && std::ranges::all_of(pairs, [](const FitPair& pair) {
                         return !pair.curve.current_sd_pA.empty();
                       }));
  const bool has_results = has_fit_results(ui, FitPanel::Model);
  p.set_dimmed(Ctl::ModelFitCopyResults, !has_results);
  p.set_dimmed(Ctl::ModelFitSaveResults, !has_results);
}

// The 95 % bands of the fitted curves, each in its list's colour; a console line when the fit
// gives none.
void draw_confidence_bands(const ModelState& s, Ui& ui, const KeptModelFit& kept) {
  // The bands come back in the order of the pairs, which is why the same index picks the band and
  // its list's colour below.
  const auto bands = confidence_bands(s, kept.model, kept.pairs, kept.run.values, kept.run.report);
  if (!bands) {
    ui.console.print(
        "No 95 % band: the fit gives no standard error for every free variable.\n");
    return;
  }
  for (std::size_t i = 0; i < bands->size(); ++i) {
    const ConfidenceBand& band = (*bands)[i];
    // Only the first band carries the caption; the others pass an empty one, so it is not repeated
    // for each curve.
    ui.main_graph.plot_band(band.voltage_mV, band.low_pA, band.high_pA,
                            list_color(kept.pairs[i].list),
                            i == 0 ? "95 % confidence band" : "");
  }
}

// Draws the fitted curves, then the optional bands, then the measured data. The band check box is
// read here, so each caller follows its present setting.
void draw_fit_on_main_graph(ModelState& s, Ui& ui, const KeptModelFit& kept) {
  const std::vector<FittedCurve> curves = fitted_curves(kept);
  set_main_view_texts(ui, kept.model == FitModel::Pnp ? kPnpFitTexts : kBarrierFitTexts);
  draw_fitted_curves(s, ui.main_graph, curves,
                     kept.model == FitModel::Pnp ? "PNP fit" : "Barrier fit");
  if (ui.panels.get_int(Ctl::ModelFitBand) != 0 && kept.run.report.end != FitEnd::Failed) {
    draw_confidence_bands(s, ui, kept);
  }
  update_rawdata_graph(s, ui);
}

}  // namespace

bool open_model_fit(ModelState& s, Ui& ui, FitModel model) {
  if (s.is_fit_running) return false;
  bring_list_curve(s, s.current_parameter);
  if (lists_with_current_curves(s).empty()) {
    ui.popups.message(kNoCurveTitle,
                      std::string("The ") + fit_title(model) +
                          " needs a measured current-voltage curve: load one with File > Import "
                          "I-V curve, then choose the fit again.");
    return false;
  }
  Panels& p = ui.panels;
  s.active_model = model_kind(model);
  show_model_panel(p, s.active_model);
  // The panel's fields go into the state before BuildMainPanel and the fit table use it, so that
  // both work with what the user sees.
  read_model_panel(s, p, model);
  BuildMainPanel(s, ui);
  // Must precede show_panel_content, which takes the model to display from this field.
  kept_fits(ui).model_fit_panel = model;
  show_panel_content(s, ui);
  p.show_panel(PanelId::ModelFit);
  return true;
}

void read_included_lists(const ModelState& s, Ui& ui) {
  const std::vector<bool> checks = ui.panels.get_checks(Ctl::ModelFitLists);
  const std::vector<int> lists = lists_with_current_curves(s);
  // Check boxes carry no list number and are matched by position. If the number of rows differs
  // from the lists now holding curves, the table is out of date and the earlier choices stand.
  if (checks.size() != lists.size()) return;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    kept_fits(ui).is_list_left_out[static_cast<std::size_t>(lists[i])] = !checks[i];
  }
}

void choose_fit_lists(ModelState& s, Ui& ui) {
  // The boxes are read before the refresh, which rebuilds the table from the stored flags and
  // would otherwise undo the click.
  read_included_lists(s, ui);
  refresh_model_fit_panel(s, ui);
}

void read_model_fit_choices(ModelState& s, Ui& ui) {
  const FitModel model = kept_fits(ui).model_fit_panel;
  const std::vector<bool> checks = ui.panels.get_checks(Ctl::ModelFitTable);
  // The PNP flags are kept once the user changed them; until then the defaults follow the steps.
  if (model == FitModel::Pnp && !checks.empty() && checks != fit_free_flags(s, model)) {
    // Set only when the boxes differ from the flags in force, so a table left at its defaults does
    // not freeze them. Until it is set, the loop below stores no PNP flag.
    s.is_pnp_fit_free_chosen = true;
  }
  for (std::size_t i = 0; i < checks.size(); ++i) {
    if (model == FitModel::Pnp && s.is_pnp_fit_free_chosen && i < s.pnp_fit_free.size()) {
      s.pnp_fit_free[i] = checks[i];
    }
    if (model == FitModel::Barrier && i < s.barrier_fit_free.size()) {
      s.barrier_fit_free[i] = checks[i];
    }
  }
  // A fit needs at least one start: 0 or a negative entry becomes 1.
  starts_of(s, model) = std::max(1, ui.panels.get_int(Ctl::ModelFitStarts));
  read_included_lists(s, ui);
}

void refresh_model_fit_panel(ModelState& s, Ui& ui) {
  // While a fit runs, neither the state nor the panel is changed from here; the finishing step
  // refills the panel itself.
  if (s.is_fit_running) return;
  read_model_panel(s, ui.panels, kept_fits(ui).model_fit_panel);
  show_panel_content(s, ui);
}

std::optional<FitEnd> run_model_fit(ModelState& s, Ui& ui, std::uint32_t rng_seed) {
  // The first test covers a model fit under way, the second any other work that occupies the task
  // runner.
  if (s.is_fit_running || (ui.tasks != nullptr && ui.tasks->is_busy())) return std::nullopt;
  const FitModel model = kept_fits(ui).model_fit_panel;
  // Comes before fit_pairs because it stores the check boxes that decide which lists are paired,
  // and before the free flags and number of starts are read into the settings.
  read_model_fit_choices(s, ui);
  read_model_panel(s, ui.panels, model);
  std::vector<FitPair> pairs = fit_pairs(s, ui);
  if (pairs.empty()) {
    ui.popups.message(kNoCurveTitle,
                      "No measured curve is included: load one, or check a list to fit.");
    return std::nullopt;
  }

  ModelFitSettings settings;
  settings.free = fit_free_flags(s, model);
  settings.starts = starts_of(s, model);
  settings.rng_seed = rng_seed;
  settings.weighting = chosen_weighting(ui.panels, Ctl::ModelFitWeight);
  // With all variables held there would be nothing to adjust, so the run is refused here instead
  // of being started.
  if (std::ranges::none_of(settings.free, [](bool f) { return f; })) {
    ui.popups.message("! Error", "Every variable is held: check at least one to fit.");
    return std::nullopt;
  }

  // Shared by the work and finish steps, so the result outlives this function when the fit runs in
  // the background.
  auto kept = std::make_shared<KeptModelFit>();
  kept->model = model;
  // Recorded now as the values the fit starts from, for belongs to compare later. It uses
  // pairs.front(), so it must stay ahead of the move of pairs below.
  kept->start_values = fit_variable_values(s, model, pairs.front().list);
  kept->free = settings.free;
  kept->limits = limits_of(s, model);
  kept->pairs = std::move(pairs);
  // A curve that cannot carry the error model chosen is refused before the fit runs.
  if (const auto refusal = weights_of_curves(settings.weighting, kept->pairs).refusal) {
    ui.popups.message("! Error", "The fit was not run: " + *refusal + ".");
    return std::nullopt;
  }

  // Every refusal returns above this line, so the flag is not left set by a fit that never
  // started. The finish step clears it.
  s.is_fit_running = true;
  const bool in_background = ui.tasks != nullptr;
  // The fit reads this snapshot, so edits to the live state during a background run do not alter
  // the model being fitted.
  auto copy = std::make_shared<const ModelState>(s);
  // The work step writes only to kept->run; changes to the live state and all drawing are left to
  // the finish step.
  auto work = [copy, kept, settings](const RunControl& control) {
    kept->run = run_model_fit(*copy, kept->model, kept->pairs, settings, &control);
  };
  // A stopped fit is handled like a completed one: its report says how it ended. The state and the
  // interface are captured by reference and must outlive the task.
  auto finish = [&s, &ui, kept](bool /*stopped*/) {
    s.is_fit_running = false;
    show_messages(ui, kept->run.report.messages);
    // The result is stored before the panel is refilled, because show_panel_content looks it up
    // among the kept fits.
    kept_fits(ui).of(kept->model) = *kept;
    kept_fits(ui).model_fit_panel = kept->model;
    show_panel_content(s, ui);
    draw_fit_on_main_graph(s, ui, *kept);
  };
  // Without a task runner this local one does the work within start, so it need not live longer
  // than the function.
  SynchronousTasks at_once;
  BackgroundTasks& tasks = in_background ? *ui.tasks : at_once;
  tasks.start(fit_title(model), work, finish, {});
  // If the flag is still set the work is under way and kept->run must not be read yet. An empty
  // result can therefore mean a refused fit or a running one; an ending is returned only when
  // finish has already run.
  if (s.is_fit_running) return std::nullopt;
  return kept->run.report.end;
}

void stop_model_fit(ModelState& s, Ui& ui) {
  if (s.is_fit_running && ui.tasks != nullptr) ui.tasks->stop();
}

void copy_model_fit(ModelState& s, Ui& ui) {
  KeptFits& fits = kept_fits(ui);
  const std::optional<KeptModelFit>& kept = fits.of(fits.model_fit_panel);
  // Only a result that the panel shows, and that matched the state when it was filled, may be
  // copied.
  if (!fits.is_model_fit_shown || !kept || s.is_fit_running) return;
  if (const auto refusal = copy_to_model_refusal(kept->run.report)) {
    ui.popups.message("! Error", *refusal);
    return;
  }
  const FitModel model = kept->model;
  const std::vector<int> lists = paired_lists(kept->pairs);
  for (std::size_t i = 0; i < kept->run.values.size(); ++i) {
    // Each value goes to the variable of the same index and is passed with all fitted lists, so a
    // variable held per list can be set in each of them.
    set_fit_variable(s, model, static_cast<int>(i), kept->run.values[i], lists);
  }
  Panels& p = ui.panels;
  if (model == FitModel::Pnp) {
    // The model panel must show the copied values too: the next refresh reads that panel back into
    // the state and would otherwise restore the old ones.
    SetPNPValues(s, p, s.current_parameter);
    recompute_charge(s, ui);
  } else {
    SetBarrierValues(s, p);
    redraw_profile(s, ui);
  }
  // The model now holds the end values of the fit, which belongs accepts besides the start values,
  // so the result can stay on show.
  show_panel_content(s, ui);
  if (const auto warning = copy_to_model_warning(kept->run.report))
    ui.popups.message("! Warning", *warning);
}

// Draws the active model's last kept fit and returns false when there is none to draw, which
// includes the Woodhull and GHK models and a failed fit. It asks only for a kept result, not
// whether the panel shows it.
bool show_kept_fit(ModelState& s, Ui& ui) {
  if (s.active_model != ModelKind::Barrier && s.active_model != ModelKind::Pnp) return false;
  const FitModel model = s.active_model == ModelKind::Pnp ? FitModel::Pnp : FitModel::Barrier;
  const std::optional<KeptModelFit>& kept = kept_fits(ui).of(model);
  if (!kept || kept->run.report.end == FitEnd::Failed) return false;
  draw_fit_on_main_graph(s, ui, *kept);
  return true;
}

void show_confidence_band(ModelState& s, Ui& ui) {
  KeptFits& fits = kept_fits(ui);
  const std::optional<KeptModelFit>& kept = fits.of(fits.model_fit_panel);
  // The whole view is redrawn, which serves both settings of the check box: the band is added when
  // it is on and left out when it is off.
  if (fits.is_model_fit_shown && kept && !s.is_fit_running) draw_fit_on_main_graph(s, ui, *kept);
}

// Only hides the panel; a running fit goes on and the kept results stay.
void close_model_fit(ModelState& /*s*/, Ui& ui) { ui.panels.hide_panel(PanelId::ModelFit); }

}  // namespace kv
