/*
 * Takes each solver model from button to graph: the panels are read into the state, a copy of that
 * state goes to a task, and the task's result is stored in the live state and drawn. run_task
 * joins these steps for the three models. It copies the state as soon as it is called, so anything
 * the solver needs must have been read from the panels by then.
 */
#include "commands/solver_runs.h"

#include <memory>

#include "commands/main_panel.h"
#include "commands/show_messages.h"
#include "commands/show_views.h"
#include "panels/bindings.h"
#include "solvers/barrier_run.h"
#include "solvers/pnp_run.h"
#include "solvers/woodhull_run.h"

namespace kv {

namespace {

// Each title names the task and also opens the console line of a stopped run.
constexpr const char* kBarrierRunTitle = "Barrier run";
constexpr const char* kWoodhullRunTitle = "Woodhull run";
constexpr const char* kPnpRunTitle = "PNP run";

// Runs `work` through the window's background tasks, or at once when there are none. `work`
// gets its own copy of the state and leaves its result for `show`, which runs afterwards on the
// window's thread unless the run was stopped.
template <typename Result>
void run_task(Ui& ui, std::string_view title, const ModelState& state,
              std::function<Result(const ModelState&, const RunControl&)> work,
              std::function<void(Result&)> show) {
  // run_task may return before the work ends, so the callbacks share ownership of the copy and the
  // result. Edits made to the live state meanwhile do not reach the solver.
  auto snapshot = std::make_shared<const ModelState>(state);
  auto result = std::make_shared<Result>();
  SynchronousTasks at_once;
  BackgroundTasks& tasks = ui.tasks != nullptr ? *ui.tasks : at_once;
  tasks.start(
      std::string(title),
      [snapshot, result, work](const RunControl& control) { *result = work(*snapshot, control); },
      // A stop asked after the last solver program ended comes too late: the run is shown.
      [result, show, &ui, title = std::string(title)](bool /*stop_asked*/) {
        if (result->is_stopped) {
          ui.console.print(stopped_run_line(title));
          return;
        }
        show(*result);
      },
      {});
}

}  // namespace

std::string stopped_run_line(std::string_view run_title) {
  return std::string(run_title) + " stopped by the user; no results were kept.\n";
}

void read_barrier_run_panels(ModelState& s, Panels& panels) {
  for (int k = 1; k <= kNumParamLists; ++k) {
    GetBarrierValues(s, panels);
    GetCommonModelValues(s, panels, k, BARRIER_MODEL);
  }
}

void show_barrier_run(ModelState& s, Ui& ui, const BarrierRun& run) {
  show_messages(ui, run.messages);
  // Without a net current the messages have still been shown, but nothing is drawn and
  // current_parameter stays as it was.
  if (!run.net_current) return;
  show_barrier_net_current(s, ui, *run.net_current);
  s.current_parameter = first_used_fitlist(s);
}

// The callbacks hold the state, the window and the runner by reference, so all three must outlive
// the task.
void button_run_barrier(ModelState& s, Ui& ui, SolverRunner& runner) {
  read_barrier_run_panels(s, ui.panels);
  run_task<BarrierRun>(
      ui, kBarrierRunTitle, s,
      [&runner](const ModelState& snapshot, const RunControl& control) {
        return run_barrier_model(snapshot, runner, control);
      },
      [&s, &ui](BarrierRun& run) { show_barrier_run(s, ui, run); });
}

void read_woodhull_run_panels(ModelState& s, Ui& ui) {
  update_barrier_graph(s, ui);
  // Set before the panel reads and before run_task copies the state, so that the solver sees list
  // 1.
  s.current_parameter = 1;
  GetBarrierValues(s, ui.panels);
  GetWoodhullValues(s, ui.panels);
}

void show_woodhull_run(ModelState& s, Ui& ui, const WoodhullRun& run) {
  // The earlier curves stay in view while the run goes on (and after a stop).
  set_main_view_texts(ui, kWoodhullIvTexts);
  ui.main_graph.delete_plots(true);
  s.main_view = MainView::Current;
  show_messages(ui, run.messages);
  // The old plots are already gone here, so a run without curves ends with the new titles and its
  // messages only.
  if (!run.curves) return;
  const WoodhullCurves& c = *run.curves;
  // The stored point count also bounds the copy loop below, so the solver's arrays must hold at
  // least n values.
  const int n = s.woodhull_num_iv_pts =
      store_current_results(s, c.unblocked, s.woodhull_num_channels, CURVE_WOODHULL);
  ui.main_graph.delete_plots(true);
  // A curve without a crossing leaves woodhull_vrev as it was.
  if (const auto vrev = show_reversal_potentials(s, ui, n)) s.woodhull_vrev = *vrev;
  for (int i = 0; i < n; ++i) {
    const auto j = static_cast<std::size_t>(i);
    s.blocked_current[j] = c.blocked_current_pA[j];
    // Without a binding energy the solver's array is not read and woodhull_G keeps its values.
    if (c.has_binding_energy) s.woodhull_G[j] = c.binding_energy_kcal[j];  // kcal/mol
  }
  // Both views are given only the state, so they must follow the loop that fills it.
  update_woodhull_iv(s, ui);
  update_rawdata_graph(s, ui);
}

void button_barrier_woodhull_iv(ModelState& s, Ui& ui, SolverRunner& runner) {
  read_woodhull_run_panels(s, ui);
  run_task<WoodhullRun>(
      ui, kWoodhullRunTitle, s,
      [&runner](const ModelState& snapshot, const RunControl& control) {
        return run_woodhull_model(snapshot, runner, control);
      },
      [&s, &ui](WoodhullRun& run) { show_woodhull_run(s, ui, run); });
}

bool read_pnp_run_panels(ModelState& s, Panels& panels) {
  update_param_array(s, panels);
  return pnp_iv_mode(panels);
}

void show_pnp_run(ModelState& s, Ui& ui, const PnpRun& run, bool iv_mode) {
  show_messages(ui, run.messages);
  // An abandoned run shows its messages and leaves current_parameter alone.
  if (run.is_abandoned) return;
  s.current_parameter = first_used_fitlist(s);
  if (iv_mode) {
    show_pnp_currents(s, ui, run.results);
  } else {
    show_pnp_potentials(s, ui, run.results);
  }
}

void button_run_pnp(ModelState& s, Ui& ui, SolverRunner& runner) {
  // The switch is read once and captured by value: turning it during the run changes neither the
  // solver's mode nor the view drawn afterwards.
  const bool iv_mode = read_pnp_run_panels(s, ui.panels);
  run_task<PnpRun>(
      ui, kPnpRunTitle, s,
      [&runner, iv_mode](const ModelState& snapshot, const RunControl& control) {
        return run_pnp_model(snapshot, iv_mode, runner, control);
      },
      [&s, &ui, iv_mode](PnpRun& run) { show_pnp_run(s, ui, run, iv_mode); });
}

}  // namespace kv
