#include "commands/model_fit_commands.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

std::optional<MeasuredCurve> measured_curve(const ModelState& s) {
  if (s.RAWDATAIV == 0 || s.num_data_points <= 0) return std::nullopt;
  MeasuredCurve curve;
  curve.name = std::filesystem::path(s.data_filename.str()).filename().string();
  const auto n = static_cast<std::size_t>(std::min(s.num_data_points, kMaxDataPoints));
  for (std::size_t i = 0; i < n; ++i) {
    curve.voltage_mV.push_back(s.data_voltage[i]);
    curve.current_pA.push_back(s.data_current[i]);
    if (s.RAWDATASD) curve.current_sd_pA.push_back(s.data_current_sd[i]);
    if (s.RAWDATACOUNT) curve.replicates.push_back(s.data_replicates[i]);
  }
  return curve;
}

// The model's panel into the state: its variables and the concentrations of the list shown.
void read_model_panel(ModelState& s, Panels& p, FitModel model) {
  if (model == FitModel::Pnp) {
    GetPNPValues(s, p, s.current_parameter);
  } else {
    GetBarrierValues(s, p);
    GetCommonModelValues(s, p, s.current_parameter, ModelKind::Barrier);
  }
}

std::vector<std::array<double, 2>> limits_of(const ModelState& s, FitModel model) {
  std::vector<std::array<double, 2>> limits;
  for (std::size_t i = 0; i < fit_variables(model).size(); ++i) {
    limits.push_back(fit_variable_limits(s, model, static_cast<int>(i)));
  }
  return limits;
}

int& starts_of(ModelState& s, FitModel model) {
  return model == FitModel::Pnp ? s.pnp_fit_starts : s.barrier_fit_starts;
}

bool same_curve(const MeasuredCurve& a, const MeasuredCurve& b) {
  return a.name == b.name && a.voltage_mV == b.voltage_mV && a.current_pA == b.current_pA;
}

// The kept fit belongs to the state when it was made from the measured curve and list of now,
// with the free flags and limits of now, and the model holds the values it started from or
// those it ended with (copied into the model).
bool belongs(const KeptModelFit& kept, const ModelState& s) {
  const std::optional<MeasuredCurve> curve = measured_curve(s);
  if (!curve || kept.pairs.size() != 1) return false;
  const FitPair& pair = kept.pairs.front();
  if (pair.list != s.current_parameter || !same_curve(pair.curve, *curve)) return false;
  if (kept.free != fit_free_flags(s, kept.model) || kept.limits != limits_of(s, kept.model)) {
    return false;
  }
  const std::vector<double> values = fit_variable_values(s, kept.model, s.current_parameter);
  return same_values(values, kept.start_values) || same_values(values, kept.run.values);
}

std::vector<FittedCurve> fitted_curves(const KeptModelFit& kept) {
  std::vector<FittedCurve> curves;
  for (std::size_t i = 0; i < kept.pairs.size(); ++i) {
    FittedCurve c;
    c.list = kept.pairs[i].list;
    c.voltage_mV = kept.pairs[i].curve.voltage_mV;
    if (i < kept.run.model_current_pA.size()) c.current_pA = kept.run.model_current_pA[i];
    curves.push_back(std::move(c));
  }
  return curves;
}

std::string pairing_text(const ModelState& s, FitModel model) {
  const std::optional<MeasuredCurve> curve = measured_curve(s);
  std::string text = std::string(fit_title(model)) + " of ";
  text += curve ? "\u201c" + curve->name + "\u201d" : std::string("no measured curve");
  text += " with the conditions of parameter list " + std::to_string(s.current_parameter);
  return text;
}

// Fills the panel for its model: the current values, free flags and limits, and the kept
// result when it belongs to them.
void show_panel_content(ModelState& s, Ui& ui) {
  KeptFits& fits = kept_fits(ui);
  const FitModel model = fits.model_fit_panel;
  const std::optional<KeptModelFit>& kept = fits.of(model);
  fits.is_model_fit_shown = kept && belongs(*kept, s);
  const FitReport* report = fits.is_model_fit_shown ? &kept->run.report : nullptr;

  Panels& p = ui.panels;
  p.set_text(Ctl::ModelFitPairing, pairing_text(s, model));
  p.set_int(Ctl::ModelFitStarts, starts_of(s, model));
  ModelFitTableInput table;
  table.model = model;
  table.free = fit_free_flags(s, model);
  table.values = fit_variable_values(s, model, s.current_parameter);
  table.limits = limits_of(s, model);
  table.report = report;
  p.set_table(Ctl::ModelFitTable, model_fit_table(table));
  std::string outcome;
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
  show_report_parts(ui, report, Ctl::ModelFitStatistics, Ctl::ModelFitResiduals);
  p.set_dimmed(Ctl::ModelFitCopy, report == nullptr || report->end == FitEnd::Failed);
  offer_weight_choices(p, Ctl::ModelFitWeight, s.RAWDATASD != 0);
  const bool has_results = has_fit_results(ui, FitPanel::Model);
  p.set_dimmed(Ctl::ModelFitCopyResults, !has_results);
  p.set_dimmed(Ctl::ModelFitSaveResults, !has_results);
}

void draw_fit_on_main_graph(ModelState& s, Ui& ui, const KeptModelFit& kept) {
  const std::vector<FittedCurve> curves = fitted_curves(kept);
  set_main_view_texts(ui, kept.model == FitModel::Pnp ? kPnpFitTexts : kBarrierFitTexts);
  draw_fitted_curves(s, ui.main_graph, curves,
                     kept.model == FitModel::Pnp ? "PNP fit" : "Barrier fit");
  update_rawdata_graph(s, ui);
}

}  // namespace

