// The run buttons of the models computed in process beside GHK. The panels are read into the
// state; a copy of it takes the run's choices and goes through the same run request as the
// command line's `run`, on the worker's thread; its results come back into the state on the
// window's thread and are drawn.
#include "commands/model_runs.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "commands/main_panel.h"
#include "commands/show_messages.h"
#include "commands/show_views.h"
#include "panels/bindings.h"
#include "requests/output_rule.h"
#include "requests/run_request.h"
#include "runs/output_files.h"
#include "runs/pnp_run.h"
#include "runs/run_rules.h"

namespace kv {

namespace {

constexpr const char* kGhkRunTitle = "GHK run";
constexpr const char* kBarrierRunTitle = "Barrier run";
constexpr const char* kWoodhullRunTitle = "Woodhull run";
constexpr const char* kPnpRunTitle = "PNP run";

// The run request shows nothing while it works on the worker's thread: the window draws what
// it gave once it is back.
class QuietDisplay final : public RunDisplay {};

struct DesktopRun {
  std::unique_ptr<ModelState> state;  // the copy the request ran on
  ModelRunOutcome outcome;
};

// The copy of the state a run works on, with its lists chosen.
std::shared_ptr<DesktopRun> prepared_run(const ModelState& s, const RunChoices& choices) {
  auto run = std::make_shared<DesktopRun>();
  run->state = std::make_unique<ModelState>(s);
  run->state->last_run = {};
  apply_run_choices(*run->state, choices);
  return run;
}

// Runs `choices` on the prepared copy through the window's background tasks (or at once when
// there are none); `take` then brings its results into the state on the window's thread,
// unless the run was stopped or failed.
void run_request_task(ModelState& s, Ui& ui, std::string_view title, RunChoices choices,
                      std::shared_ptr<DesktopRun> run,
                      std::function<void(ModelState&, Ui&, ModelState& ran)> take) {
  SynchronousTasks at_once;
  BackgroundTasks& tasks = ui.tasks != nullptr ? *ui.tasks : at_once;
  tasks.start(
      std::string(title),
      [run, choices = std::move(choices)](const RunControl& control) {
        QuietDisplay quiet;
        run->outcome = run_model(*run->state, choices, control, quiet);
      },
      // A stop asked after the computation ended comes too late: the run is shown.
      [run, take, &s, &ui, title = std::string(title)](bool /*stop_asked*/) {
        const ModelRunOutcome& outcome = run->outcome;
        if (outcome.end == RunEnd::Stopped) {
          ui.console.print(stopped_run_line(title));
          return;
        }
        show_messages(ui, outcome.messages);
        if (!outcome.error.empty()) {
          ui.popups.message(outcome.is_out_of_range ? std::string(kOutOfRangeTitle) : "! Error",
                            outcome.error);
        }
        // A failed PNP run may still hold the curves of the voltages it solved.
        if (outcome.end == RunEnd::Done ||
            (outcome.end == RunEnd::Failed && !run->state->last_run.lists.empty())) {
          take(s, ui, *run->state);
        }
      },
      {});
}

}  // namespace

std::vector<int> lists_taking_part(const ModelState& s) {
  std::vector<int> lists;
  for (const ListInUse& list : lists_in_use(s)) lists.push_back(list.number);
  if (std::ranges::find(lists, s.current_parameter) == lists.end()) {
    lists.push_back(s.current_parameter);
    std::ranges::sort(lists);
  }
  return lists;
}

std::string stopped_run_line(std::string_view run_title) {
  return std::string(run_title) + " stopped by the user; no results were kept.\n";
}

void button_run_ghk(ModelState& s, Ui& ui) {
  GetGHKValues(s, ui.panels);
  RunChoices choices;
  choices.model = "ghk";
  auto run = prepared_run(s, choices);
  run_request_task(s, ui, kGhkRunTitle, std::move(choices), std::move(run),
                   [](ModelState& state, Ui& window, ModelState& ran) {
                     static_cast<SimulatedStore&>(state) = ran;
                     static_cast<PreviousStore&>(state) = ran;
                     update_GHK_iv_graph(state, window);
                     show_reversal_potentials(state, window, state.GHK_num_iv_pts);
                   });
}

void button_run_barrier(ModelState& s, Ui& ui) {
  store_model_panel_list(s, ui.panels, ModelKind::Barrier);
  store_panel_into_list(s, ui.panels);
  RunChoices choices;
  choices.model = "barrier";
  choices.lists = lists_taking_part(s);
  auto run = prepared_run(s, choices);
  run_request_task(s, ui, kBarrierRunTitle, std::move(choices), std::move(run),
                   [](ModelState& state, Ui& window, ModelState& ran) {
                     state.last_run = std::move(ran.last_run);
                     show_barrier_currents(state, window);
                   });
}

void button_barrier_woodhull_iv(ModelState& s, Ui& ui) {
  update_barrier_graph(s, ui);
  GetBarrierValues(s, ui.panels);
  GetWoodhullValues(s, ui.panels);
  RunChoices choices;
  choices.model = "woodhull";
  auto run = prepared_run(s, choices);
  run_request_task(s, ui, kWoodhullRunTitle, std::move(choices), std::move(run),
                   [](ModelState& state, Ui& window, ModelState& ran) {
                     static_cast<SimulatedStore&>(state) = ran;
                     static_cast<PreviousStore&>(state) = ran;
                     state.last_woodhull = std::move(ran.last_woodhull);
                     state.woodhull_vrev = ran.woodhull_vrev;
                     set_main_view_texts(window, kWoodhullIvTexts);
                     window.main_graph.delete_plots(true);
                     state.main_view = MainView::Current;
                     show_reversal_potentials(state, window, state.woodhull_num_iv_pts);
                     update_woodhull_iv(state, window);
                     update_rawdata_graph(state, window);
                   });
}

void button_run_pnp(ModelState& s, Ui& ui) {
  store_model_panel_list(s, ui.panels, ModelKind::Pnp);
  store_panel_into_list(s, ui.panels);
  const bool iv_mode = pnp_iv_mode(ui.panels);
  RunChoices choices;
  choices.model = "pnp";
  choices.lists = lists_taking_part(s);
  choices.profile = !iv_mode;
  auto run = prepared_run(s, choices);
  // The result files may not overwrite a file this session read.
  const PnpRequest request = pnp_request(*run->state, iv_mode);
  std::optional<std::string> refused = refused_result_name(request);
  if (!refused) refused = overwrite_conflict(pnp_output_files(request), files_read(s));
  if (refused) {
    ui.popups.message("! Error", *refused + "\nThe PNP model was not run.");
    return;
  }
  run_request_task(s, ui, kPnpRunTitle, std::move(choices), std::move(run),
                   [iv_mode](ModelState& state, Ui& window, ModelState& ran) {
                     state.last_run = std::move(ran.last_run);
                     if (iv_mode) {
                       show_pnp_currents(state, window);
                     } else {
                       show_pnp_potentials(state, window);
                     }
                   });
}

}  // namespace kv
