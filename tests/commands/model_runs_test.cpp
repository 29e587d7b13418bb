// The run buttons of the barrier and PNP models: what a run writes (the result files, no
// working file), that the views draw the run's values without reading a file, what is refused
// before anything is written, and that a stopped run keeps nothing.
#include "commands/model_runs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "commands/show_views.h"
#include "models/charge_profile.h"
#include "panels/bindings.h"
#include "test_support.h"
#include "ui_port/memory_ui.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::folder_files;
using testing::read_file;
using testing::write_file;

// Fixture for the run tests. A test edits the state, calls use_lists, presses a run button, then
// looks at the folder, the popups and the console. Members are built in the order written, so mui
// has to stay above ui, which is made from it.
struct Runs : ::testing::Test {
  testing::ScratchDir dir;
  std::unique_ptr<ModelState> s = testing::fresh_state();
  MemoryUi mui;
  Ui ui = mui.ui();

  void SetUp() override {
    // Lists count from 1. Every list gets a complete, runnable setup, so a refusal in a test comes
    // only from the field that test changes.
    for (int k = 1; k <= kNumParamLists; ++k) {
      ParamList& l = s->list(k);
      l.grid_intervals = 50;
      l.pore_radius = 4;
      l.pore_length = 25;
      l.ion1_internal_conc = l.ion2_internal_conc = 0.1;
      // The outside concentration grows with the list number (0.2 for list 2, 0.5 for list 5)
      // while the inside stays at 0.1, so the lists give different curves.
      l.ion1_external_conc = l.ion2_external_conc = 0.1 * k;
      // -0.02 to 0.02 V in steps of 0.02 V gives the voltages -0.02, 0 and 0.02.
      l.initial_voltage = -0.02;
      l.final_voltage = 0.02;
      l.voltage_step = 0.02;
      l.num_charge_points = 11;
      l.charge_file = "charge";
      l.fit_iv_file = "1c.iv";
      // The lists can share result names because the list number is appended: "ivfile" becomes
      // "ivfile.2" for list 2.
      l.iv_result_name = "ivfile";
      l.px_result_name = "pxfile";
      l.cx_result_name = "cxfile";
    }
    s->barrier_ga1 = s->barrier_ga3 = 8;
    s->barrier_gb1 = s->barrier_gb3 = 8;
    s->barrier_dd2 = 0.2, s->barrier_dd3 = 0.5, s->barrier_dd4 = 0.8;
    s->barrier_num_channels = 1;
    // Stays after the loop, which sets the number of charge points on each list.
    redistribute_charge_x(*s);
    mui.panels.set_int(Ctl::ParamIvMode, 1);
  }
  // Flags are only set, never cleared, so a second call adds to the lists in use. The first list
  // given becomes the current one and is copied to the panels; an empty list would be
  // dereferenced. Tests that change a result name do so before this call, so that the panels carry
  // it too.
  void use_lists(std::initializer_list<int> lists) {
    for (int k : lists) s->use_paramlist[static_cast<std::size_t>(k)] = 1;
    s->current_parameter = *lists.begin();
    update_param_panel(*s, mui.panels);
    SetCommonModelValues(*s, mui.panels, s->current_parameter);
  }
};

TEST_F(Runs, PnpWritesOnlyEachListsResultFilesAndItsViewsDrawFromMemory) {
  use_lists({2, 5});
  button_run_pnp(*s, ui);

  // The sets must match exactly, so one leftover working file fails the test.
  EXPECT_EQ(folder_files(), (std::set<std::string>{"cxfile.2", "cxfile.5", "ivfile.2", "ivfile.5",
                                                   "pxfile.2", "pxfile.5"}))
      << mui.console.text();
  // List 5 ran as well, yet the current list is still 2.
  EXPECT_EQ(s->current_parameter, 2);
  ASSERT_EQ(s->last_run.lists.size(), 2u);
  // Three voltages per list; the result file holds the same numbers as the view.
  EXPECT_EQ(s->pnp_num_iv_pts, 3);
  const std::string iv5 = read_file("ivfile.5");
  // One line per voltage and no header line.
  EXPECT_EQ(std::count(iv5.begin(), iv5.end(), '\n'), 3);

  // Every view of the run draws its two lists with no file left to read.
  for (const char* name : {"ivfile.2", "ivfile.5", "pxfile.2", "pxfile.5", "cxfile.2", "cxfile.5"})
    fs::remove(name);
  // The least number of non-empty plots per view: two lists with one curve each, or 2 x 2 = 4
  // where both ions are drawn.
  const struct {
    void (*show)(ModelState&, Ui&);
    std::size_t plots;
  } views[] = {{update_pnp_iv_graph, 2},
               {update_pnp_flux_graph, 4},
               {update_pnp_cond_graph, 2},
               {update_pnp_px_graph, 2},
               {update_pnp_cx_graph, 4}};
  for (const auto& v : views) {
    mui.console.clear();
    v.show(*s, ui);
    std::size_t drawn = 0;
    // Plots without points are not counted, so an empty curve cannot pass for a drawn one.
    for (const auto& plot : mui.main_graph.plots()) drawn += plot.x.empty() ? 0 : 1;
    EXPECT_GE(drawn, v.plots);
    EXPECT_EQ(mui.console.text(), "");
  }
  EXPECT_TRUE(folder_files().empty());
}

