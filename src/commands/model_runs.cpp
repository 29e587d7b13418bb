// The run buttons of the models computed in process beside GHK.
#include "commands/model_runs.h"

#include <filesystem>
#include <functional>
#include <memory>

#include "commands/main_panel.h"
#include "commands/run_checks.h"
#include "commands/show_messages.h"
#include "commands/show_views.h"
#include "io/result_store.h"
#include "panels/bindings.h"
#include "requests/output_rule.h"
#include "runs/barrier_run.h"
#include "runs/output_files.h"
#include "runs/pnp_run.h"
#include "runs/woodhull_run.h"

namespace kv {

namespace {

constexpr const char* kBarrierRunTitle = "Barrier run";
constexpr const char* kWoodhullRunTitle = "Woodhull run";
constexpr const char* kPnpRunTitle = "PNP run";

// Runs `work` on its request through the window's background tasks, or at once when there are
// none, and leaves its result for `show`, which runs afterwards on the window's thread unless
// the run was stopped.
template <typename Request, typename Result>
void run_task(Ui& ui, std::string_view title, Request request,
              std::function<Result(const Request&, const RunControl&)> work,
              std::function<void(Result&)> show) {
  auto shared_request = std::make_shared<const Request>(std::move(request));
  auto result = std::make_shared<Result>();
  SynchronousTasks at_once;
  BackgroundTasks& tasks = ui.tasks != nullptr ? *ui.tasks : at_once;
  tasks.start(
      std::string(title),
      [shared_request, result, work](const RunControl& control) {
        *result = work(*shared_request, control);
      },
      // A stop asked after the computation ended comes too late: the run is shown.
      [result, show, &ui, title = std::string(title)](bool /*stop_asked*/) {
        if (result->is_stopped) {
          ui.console.print(stopped_run_line(title));
          return;
        }
        show(*result);
      },
      {});
}

void store_woodhull_curves(ModelState& s, const WoodhullCurves& c) {
  ResultPoints unblocked;
  const std::size_t n = std::min(c.voltage_mV.size(), unblocked.x.size());
  for (std::size_t i = 0; i < n; ++i) {
    unblocked.x[i] = c.voltage_mV[i];
    unblocked.value1[i] = c.unblocked_pA[i];
  }
  unblocked.n = static_cast<int>(n);
  s.woodhull_num_iv_pts =
      store_current_results(s, unblocked, s.woodhull_num_channels, CURVE_WOODHULL);
  s.last_woodhull = {c.voltage_mV, c.unblocked_pA};
  for (std::size_t i = 0; i < n; ++i) {
    s.blocked_current[i] = c.blocked_current_pA[i];
    if (c.has_binding_energy) s.woodhull_G[i] = c.binding_energy_kcal[i];  // kcal/mol
  }
}

// The PNP run and the writing of its result files, on the worker's thread.
struct PnpRunAndFiles {
  PnpRunResult run;
  Messages written;
  bool is_stopped = false;
};

}  // namespace

std::string stopped_run_line(std::string_view run_title) {
  return std::string(run_title) + " stopped by the user; no results were kept.\n";
}

void button_run_barrier(ModelState& s, Ui& ui) {
  GetBarrierValues(s, ui.panels);
  GetCommonModelValues(s, ui.panels, s.current_parameter, ModelKind::Barrier);
  if (!values_fit_for_run(s, ui, ModelKind::Barrier)) return;
  run_task<BarrierRequest, BarrierRunResult>(
      ui, kBarrierRunTitle, barrier_request(s), run_barrier, [&s, &ui](BarrierRunResult& run) {
        show_messages(ui, run.messages);
        if (run.lists.empty()) return;
        s.last_run = {RunModel::Barrier, true, std::move(run.lists)};
        show_barrier_currents(s, ui);
        s.current_parameter = first_used_fitlist(s);
      });
}

void button_barrier_woodhull_iv(ModelState& s, Ui& ui) {
  update_barrier_graph(s, ui);
  s.current_parameter = 1;
  GetBarrierValues(s, ui.panels);
  GetWoodhullValues(s, ui.panels);
  if (!values_fit_for_run(s, ui, ModelKind::Woodhull)) return;
  run_task<WoodhullRequest, WoodhullRunResult>(
      ui, kWoodhullRunTitle, woodhull_request(s), run_woodhull,
      [&s, &ui](WoodhullRunResult& run) {
        // The earlier curves stay in view while the run goes on (and after a stop).
        set_main_view_texts(ui, kWoodhullIvTexts);
        ui.main_graph.delete_plots(true);
        s.main_view = MainView::Current;
        show_messages(ui, run.messages);
        if (!run.curves) return;
        store_woodhull_curves(s, *run.curves);
        // A curve without a crossing leaves woodhull_vrev as it was.
        if (run.curves->vrev_mV) s.woodhull_vrev = *run.curves->vrev_mV;
        show_reversal_potentials(s, ui, s.woodhull_num_iv_pts);
        update_woodhull_iv(s, ui);
        update_rawdata_graph(s, ui);
      });
}

void button_run_pnp(ModelState& s, Ui& ui) {
  update_param_array(s, ui.panels);
  const bool iv_mode = pnp_iv_mode(ui.panels);
  if (!values_fit_for_run(s, ui, ModelKind::Pnp, iv_mode)) return;
  PnpRequest request = pnp_request(s, iv_mode);
  std::optional<std::string> refused = refused_result_name(request);
  if (!refused) refused = overwrite_conflict(pnp_output_files(request), files_read(s));
  if (refused) {
    ui.popups.message("! Error", *refused + "\nThe PNP model was not run.");
    return;
  }
  const auto began = std::filesystem::file_time_type::clock::now();
  run_task<PnpRequest, PnpRunAndFiles>(
      ui, kPnpRunTitle, std::move(request),
      [began](const PnpRequest& r, const RunControl& control) {
        PnpRunAndFiles done;
        done.run = run_pnp(r, control);
        done.is_stopped = done.run.is_stopped;
        if (done.is_stopped) return done;
        OutputsWritten written = write_pnp_outputs(r, done.run, control, began);
        done.written = std::move(written.messages);
        // A stop while the files were written leaves the files not yet written as they were.
        done.is_stopped = control.stop_requested() && !written.is_written;
        return done;
      },
      [&s, &ui, iv_mode](PnpRunAndFiles& done) {
        show_messages(ui, done.run.messages);
        show_messages(ui, done.written);
        s.last_run = {RunModel::Pnp, iv_mode, pnp_run_curves(done.run)};
        s.current_parameter = first_used_fitlist(s);
        if (iv_mode) {
          show_pnp_currents(s, ui);
        } else {
          show_pnp_potentials(s, ui);
        }
      });
}

}  // namespace kv