bool open_model_fit(ModelState& s, Ui& ui, FitModel model) {
  if (s.is_fit_running) return false;
  if (!measured_curve(s)) {
    ui.popups.message(kNoCurveTitle,
                      std::string("The ") + fit_title(model) +
                          " needs a measured current-voltage curve: load one with File > Import "
                          "I-V curve, then choose the fit again.");
    return false;
  }
  Panels& p = ui.panels;
  s.active_model = model_kind(model);
  show_model_panel(p, s.active_model);
  read_model_panel(s, p, model);
  BuildMainPanel(s, ui);
  kept_fits(ui).model_fit_panel = model;
  show_panel_content(s, ui);
  p.show_panel(PanelId::ModelFit);
  return true;
}

void read_model_fit_choices(ModelState& s, Ui& ui) {
  const FitModel model = kept_fits(ui).model_fit_panel;
  const std::vector<bool> checks = ui.panels.get_checks(Ctl::ModelFitTable);
  // The PNP flags are kept once the user changed them; until then the defaults follow the steps.
  if (model == FitModel::Pnp && !checks.empty() && checks != fit_free_flags(s, model)) {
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
  starts_of(s, model) = std::max(1, ui.panels.get_int(Ctl::ModelFitStarts));
}

void refresh_model_fit_panel(ModelState& s, Ui& ui) {
  if (s.is_fit_running) return;
  read_model_panel(s, ui.panels, kept_fits(ui).model_fit_panel);
  show_panel_content(s, ui);
}

std::optional<FitEnd> run_model_fit(ModelState& s, Ui& ui, std::uint32_t rng_seed) {
  if (s.is_fit_running || (ui.tasks != nullptr && ui.tasks->is_busy())) return std::nullopt;
  const FitModel model = kept_fits(ui).model_fit_panel;
  const std::optional<MeasuredCurve> curve = measured_curve(s);
  if (!curve) {
    ui.popups.message(kNoCurveTitle, "The measured curve is gone: load one before fitting.");
    return std::nullopt;
  }
  read_model_fit_choices(s, ui);
  read_model_panel(s, ui.panels, model);

  ModelFitSettings settings;
  settings.free = fit_free_flags(s, model);
  settings.starts = starts_of(s, model);
  settings.rng_seed = rng_seed;
  settings.weighting = chosen_weighting(ui.panels, Ctl::ModelFitWeight);
  if (std::ranges::none_of(settings.free, [](bool f) { return f; })) {
    ui.popups.message("! Error", "Every variable is held: check at least one to fit.");
    return std::nullopt;
  }

  auto kept = std::make_shared<KeptModelFit>();
  kept->model = model;
  kept->start_values = fit_variable_values(s, model, s.current_parameter);
  kept->free = settings.free;
  kept->limits = limits_of(s, model);
  kept->pairs = {FitPair{*curve, s.current_parameter}};
  // A curve that cannot carry the error model chosen is refused before the fit runs.
  if (const auto refusal = weights_of_curves(settings.weighting, kept->pairs).refusal) {
    ui.popups.message("! Error", "The fit was not run: " + *refusal + ".");
    return std::nullopt;
  }

  s.is_fit_running = true;
  const bool in_background = ui.tasks != nullptr;
  auto copy = std::make_shared<const ModelState>(s);
  auto work = [copy, kept, settings](const RunControl& control) {
    kept->run = run_model_fit(*copy, kept->model, kept->pairs, settings, &control);
  };
  auto finish = [&s, &ui, kept](bool /*stopped*/) {
    s.is_fit_running = false;
    show_messages(ui, kept->run.report.messages);
    kept_fits(ui).of(kept->model) = *kept;
    kept_fits(ui).model_fit_panel = kept->model;
    show_panel_content(s, ui);
    draw_fit_on_main_graph(s, ui, *kept);
  };
  SynchronousTasks at_once;
  BackgroundTasks& tasks = in_background ? *ui.tasks : at_once;
  tasks.start(fit_title(model), work, finish, {});
  if (s.is_fit_running) return std::nullopt;
  return kept->run.report.end;
}

void stop_model_fit(ModelState& s, Ui& ui) {
  if (s.is_fit_running && ui.tasks != nullptr) ui.tasks->stop();
}

void copy_model_fit(ModelState& s, Ui& ui) {
  KeptFits& fits = kept_fits(ui);
  const std::optional<KeptModelFit>& kept = fits.of(fits.model_fit_panel);
  if (!fits.is_model_fit_shown || !kept || s.is_fit_running) return;
  if (const auto refusal = copy_to_model_refusal(kept->run.report)) {
    ui.popups.message("! Error", *refusal);
    return;
  }
  const FitModel model = kept->model;
  const int lists[] = {kept->pairs.front().list};
  for (std::size_t i = 0; i < kept->run.values.size(); ++i) {
    set_fit_variable(s, model, static_cast<int>(i), kept->run.values[i], lists);
  }
  Panels& p = ui.panels;
  if (model == FitModel::Pnp) {
    SetPNPValues(s, p, s.current_parameter);
    recompute_charge(s, ui);
  } else {
    SetBarrierValues(s, p);
    redraw_profile(s, ui);
  }
  show_panel_content(s, ui);
  if (const auto warning = copy_to_model_warning(kept->run.report))
    ui.popups.message("! Warning", *warning);
}

void close_model_fit(ModelState& /*s*/, Ui& ui) { ui.panels.hide_panel(PanelId::ModelFit); }

}  // namespace kv