// A name slip that points a result at a file the session reads is refused before anything is
// written, naming both.
TEST_F(Runs, PnpRefusesAResultNameThatIsAFileTheSessionReads) {
  write_file("param.def", "KESTREVANE\n");
  s->paramfilename = "param.def";
  s->list(3).px_result_name = "param.def";  // "param.def.3" is free...
  s->list(2).iv_result_name = "1c.iv";      // ...but list 2's result would be "1c.iv.2"
  s->list(2).fit_iv_file = "1c.iv.2";       // the measured curve of list 2
  // Called after the names are changed, with both edited lists in use.
  use_lists({2, 3});
  button_run_pnp(*s, ui);

  // One popup covers the refusal; list 3 adds none, since its result "param.def.3" differs from
  // "param.def".
  ASSERT_EQ(mui.popups.messages().size(), 1u);
  const std::string& text = mui.popups.messages()[0].text;
  EXPECT_NE(text.find("1c.iv.2 (iv_result_name of list 2)"), std::string::npos) << text;
  EXPECT_NE(text.find("(fit_iv_file of list 2)"), std::string::npos) << text;
  EXPECT_NE(text.find("The PNP model was not run."), std::string::npos) << text;
  EXPECT_EQ(folder_files(), std::set<std::string>{"param.def"});
  EXPECT_EQ(read_file("param.def"), "KESTREVANE\n");
  // A refused run is not recorded as the last run.
  EXPECT_EQ(s->last_run.model, RunModel::None);
}

TEST_F(Runs, PnpRefusesTwoListsWritingOneFileAndNamesThatLeaveTheFolder) {
  // The first name leaves the folder. The second is plain but becomes "pxfile.2" on list 2, the
  // very file that list's px result goes to.
  const struct {
    int list;
    const char* cx_name;
    const char* named;
  } cases[] = {{3, "../cx", "cx_result_name must be a plain file name"},
               {2, "pxfile", "(cx_result_name of list 2) would be written to the same file as "
                             "pxfile.2 (px_result_name of list 2)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cx_name);
    // Put back at the end of each pass, so that the next case is refused for its own name and not
    // for the previous one.
    const NameText kept = s->list(c.list).cx_result_name;
    s->list(c.list).cx_result_name = c.cx_name;
    use_lists({2, 3});
    // Popups pile up over the cases, so the count is compared with the one before this run.
    const std::size_t before = mui.popups.messages().size();
    button_run_pnp(*s, ui);
    ASSERT_EQ(mui.popups.messages().size(), before + 1);
    EXPECT_NE(mui.popups.messages().back().text.find(c.named), std::string::npos)
        << mui.popups.messages().back().text;
    EXPECT_TRUE(folder_files().empty());
    s->list(c.list).cx_result_name = kept;
  }
}

TEST_F(Runs, AStoppedRunKeepsNothingAndLeavesTheEarlierCurve) {
  use_lists({2, 5});
  button_run_pnp(*s, ui);  // the earlier curve
  const std::string earlier_file = read_file("ivfile.2");
  const auto earlier_plots = mui.main_graph.plots().size();
  const int earlier_points = s->num_simulated_pts;
  const double earlier_current = s->current[0];
  mui.console.clear();

  SynchronousTasks tasks;
  // The stop is requested before the work starts, so both runs below meet it without any timing in
  // the test.
  tasks.before_work = [](RunControl& control) { control.request_stop(); };
  // Only the address is stored, so tasks must outlive the runs that use this ui.
  ui.tasks = &tasks;
  // New concentrations would give a different curve, so a result that slipped through would show
  // against the earlier values.
  s->list(2).ion1_external_conc = 0.7;
  s->list(5).ion1_external_conc = 0.9;
  button_run_pnp(*s, ui);
  button_run_barrier(*s, ui);

  EXPECT_EQ(mui.console.text(),
            "PNP run stopped by the user; no results were kept.\n"
            "Barrier run stopped by the user; no results were kept.\n");
  EXPECT_TRUE(mui.popups.messages().empty());
  EXPECT_EQ(read_file("ivfile.2"), earlier_file);
  EXPECT_EQ(mui.main_graph.plots().size(), earlier_plots);
  EXPECT_EQ(s->num_simulated_pts, earlier_points);
  EXPECT_EQ(s->current[0], earlier_current);
  // Neither stopped run replaces the record of the finished PNP run.
  EXPECT_EQ(s->last_run.model, RunModel::Pnp);
}

TEST_F(Runs, BarrierViewsWithoutABarrierRunSayThereAreNoResults) {
  use_lists({1});
  // No barrier run has been made yet, so the view answers with an error popup.
  update_barrier_iv_graph(*s, ui);
  ASSERT_EQ(mui.popups.messages().size(), 1u);
  EXPECT_EQ(mui.popups.messages()[0].title, "! Error");

  button_run_barrier(*s, ui);
  update_barrier_flux_graph(*s, ui);
  // Still the one popup from before: the run and the flux view added none.
  EXPECT_EQ(mui.popups.messages().size(), 1u) << mui.popups.messages().back().text;
  EXPECT_EQ(s->DATATYPE, CURVE_FLUX2);
  EXPECT_EQ(s->num_simulated_pts, 3);
  // Unlike a PNP run, a barrier run leaves no file behind.
  EXPECT_TRUE(folder_files().empty());
}

}  // namespace
}  // namespace kv
