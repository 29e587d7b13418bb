// The barrier, Woodhull and PNP runs against a recording stand-in for the solver programs that
// writes known result files: the files handed over, what is read back, and what happens when a
// program is missing, writes nothing, or a file cannot be written.
#include "commands/solver_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/solver_runs.h"
#include "panels/bindings.h"
#include "solvers/pnp_run.h"
#include "test_support.h"
#include "ui_port/memory_ui.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

// othe1.dat with the given voltages (mV) and net currents (pA) of one channel.
std::string barrier_results(const std::vector<double>& v_mV, const std::vector<double>& i_pA) {
  // Two heading lines come first, then one row per voltage. The first ion's current repeats the
  // net current and the second ion's is 0.0. i_pA is indexed by the length of v_mV, so it must
  // hold at least as many values.
  std::string text = "results of the barrier model\nV occupancy I I1 I2\n";
  for (std::size_t j = 0; j < v_mV.size(); ++j) {
    text += std::to_string(v_mV[j]) + " 0.5 " + std::to_string(i_pA[j]) + " " +
            std::to_string(i_pA[j]) + " 0.0\n";
  }
  return text;
}

// Lines count from 1. The text must have at least `number` lines: a missing newline gives npos,
// and npos + 1 wraps to 0, which puts the search back on the first line. A last line without a
// newline is returned whole, because substr clamps the length.
std::string line_of(const std::string& text, int number) {
  std::size_t start = 0;
  for (int i = 1; i < number; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

// Shared ground for the three models. Members are built in declaration order, so ui, which is made
// from mui, has to stay below it. The tests name their files without a directory, as the runs do,
// and so meet them in the working directory.
struct Runs : ::testing::Test {
  ScratchDir dir;
  std::unique_ptr<ModelState> s = testing::fresh_state();
  MemoryUi mui;
  Ui ui = mui.ui();
  RecordingSolverRunner runner;

  // Puts the state on the panels, as start-up does; the runs read the panels.
  void show_state() {
    update_param_panel(*s, mui.panels);
    SetCommonModelValues(*s, mui.panels, s->current_parameter);
  }
  void use_lists(std::initializer_list<int> lists) {
    // The list number itself is the index, as in s->list(k): lists run from 1 to kNumParamLists,
    // so slot 0 is left alone.
    for (int k : lists) s->use_paramlist[static_cast<std::size_t>(k)] = 1;
  }
  // Flattens each recorded call to one string, so a test can compare program, arguments and order
  // at once: "dopnp" with the argument "run.2" becomes "dopnp run.2".
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (const auto& c : runner.calls) {
      std::string call = c.program;
      for (const auto& a : c.arguments) call += " " + a;
      out.push_back(call);
    }
    return out;
  }
};

// ---------------------------------------------------------------------------------------------
// Barrier model

struct BarrierRun : Runs {
  // Voltages are in V and concentrations in M, while the solver's input file has mV and mM. The
  // four concentrations differ from each other, so two swapped columns would show. The ramp -20,
  // 0, 20 mV has three points.
  void SetUp() override {
    ParamList& l = s->list(1);
    l.initial_voltage = -0.02;
    l.final_voltage = 0.02;
    l.voltage_step = 0.02;
    l.ion1_external_conc = 0.1;
    l.ion1_internal_conc = 0.01;
    l.ion2_external_conc = 0.002;
    l.ion2_internal_conc = 0.003;
    s->barrier_num_channels = 10;
  }
};

// Only list 1 was filled in, yet lists 2 and 5 are the ones run. They can get these values only by
// way of the panels, and the run has to copy them into the lists before it writes the input.
TEST_F(BarrierRun, RunsEveryUsedListOnThePanelValuesAndShowsTheLastResult) {
  use_lists({2, 5});
  show_state();
  std::vector<std::string> ramps;
  runner.on_run = [&](const RecordingSolverRunner::Call&) {
    EXPECT_FALSE(fs::exists("othe1.dat"));  // deleted before every run
    ramps.push_back(read_file("thedat.dat"));
    // The size is taken after the push, so the first run is shifted by 10 pA and the second by 20
    // pA. The last point of the second run is then 1 + 20 = 21 pA, which tells the two results
    // apart.
    const double offset = 10.0 * static_cast<double>(ramps.size());  // pA
    write_file("othe1.dat", barrier_results({-20, 0, 20}, {-1 + offset, 0 + offset, 1 + offset}));
    return SolverOutcome{};
  };

  button_run_barrier(*s, ui, runner);

  EXPECT_EQ(calls(), (std::vector<std::string>{"s3noftv2", "s3noftv2"}));
  ASSERT_EQ(ramps.size(), 2u);
  EXPECT_EQ(ramps[0], ramps[1]);  // every list holds the panel's values
  // The columns after the 0.0 are ion 1 outside, ion 2 outside, ion 1 inside and ion 2 inside:
  // 0.1, 0.002, 0.01 and 0.003 M written as 100, 2, 10 and 3 mM.
  EXPECT_EQ(line_of(ramps[0], 1), "-20.000000, 0.0, 100.000000, 2.000000, 10.000000, 3.000000");
  for (int k = 1; k <= kNumParamLists; ++k) {
    EXPECT_EQ(s->list(k).ion2_internal_conc, 0.003) << k;
    EXPECT_EQ(s->list(k).initial_voltage, -0.02) << k;
  }
  ASSERT_EQ(s->num_simulated_pts, 3);
  EXPECT_NEAR(s->current[2], 10 * 21.0, 1e-9);  // second run, times the channel count
  EXPECT_EQ(s->DATATYPE, CURVE_CURRENT);
  // The run ends on the first list in use, although the curve held in the state came from list 5.
  EXPECT_EQ(s->current_parameter, 2);
  EXPECT_TRUE(mui.popups.messages().empty());
}

// The old result file is complete and readable, so the popup can appear only if the run deletes
// the file before calling the solver.
TEST_F(BarrierRun, MissingOrSilentSolverGivesTheErrorPopupNotAnOldResult) {
  use_lists({1});
  show_state();
  write_file("othe1.dat", barrier_results({-20, 0, 20}, {-1, 0, 1}));  // an earlier run's
  // A marker value: reading the old file would turn this 4 into 3.
  s->num_simulated_pts = 4;
  runner.on_run = [](const RecordingSolverRunner::Call&) {
    return SolverOutcome{SolverOutcome::Kind::NotFound, ENOENT, "No such file or directory"};
  };

  button_run_barrier(*s, ui, runner);

  ASSERT_EQ(mui.popups.messages().size(), 1u);
  EXPECT_EQ(mui.popups.messages()[0].title, "! Error");
  EXPECT_EQ(mui.popups.messages()[0].text,
            "Error opening barrier results file; barrier model may not have been run.");
  EXPECT_NE(mui.console.text().find("s3noftv2 not found"), std::string::npos);
  EXPECT_EQ(s->num_simulated_pts, 4);
  // Still 0, so the curve in the state was not moved to the previous-curve store before the
  // failure was noticed.
  EXPECT_EQ(s->last_num_simulated_pts, 0);
}

// A nonzero exit status does not stop the results from being read. What the solver managed to
// write is shown, and its status and messages go to the console.
TEST_F(BarrierRun, FailingSolverThatLeavesAPartialFileGivesAPartialCurve) {
  use_lists({1});
  show_state();
  runner.on_run = [](const RecordingSolverRunner::Call&) {
    // Two heading lines, one full row, and a row cut off after two of its five fields. The cut row
    // is dropped, which leaves one point.
    write_file("othe1.dat", "h\nh\n-20.0 0.5 -1.0 -1.0 0.0\n-10.0 0.5");
    return SolverOutcome{SolverOutcome::Kind::Exited, 3, "no convergence at -10 mV\n"};
  };

  button_run_barrier(*s, ui, runner);

  EXPECT_EQ(s->num_simulated_pts, 1);
  EXPECT_NE(mui.console.text().find("s3noftv2 ended with exit status 3.\nno convergence"),
            std::string::npos);
}

TEST_F(BarrierRun, InputFileThatCannotBeCreatedAbandonsTheRunWithAPopup) {
  use_lists({1});
  show_state();
  // A directory that already has the file's name makes opening it for writing fail, without any
  // need to change permissions. The later tests for files that cannot be created use the same
  // means.
  fs::create_directory("oithe.dat");
  s->num_simulated_pts = 4;

  button_run_barrier(*s, ui, runner);

  EXPECT_TRUE(runner.calls.empty());
  ASSERT_EQ(mui.popups.messages().size(), 1u);
  EXPECT_EQ(mui.popups.messages()[0].title, "! Error");
  EXPECT_NE(mui.popups.messages()[0].text.find("oithe.dat"), std::string::npos);
  EXPECT_NE(mui.popups.messages()[0].text.find("The barrier model was not run."),
            std::string::npos);
  EXPECT_EQ(s->num_simulated_pts, 4);
}

// ---------------------------------------------------------------------------------------------
// Woodhull model

struct WoodhullRun : Runs {
  // The barrier values set here all differ from the Woodhull values for the same fields below, so
  // a borrowed value that is not given back cannot pass for the original.
  void SetUp() override {
    // The barrier model's own values, which the run borrows and must give back.
    s->barrier_ga1 = 1;
    s->barrier_ga2 = 2;
    s->barrier_ga3 = 3;
    s->barrier_gb1 = 4;
    s->barrier_gb2 = 5;
    s->barrier_gb3 = 6;
    s->barrier_dd2 = 0.1;
    s->barrier_dd3 = 0.4;
    s->barrier_dd4 = 0.9;
    ParamList& l = s->list(1);
    l.ion1_internal_conc = 0.11;
    l.ion2_internal_conc = 0.12;
    l.ion1_external_conc = 0.13;
    l.ion2_external_conc = 0.14;
    l.initial_voltage = -0.1;
    l.final_voltage = 0.1;
    l.voltage_step = 0.05;
    // The permeant ion and the blocker.
    s->woodhull_barrier_ga1 = 8;
    s->woodhull_barrier_ga2 = -2;
    s->woodhull_barrier_ga3 = 8;
    s->woodhull_barrier_dd2 = 0.2;
    s->woodhull_barrier_dd3 = 0.5;
    s->woodhull_barrier_dd4 = 0.8;
    s->woodhull_external_permeant_conc = 0.1;
    s->woodhull_internal_permeant_conc = 0.01;
    s->woodhull_internal_external = EXTERNAL_BLOCK;
    s->woodhull_z = 1;
    s->woodhull_delta = 0.5;
    // Kd at 0 mV equals the external blocker concentration below, which makes the blocked fraction
    // exactly one half at 0 mV.
    s->kdzero = 1e-5;                  // M
    s->woodhull_external_conc = 1e-5;  // M
    s->woodhull_num_channels = 10;
    s->temperature = 296;  // K
  }
  // Takes five currents, one for each voltage from -100 to 100 mV. The input files are read while
  // the solver is being called, so the tests see what the solver would see. The currents are
  // captured by value because the callback outlives the argument.
  void answer(const std::vector<double>& currents_pA) {
    runner.on_run = [this, currents_pA](const RecordingSolverRunner::Call&) {
      icons_at_run = read_file("icons.dat");
      ramp_at_run = read_file("thedat.dat");
      write_file("othe1.dat", barrier_results({-100, -50, 0, 50, 100}, currents_pA));
      return SolverOutcome{};
    };
  }
  // The comparison of doubles is exact: the run has to put back saved copies, since a value scaled
  // to other units and back could differ in its last bit.
  void expect_barrier_values_restored() const {
    EXPECT_EQ(s->barrier_ga1, 1);
    EXPECT_EQ(s->barrier_ga3, 3);
    EXPECT_EQ(s->barrier_gb1, 4);
    EXPECT_EQ(s->barrier_gb2, 5);
    EXPECT_EQ(s->barrier_gb3, 6);
    EXPECT_EQ(s->barrier_dd2, 0.1);
    EXPECT_EQ(s->barrier_dd4, 0.9);
    EXPECT_EQ(s->list(1).ion1_internal_conc, 0.11);
    EXPECT_EQ(s->list(1).ion2_internal_conc, 0.12);
    EXPECT_EQ(s->list(1).ion1_external_conc, 0.13);
    EXPECT_EQ(s->list(1).ion2_external_conc, 0.14);
  }
  // Filled by the callback set in answer(), so both stay empty if the solver is never called.
  std::string icons_at_run, ramp_at_run;
};

// Woodhull: Kd(V) = Kd(0) exp(z delta F V / RT), f = 1 / (1 + [B]o / Kd(V)), external block.
double external_unblocked_fraction(double v_mV) {
  // The factor 0.5 is z times delta, 1 * 0.5, and the 1000 turns mV into V. At 50 mV the exponent
  // is about 0.98, Kd about 2.66e-5 M and the unblocked fraction about 0.73; at -50 mV the
  // fraction is about 0.27.
  const double kd = 1e-5 * std::exp(96485.0 * 0.5 * v_mV / (1000 * 8.315 * 296));
  return 1 / (1 + 1e-5 / kd);
}

TEST_F(WoodhullRun, HandsTheSingleIonProblemToTheSolverAndAppliesTheBlock) {
  s->barrier_valence1 = 1;
  s->woodhull_barrier_ga1 = 8;
  show_state();
  // Set after show_state, so the panel's 2 disagrees with the 1 held in the state. The run must
  // take the panel's value.
  mui.panels.set_number(Ctl::WoodValence, 2);  // the permeant valence on the Woodhull panel
  answer({-2, -1, 1, 2, 3});

  button_barrier_woodhull_iv(*s, ui, runner);

  ASSERT_EQ(runner.calls.size(), 1u);
  // The first and third lines are the woodhull_barrier values, not the barrier model's 1, 2, 3 and
  // 0.1, 0.4, 0.9.
  EXPECT_EQ(icons_at_run,
            "8.000000, -2.000000, 8.000000\n"
            "500.000000, -0.010000, 500.000000\n"
            "0.200000, 0.500000, 0.800000\n"
            "2, 2, -1\n"
            "0.0, 0.0\n"
            "0.10000D+26, 0.10000D+26, 0.10000D+26, 0.10000D+26\n"
            "5\n");
  // The permeant ion has 0.1 M outside and 0.01 M inside, written as 100 and 10 mM. The second ion
  // gets 0.1 mM on both sides instead of list 1's 140 and 120 mM.
  EXPECT_EQ(line_of(ramp_at_run, 1), "-100.000000, 0.0, 100.000000, 0.100000, 10.000000, 0.100000");
  expect_barrier_values_restored();
  // The valence is not among the borrowed values: the panel's 2 stays in the state after the run.
  EXPECT_EQ(s->barrier_valence1, 2);
  EXPECT_EQ(s->current_parameter, 1);

  ASSERT_EQ(s->num_simulated_pts, 5);
  EXPECT_EQ(s->woodhull_num_iv_pts, 5);
  EXPECT_EQ(s->DATATYPE, CURVE_WOODHULL);
  // Linear interpolation: the current rises by 2 pA over 50 mV, so it reaches zero 25 mV above -50
  // mV. The channel count scales both points alike and does not move the crossing.
  EXPECT_NEAR(s->woodhull_vrev, -25.0, 1e-9);  // between -50 mV (-1 pA) and 0 mV (1 pA)
  const double currents[] = {-2, -1, 1, 2, 3};
  for (int i = 0; i < 5; ++i) {
    const double v = -100 + 50 * i;
    EXPECT_NEAR(s->current[i], 10 * currents[i], 1e-9) << v;
    EXPECT_TRUE(testing::near_rel(s->blocked_current[i],
                                  external_unblocked_fraction(v) * 10 * currents[i], 1e-12))
        << v;
  }
  // At 0 mV Kd = [B]o: half the channels are blocked; G = 0.588152 ln(1e-5) kcal/mol.
  EXPECT_NEAR(s->blocked_current[2], 5.0, 1e-9);
  // The factor 0.588152 is RT in kcal/mol: 1.987 cal/(mol K) * 296 K / 1000. With ln(1e-5) =
  // -11.5129 the product is -6.7713.
  EXPECT_NEAR(s->woodhull_G[2], -6.7713, 1e-4);
  EXPECT_EQ(mui.main_graph.title(),
            "Woodhull Current-Voltage Graph (Red=Unblock Blue=block Gray=Data)");
}

// Two cases in one run. Permeant block computes no free energy, so the 42 must survive. The
// currents 1 to 5 never change sign, so the old reversal voltage stays as it was.
TEST_F(WoodhullRun, PermeantBlockKeepsTheFreeEnergyAndACurveWithoutCrossingZeroesNoPoint) {
  s->woodhull_internal_external = PERMEANT_BLOCK;
  s->woodhull_G[1] = 42.0;
  s->woodhull_vrev = 50.0;  // from an earlier curve; a voltage of the new ramp
  show_state();
  answer({1, 2, 3, 4, 5});

  button_barrier_woodhull_iv(*s, ui, runner);

  EXPECT_EQ(s->woodhull_G[1], 42.0);
  EXPECT_EQ(s->woodhull_vrev, 50.0);
  // Index 3 is 50 mV, the same voltage as the old reversal potential. Its current must not be set
  // to zero on the strength of a crossing that this curve does not have.
  EXPECT_NE(s->blocked_current[3], 0.0);
}

// Here the failure is reported on the console, not in a popup as in the barrier run. The borrowed
// values have to come back on this path too.
TEST_F(WoodhullRun, NoResultLeavesTheStoreAndRestoresTheBarrierValues) {
  show_state();
  s->num_simulated_pts = 7;
  s->DATATYPE = CURVE_CURRENT;

  button_barrier_woodhull_iv(*s, ui, runner);  // the stand-in writes nothing

  EXPECT_EQ(mui.console.text(), "Error opening othe1.dat for read.\n");
  expect_barrier_values_restored();
  EXPECT_EQ(s->num_simulated_pts, 7);
  EXPECT_EQ(s->DATATYPE, CURVE_CURRENT);
  EXPECT_EQ(s->last_num_simulated_pts, 0);
  EXPECT_TRUE(mui.main_graph.plots().empty());
}

// The barrier values are already replaced when the input files are written, so leaving early on a
// write error must still restore them.
TEST_F(WoodhullRun, InputFileThatCannotBeCreatedAbandonsTheRunAndRestores) {
  show_state();
  fs::create_directory("thedat.dat");

  button_barrier_woodhull_iv(*s, ui, runner);

  EXPECT_TRUE(runner.calls.empty());
  ASSERT_EQ(mui.popups.messages().size(), 1u);
  EXPECT_NE(mui.popups.messages()[0].text.find("thedat.dat"), std::string::npos);
  expect_barrier_values_restored();
}

// ---------------------------------------------------------------------------------------------
// PNP model

struct PnpRun : Runs {
  void SetUp() override {
    // The result names are the same for every list, because the run adds the list number to them,
    // as in ivfile.5. The charge file gets no such suffix, so each list needs a name of its own.
    for (int k = 1; k <= kNumParamLists; ++k) {
      ParamList& l = s->list(k);
      l.pore_radius = 4;
      l.pore_length = 25;
      l.initial_voltage = -0.02;
      l.final_voltage = 0.02;
      l.voltage_step = 0.02;
      l.num_charge_points = 11;
      l.charge_file = "charge" + std::to_string(k);
      l.iv_result_name = "ivfile";
      l.px_result_name = "pxfile";
      l.cx_result_name = "cxfile";
    }
    // Mode 1 runs the whole voltage ramp; mode 0, used in the profile test, runs a single voltage.
    mui.panels.set_int(Ctl::ParamIvMode, 1);
  }
  // The stand-in solver: checks that no old result is left, then writes list k's results.
  void answer() {
    runner.on_run = [](const RecordingSolverRunner::Call& call) {
      // Drops the four characters of "run." to leave the list number: "run.5" gives "5".
      const std::string k = call.arguments.at(0).substr(4);
      EXPECT_TRUE(fs::exists("run." + k));
      for (const char* base : {"ivfile.", "pxfile.", "cxfile."}) {
        EXPECT_FALSE(fs::exists(base + k)) << base << k;
      }
      // The second column is the current, and it carries the list number: at 20 mV list 2 gives 2
      // pA and list 5 gives 5 pA, which shows whose curve ended up where.
      write_file("ivfile." + k, "-20 -" + k + " 50 1e6 -1e6\n0 0 50 0 0\n20 " + k + " 50 1 1\n");
      write_file("pxfile." + k, "0 0\n25 -20\n");
      write_file("cxfile." + k, "0 0.1 0.1\n25 0.2 0.05\n");
      return SolverOutcome{};
    };
  }
};

TEST_F(PnpRun, RunsEveryUsedListWithItsRunFileAndDrawsTheirCurves) {
  use_lists({2, 5});
  show_state();
  answer();

  button_run_pnp(*s, ui, runner);

  EXPECT_EQ(calls(), (std::vector<std::string>{"dopnp run.2", "dopnp run.5"}));
  // The PNP input keeps volts, unlike the barrier input in mV, and writes them with Fortran's d
  // exponent.
  EXPECT_EQ(line_of(read_file("run.5"), 5), "-2.000000d-02 2.000000d-02 2.000000d-02");
  EXPECT_EQ(line_of(read_file("run.5"), 8), "'ivfile.5' 'pxfile.5' 'cxfile.5'");
  // The charge profile goes to the first used list's file only.
  const std::string charge = read_file("charge2");
  // One line for each of the 11 charge points set in SetUp.
  EXPECT_EQ(std::count(charge.begin(), charge.end(), '\n'), 11);
  EXPECT_FALSE(fs::exists("charge5"));
  EXPECT_EQ(s->current_parameter, 2);
  EXPECT_EQ(mui.main_graph.title(),
            "      PNP Current-Voltage Graph (Black=Net Current Gray=Raw Data)");
  EXPECT_EQ(s->pnp_num_iv_pts, 3);
  // Lists are stored in the order they ran: list 5, the last, is the current curve, and list 2 has
  // moved to the previous one.
  EXPECT_EQ(s->current[2], 5.0);
  EXPECT_EQ(s->last_current[2], 2.0);
  EXPECT_TRUE(mui.popups.messages().empty());
}

TEST_F(PnpRun, ProfileModeAsksForOneVoltageAndShowsThePotential) {
  use_lists({1});
  show_state();
  mui.panels.set_int(Ctl::ParamIvMode, 0);
  mui.panels.set_number(Ctl::PnpInitialVoltage, -0.02);
  answer();

  button_run_pnp(*s, ui, runner);

  // A single voltage is written as a ramp that starts and ends at the same value, with a step of 1
  // and not 0.
  EXPECT_EQ(line_of(read_file("run.1"), 5), "-2.000000d-02 -2.000000d-02 1.0d0");
  EXPECT_EQ(mui.main_graph.title(),
            "PNP Electric Field within the Pore V(internal)=-20.0 V(external)=0.0 mV");
  EXPECT_EQ(mui.main_graph.plots().size(), 1u);
}

// The old file holds two points, so a count of 0 shows that it was deleted before the solver was
// called and not read afterwards.
TEST_F(PnpRun, AFailedRunNeverShowsAnEarlierResult) {
  use_lists({2});
  show_state();
  write_file("ivfile.2", "-20 -1 50 0 0\n20 1 50 0 0\n");  // from an earlier run
  runner.on_run = [](const RecordingSolverRunner::Call&) {
    return SolverOutcome{SolverOutcome::Kind::NotFound, ENOENT, ""};
  };

  button_run_pnp(*s, ui, runner);

  EXPECT_NE(mui.console.text().find("dopnp not found"), std::string::npos);
  EXPECT_NE(mui.console.text().find("Error opening ivfile.2 for read.\n"), std::string::npos);
  EXPECT_EQ(s->pnp_num_iv_pts, 0);
  EXPECT_TRUE(mui.main_graph.plots().empty());
}

// With no list marked, list 1 stands in as the first list for the charge file and as the current
// one. The point drawn beforehand shows that the graph is cleared even though nothing ran.
TEST_F(PnpRun, NoListInUseRunsNothingButWritesListOnesChargeFile) {
  show_state();
  mui.main_graph.plot_point(0, 0, PlotStyle::Point, colors::red);

  button_run_pnp(*s, ui, runner);

  EXPECT_TRUE(runner.calls.empty());
  EXPECT_TRUE(fs::exists("charge1"));
  EXPECT_FALSE(fs::exists("run.1"));
  EXPECT_TRUE(mui.main_graph.plots().empty());
  EXPECT_EQ(s->current_parameter, 1);
}

// Covers both kinds of slash, the parent directory and the empty name. The quote and the line
// break are refused as well: names stand between single quotes on one line of the run file, and
// either character would break that line.
TEST(PnpRunFileNames, RefusesNamesThatLeaveTheWorkingDirectory) {
  struct Case {
    NameText ParamList::*field;
    const char* field_name;
    const char* name;
  };
  const Case cases[] = {
      {&ParamList::iv_result_name, "iv_result_name", "../ivfile"},
      {&ParamList::px_result_name, "px_result_name", "/tmp/px"},
      {&ParamList::cx_result_name, "cx_result_name", "a\\b"},
      {&ParamList::charge_file, "charge_file", ".."},
      {&ParamList::iv_result_name, "iv_result_name", "it's"},
      {&ParamList::cx_result_name, "cx_result_name", "line\nbreak"},
      {&ParamList::charge_file, "charge_file", ""},
  };
  for (const auto& c : cases) {
    // Each case gets its own directory, state and recorder, so files or popups left by one case
    // cannot affect the checks of the next. This is why the test does not use the Runs fixture.
    ScratchDir case_dir;
    auto state = testing::fresh_state();
    MemoryUi case_ui;
    Ui u = case_ui.ui();
    RecordingSolverRunner case_runner;
    for (int k = 1; k <= kNumParamLists; ++k) {
      state->list(k).charge_file = "charge";
      state->list(k).iv_result_name = "ivfile";
      state->list(k).px_result_name = "pxfile";
      state->list(k).cx_result_name = "cxfile";
    }
    // List 3 is valid and comes before list 6. That run.3 and the charge file are absent shows
    // that the names of both lists are checked before anything is written.
    state->use_paramlist[3] = state->use_paramlist[6] = 1;
    // The bad charge name is refused here too, although the charge profile would go to list 3's
    // file, not list 6's.
    state->list(6).*c.field = c.name;
    update_param_panel(*state, case_ui.panels);

    button_run_pnp(*state, u, case_runner);

    EXPECT_TRUE(case_runner.calls.empty()) << c.name;
    EXPECT_FALSE(fs::exists("run.3")) << c.name;
    EXPECT_FALSE(fs::exists("charge")) << c.name;
    ASSERT_EQ(case_ui.popups.messages().size(), 1u) << c.name;
    EXPECT_EQ(case_ui.popups.messages()[0].title, "! Error");
    const std::string& text = case_ui.popups.messages()[0].text;
    EXPECT_NE(text.find("Parameter list 6: " + std::string(c.field_name)), std::string::npos)
        << text;
  }
}

// The counterpart of the test above: names are checked for the lists in use, so a bad one in list
// 4 must not hold up list 2.
TEST_F(PnpRun, UnsafeNamesOfAListNotInUseDoNotStopTheRun) {
  use_lists({2});
  s->list(4).iv_result_name = "../elsewhere";
  show_state();
  answer();

  button_run_pnp(*s, ui, runner);

  EXPECT_EQ(calls(), (std::vector<std::string>{"dopnp run.2"}));
}

// Run files are written one at a time, each just before its own run, so list 2 has already run
// when run.5 fails. The charge file is written before the first run, so its failure means no run
// at all.
TEST_F(PnpRun, RunFileOrChargeFileThatCannotBeCreatedAbandonsTheRun) {
  use_lists({2, 5});
  show_state();
  answer();
  fs::create_directory("run.5");

  button_run_pnp(*s, ui, runner);

  EXPECT_EQ(calls(), (std::vector<std::string>{"dopnp run.2"}));
  ASSERT_EQ(mui.popups.messages().size(), 1u);
  EXPECT_NE(mui.popups.messages()[0].text.find("Error writing run.5: "), std::string::npos);
  EXPECT_NE(mui.popups.messages()[0].text.find("The PNP model was not run."), std::string::npos);

  runner.calls.clear();
  // The first run left a regular file of this name, which must go before a directory can take its
  // place.
  fs::remove("charge2");
  fs::create_directory("charge2");
  button_run_pnp(*s, ui, runner);
  EXPECT_TRUE(runner.calls.empty());
  ASSERT_EQ(mui.popups.messages().size(), 2u);
  EXPECT_NE(mui.popups.messages()[1].text.find("Error writing charge2: "), std::string::npos);
}

// A stand-in whose program is stopped by the user during its `stop_at`-th run, after writing
// part of a result; earlier runs go through the recording runner.
class StoppedRunner final : public SolverRunner {
 public:
  // Keeps a reference to the recording runner, which must outlive this object. stop_at counts from
  // 1, and partial is the name of the file the stopped run leaves behind.
  StoppedRunner(RecordingSolverRunner& finishing, int stop_at, std::string partial)
      : finishing_(finishing), stop_at_(stop_at), partial_(std::move(partial)) {}
  SolverOutcome run(std::string_view program, const std::vector<std::string>& arguments) override {
    return finishing_.run(program, arguments);
  }
  SolverOutcome run_watched(std::string_view program, const std::vector<std::string>& arguments,
                            const RunControl&) override {
    // The count goes up before the comparison: with stop_at 2 the first run finishes and the
    // second is stopped. A stopped run never reaches the recording runner, so it is missing from
    // its calls.
    if (++runs_ < stop_at_) return run(program, arguments);
    write_file(partial_, "half a result");
    return {SolverOutcome::Kind::Stopped, 0, {}};
  }

 private:
  RecordingSolverRunner& finishing_;
  int stop_at_;
  std::string partial_;
  int runs_ = 0;
};

// List 2 finishes and list 5 is stopped. The finished results of list 2 must go as well, since the
// run counts as a whole. The earlier curve then lives on only in the state and on the graph, not
// in files.
TEST_F(PnpRun, AStoppedRunKeepsNothingAndLeavesTheEarlierCurve) {
  use_lists({2, 5});
  show_state();
  answer();
  button_run_pnp(*s, ui, runner);  // the earlier curve
  const auto earlier_plots = mui.main_graph.plots();
  const int earlier_points = s->num_simulated_pts;
  const double earlier_current = s->current[0];
  // Emptied so that the text compared below comes from the stopped run alone.
  mui.console.clear();

  SynchronousTasks tasks;
  ui.tasks = &tasks;
  StoppedRunner stopped(runner, 2, "ivfile.5.tmp");
  button_run_pnp(*s, ui, stopped);

  EXPECT_EQ(mui.console.text(), "PNP run stopped by the user; no results were kept.\n");
  EXPECT_TRUE(mui.popups.messages().empty());
  for (const char* file : {"ivfile.2", "pxfile.2", "cxfile.2", "ivfile.5", "ivfile.5.tmp"}) {
    EXPECT_FALSE(fs::exists(file)) << file;
  }
  EXPECT_EQ(mui.main_graph.plots().size(), earlier_plots.size());
  EXPECT_EQ(s->num_simulated_pts, earlier_points);
  EXPECT_EQ(s->current[0], earlier_current);
}

// The old othe1.dat is gone after the stop, because it is deleted before the solver starts, but
// the curve in the state and the graph stay untouched.
TEST_F(BarrierRun, AStoppedRunKeepsNothingAndLeavesTheEarlierCurve) {
  use_lists({1});
  show_state();
  write_file("othe1.dat", barrier_results({-20, 0, 20}, {-1, 0, 1}));
  s->num_simulated_pts = 2;
  // Differs from the currents in the old result file, so reading that file by mistake would show.
  s->current[0] = 7.0;
  SynchronousTasks tasks;
  ui.tasks = &tasks;
  StoppedRunner stopped(runner, 1, "othe1.dat.tmp");

  button_run_barrier(*s, ui, stopped);

  EXPECT_EQ(mui.console.text(), "Barrier run stopped by the user; no results were kept.\n");
  EXPECT_FALSE(fs::exists("othe1.dat"));
  EXPECT_FALSE(fs::exists("othe1.dat.tmp"));
  EXPECT_EQ(mui.main_graph.deletions(), 0);
  EXPECT_EQ(s->num_simulated_pts, 2);
  EXPECT_EQ(s->current[0], 7.0);
}

}  // namespace
}  // namespace kv
