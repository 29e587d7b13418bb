// The commands of the Woodhull fit.
#include "commands/fit_commands.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "commands/field_callbacks.h"
#include "commands/fit_display.h"
#include "commands/fit_results_commands.h"
#include "commands/fit_weight_choice.h"
#include "commands/kept_fits.h"
#include "commands/show_messages.h"
#include "commands/show_views.h"
#include "model_fit/woodhull_fit.h"
#include "graph/view_helpers.h"
#include "panels/bindings.h"

namespace kv {
namespace {

std::string format_mV(double value_mV) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value_mV);
  return text;
}

// Enabled seed fields for the block mode; with per-point concentrations ("MULTWOOD") neither
// concentration field is used.
void enable_seed_fields(const ModelState& s, Panels& p) {
  const int side = s.woodhull_internal_external;
  const bool is_permeant = side == PERMEANT_BLOCK;
  const bool is_multwood = s.RAWDATATYPE == RAW_MULTWOOD;
  p.set_dimmed(Ctl::FitInternalConc, is_multwood || side == EXTERNAL_BLOCK);
  p.set_dimmed(Ctl::FitExternalConc, is_multwood || side == INTERNAL_BLOCK);
  p.set_dimmed(Ctl::FitKd2, !is_permeant);
  p.set_dimmed(Ctl::FitZ, !is_permeant);
  p.set_dimmed(Ctl::FitDelta, !is_permeant);
  p.set_dimmed(Ctl::FitZDelta, false);
}

WoodhullFitValues read_seed_fields(const Panels& p) {
  WoodhullFitValues seeds;
  seeds.kd_M = p.get_number(Ctl::FitKd);
  seeds.kd2_M = p.get_number(Ctl::FitKd2);
  seeds.zdelta = p.get_number(Ctl::FitZDelta);
  seeds.z = p.get_number(Ctl::FitZ);
  seeds.delta = p.get_number(Ctl::FitDelta);
  seeds.scale = p.get_number(Ctl::FitScale);
  return seeds;
}

}  // namespace

void show_fitted_curve(ModelState& s, Ui& ui, const WoodhullFitValues& v) {
  Panels& p = ui.panels;
  if (s.woodhull_internal_external == PERMEANT_BLOCK) {
    p.set_number(Ctl::FitKd, v.kd_M);
    p.set_number(Ctl::FitKd2, v.kd2_M);
    p.set_number(Ctl::FitZ, v.z);
    p.set_number(Ctl::FitDelta, v.delta);
    p.set_number(Ctl::FitScale, v.scale);
    p.set_number(Ctl::FitZDelta, v.zdelta);
  } else {
    p.set_number(Ctl::FitKd, v.kd_M);
    p.set_number(Ctl::FitZDelta, v.zdelta);
    p.set_number(Ctl::FitScale, v.scale);
  }

  set_main_view_texts(ui, kWoodhullFitTexts);
  draw_woodhull_fit(s, ui.main_graph);
  update_rawdata_graph(s, ui);
}

namespace {

std::string data_name(const ModelState& s) { return std::string(s.data_filename.view()); }

bool has_report(const WoodhullFitRun& fit) { return fit.report.starts > 0; }

// The results of a Woodhull fit besides the seed fields: outcome line, evaluations, sum of
// squares, table, statistics and residuals; a null fit empties them all.
void show_woodhull_results(Ui& ui, const WoodhullFitRun* fit) {
  Panels& p = ui.panels;
  const bool has_table = fit != nullptr && has_report(*fit);
  p.set_table(Ctl::FitTable, report_table(has_table ? fit->report : FitReport{}));
  show_report_parts(ui, has_table ? &fit->report : nullptr, Ctl::FitStatistics, Ctl::FitResiduals,
                    has_table ? outcome_summary(fit->report) : std::string());
  p.set_dimmed(Ctl::FitCopy, fit == nullptr);
  const bool has_results = has_fit_results(ui, FitPanel::Woodhull);
  p.set_dimmed(Ctl::FitCopyResults, !has_results);
  p.set_dimmed(Ctl::FitSaveResults, !has_results);
  if (fit != nullptr) return;
  p.set_text(Ctl::FitResultBox, "");
  p.set_text(Ctl::FitEvaluations, "");
  p.set_text(Ctl::FitSumOfSquares, "");
}

// A reopened panel shows the last fit only when its seeds are the kept fit's seeds or fitted
// values and the measured curve is the one it fitted.
void show_kept_woodhull_fit(const ModelState& s, Ui& ui, const WoodhullFitValues& seeds) {
  KeptFits& fits = kept_fits(ui);
  // The parameters the block mode fits (the scale always starts at 1).
  const bool is_permeant = s.woodhull_internal_external == PERMEANT_BLOCK;
  const auto as_list = [is_permeant](const WoodhullFitValues& v) {
    return is_permeant ? std::vector<double>{v.kd_M, v.kd2_M, v.z, v.delta}
                       : std::vector<double>{v.kd_M, v.zdelta};
  };
  const std::optional<KeptWoodhullFit>& kept = fits.woodhull;
  fits.is_woodhull_fit_shown = kept && kept->data_name == data_name(s) &&
                               kept->points == s.numfitpts &&
                               kept->block_side == s.woodhull_internal_external &&
                               (same_values(as_list(seeds), as_list(kept->seeds)) ||
                                same_values(as_list(seeds), as_list(kept->run.values)));
  if (!fits.is_woodhull_fit_shown) {
    show_woodhull_results(ui, nullptr);
    return;
  }
  show_woodhull_results(ui, &kept->run);
  ui.panels.set_int(Ctl::FitEvaluations, kept->run.evaluations);
  ui.panels.set_number(Ctl::FitSumOfSquares, kept->run.sum_of_squares);
}

}  // namespace

bool main_woodhull_simplex(ModelState& s, Ui& ui, const BuildMainPanelFn& build_main_panel) {
  if (s.is_fit_running) return false;
  s.FITLIMITS = 1;
  const FitDataCheck check = check_woodhull_fit_data(s);
  show_messages(ui, check.messages);
  if (!check.can_fit) return false;
  Panels& p = ui.panels;
  s.active_model = ModelKind::Woodhull;
  GetWoodhullValues(s, p);
  p.show_panel(PanelId::Woodhull);
  if (build_main_panel) build_main_panel(s, ui);
  p.show_panel(PanelId::FitResult);

  load_woodhull_fit_points(s);
  p.set_text(Ctl::FitDataVrev, s.fit_vrev_mV ? format_mV(*s.fit_vrev_mV) : "none");
  s.numiterations = p.get_int(Ctl::FitIterations);
  s.fractolerance = p.get_number(Ctl::FitTolerance);
  s.current_parameter = first_used_fitlist(s);

  const WoodhullFitValues seeds = woodhull_seeds(s);
  p.set_number(Ctl::FitKd, seeds.kd_M);
  p.set_number(Ctl::FitKd2, seeds.kd2_M);
  p.set_number(Ctl::FitExternalConc, s.woodhull_external_conc);
  p.set_number(Ctl::FitInternalConc, s.woodhull_internal_conc);
  enable_seed_fields(s, p);
  p.set_number(Ctl::FitZDelta, seeds.zdelta);
  if (s.woodhull_internal_external == PERMEANT_BLOCK) {
    p.set_number(Ctl::FitZ, seeds.z);
    p.set_number(Ctl::FitDelta, seeds.delta);
  }
  p.set_number(Ctl::FitScale, seeds.scale);
  p.set_int(Ctl::FitStarts, s.woodhull_fit_starts);
  offer_weight_choices(p, Ctl::FitWeight, s.RAWDATASD != 0);
  show_kept_woodhull_fit(s, ui, seeds);
  return true;
}

namespace {

constexpr const char* kWoodhullFitTitle = "Woodhull fit";

// Puts what the fit on the copy changed into the state: the minimiser's tables and counters,
// the fit arrays, and (permeant block of per-point concentrations) the blocker concentrations.
void take_fit_state(ModelState& s, const ModelState& fitted) {
  const bool is_running = s.is_fit_running;
  static_cast<MinimiserState&>(s) = fitted;
  s.is_fit_running = is_running;
  static_cast<WoodhullFitArrays&>(s) = fitted;
  s.woodhull_external_conc = fitted.woodhull_external_conc;
  s.woodhull_internal_conc = fitted.woodhull_internal_conc;
}

void show_fit(ModelState& s, Ui& ui, const WoodhullFitRun& fit) {
  show_messages(ui, fit.messages);
  show_fitted_curve(s, ui, fit.values);
  if (ui.panels.get_int(Ctl::ProgressPrintSwitch) != 0) ui.panels.print_panel(PanelId::Main);
  ui.panels.append_line(Ctl::FitResultBox,
                        fit.report.starts > 1 && fit.result == FitEnd::StoppedByUser
                            ? "Stopped after " + std::to_string(fit.report.starts_finished) +
                                  " of " + std::to_string(fit.report.starts) + " starts"
                            : fit_end_text(fit.result));
  ui.panels.set_int(Ctl::FitEvaluations, fit.report.evaluations);
  ui.panels.set_number(Ctl::FitSumOfSquares, fit.sum_of_squares);
  show_woodhull_results(ui, &fit);
}

}  // namespace

std::optional<FitEnd> run_woodhull_fit(ModelState& s, Ui& ui,
                                          std::optional<std::uint32_t> rng_seed) {
  if (s.is_fit_running || (ui.tasks != nullptr && ui.tasks->is_busy())) return std::nullopt;
  s.is_fit_running = true;

  WoodhullFitSettings settings;
  settings.rng_seed = rng_seed;
  GetWoodhullValues(s, ui.panels);
  settings.seeds = read_seed_fields(ui.panels);
  settings.simplex.stop_at_convergence = ui.panels.get_int(Ctl::ProgressStopAtConvergence) != 0;
  s.woodhull_fit_starts = std::max(1, ui.panels.get_int(Ctl::FitStarts));
  settings.starts = s.woodhull_fit_starts;
  settings.weighting = chosen_weighting(ui.panels, Ctl::FitWeight);
  settings.intervals = IntervalMethod::Profile;

  // The fit works on a copy of the state. With the window's background tasks it runs on a
  // worker thread and Stop reaches it through the task's run control; without them it runs at
  // once, and each report lets the window handle its events, among them Stop, which reaches the
  // fit through the session's running-fit control.
  const bool in_background = ui.tasks != nullptr;
  auto fitted = std::make_shared<ModelState>(s);
  auto fit = std::make_shared<WoodhullFitRun>();
  auto work = [&ui, in_background, fitted, fit, settings](const RunControl& task_control) {
    RunControl* control_in_use = nullptr;
    RunControl control([&](const RunProgress& progress) {
      task_control.report(progress);
      if (!in_background) ui.events.process_pending();
      if (task_control.stop_requested()) control_in_use->request_stop();
    });
    control_in_use = &control;
    if (!in_background) kept_fits(ui).running_fit = &control;
    *fit = fit_woodhull(*fitted, settings, &control);
    if (!in_background) kept_fits(ui).running_fit = nullptr;
  };
  // A stopped fit ends with Interrupt and shows its best vertex, as one that ran its course.
  auto finish = [&s, &ui, fitted, fit, seeds = settings.seeds](bool /*stop_asked*/) {
    take_fit_state(s, *fitted);
    kept_fits(ui).woodhull =
        KeptWoodhullFit{*fit, seeds, data_name(s), s.numfitpts, s.woodhull_internal_external};
    kept_fits(ui).is_woodhull_fit_shown = true;
    show_fit(s, ui, *fit);
    s.is_fit_running = false;
  };
  std::function<void(const RunProgress&)> show_progress;
  if (in_background) {
    show_progress = [&ui](const RunProgress& progress) {
      ui.panels.set_int(Ctl::FitEvaluations, progress.done);
    };
  }
  SynchronousTasks at_once;
  BackgroundTasks& tasks = in_background ? *ui.tasks : at_once;
  tasks.start(kWoodhullFitTitle, work, finish, show_progress);
  if (s.is_fit_running) return std::nullopt;  // still running in the background
  return fit->result;
}

void on_run_woodhull_fit(ModelState& s, Ui& ui) { run_woodhull_fit(s, ui, 1u); }

void on_stop_woodhull_fit(ModelState& s, Ui& ui) {
  if (RunControl* running = kept_fits(ui).running_fit) running->request_stop();
  // Only the fit: a solver run going on meanwhile is not this Stop's to end.
  if (s.is_fit_running && ui.tasks != nullptr) ui.tasks->stop();
}

void copy_woodhull_fit(ModelState& s, Ui& ui) {
  const KeptFits& fits = kept_fits(ui);
  if (s.is_fit_running || !fits.is_woodhull_fit_shown || !fits.woodhull) return;
  GetWoodhullValues(s, ui.panels);
  // Values fitted for one block side mean something else on another.
  if (s.woodhull_internal_external != fits.woodhull->block_side) return;
  if (const auto refusal = copy_to_model_refusal(fits.woodhull->run.report)) {
    ui.popups.message("! Error", *refusal);
    return;
  }
  const WoodhullFitValues& v = fits.woodhull->run.values;
  s.kdzero = v.kd_M;
  switch (s.woodhull_internal_external) {
    case PERMEANT_BLOCK:
      s.kdzero2 = v.kd2_M;
      s.woodhull_z = v.z;
      s.woodhull_delta = v.delta;
      break;
    case INTERNAL_BLOCK:  // z*delta stands for z(1 - delta) of a blocker from the inside
      if (s.woodhull_z != 0.0) s.woodhull_delta = 1.0 - v.zdelta / s.woodhull_z;
      break;
    default:
      if (s.woodhull_z != 0.0) s.woodhull_delta = v.zdelta / s.woodhull_z;
      break;
  }
  SetWoodhullValues(s, ui.panels);
  show_zdelta(s, ui);
  redraw_profile(s, ui);
  if (const auto warning = copy_to_model_warning(fits.woodhull->run.report))
    ui.popups.message("! Warning", *warning);
}

void on_close_woodhull_fit_results(ModelState& /*s*/, Ui& ui) {
  ui.panels.hide_panel(PanelId::FitResult);
}

}  // namespace kv
