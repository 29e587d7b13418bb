// The barrier and PNP fit panel on the in-memory user interface: refusal without a measured
// curve, the free check boxes, a fit of a curve the barrier model made itself with its table,
// outcome, statistics and residuals, copying into the model, and a reopened panel that shows
// its fit's result only while that result belongs to the values shown.
#include "commands/model_fit_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "commands/fit_display.h"
#include "commands/kept_fits.h"
#include "model_fit/barrier_fit.h"
#include "panels/bindings.h"
#include "requests/fit_report_json.h"
#include "shell_fixture.h"

namespace kv {
namespace {

constexpr double kTrueGa1 = 7.0, kTrueGa2 = -5.0;  // kT; the parameter file holds 8 and -4

class ModelFitCommands : public testing::ShellTest {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(std::filesystem::path(KV_EXAMPLES_DIR) / "param.def", "param.def");
    start();
  }

  // A curve of 21 voltages made by the barrier model of list 1 with the given energies and
  // ion 1 inside at `ion1_in_M`, as the barrier panel then shows it.
  void load_barrier_curve(double ga1, double ga2, double ion1_in_M = 0.1) {
    ModelState truth = state();
    truth.barrier_ga1 = ga1;
    truth.barrier_ga2 = ga2;
    truth.list(1).ion1_internal_conc = ion1_in_M;
    panels().set_number(Ctl::BarIon1InternalConc, ion1_in_M);
    std::vector<double> voltage_mV;
    for (int i = 0; i <= 20; ++i) voltage_mV.push_back(-100.0 + 10.0 * i);
    const auto current = barrier_model_current(truth, 1, voltage_mV);
    ASSERT_TRUE(current.has_value());
    for (std::size_t i = 0; i < voltage_mV.size(); ++i) {
      state().data_voltage[i] = static_cast<float>(voltage_mV[i]);
      state().data_current[i] = static_cast<float>((*current)[i]);
    }
    state().num_data_points = static_cast<int>(voltage_mV.size());
    state().RAWDATAIV = 1;
    state().RAWDATATYPE = RAW_MVPA;
    state().data_filename = "synthetic.iv";
  }

  // Ticks exactly the named rows of the table, as the user would, one toggle at a time.
  void tick_only(std::initializer_list<std::size_t> rows) {
    const std::size_t n = panels().table(Ctl::ModelFitTable).rows.size();
    for (std::size_t r = 0; r < n; ++r) {
      panels().set_check(Ctl::ModelFitTable, r,
                         std::find(rows.begin(), rows.end(), r) != rows.end());
      commit(Ctl::ModelFitTable);
    }
  }

  // A fit of the outer barrier and the well from one start, with the error model chosen.
  void fit_two_energies(FitWeighting weighting) {
    menu(MenuItem::BarrierFit);
    tick_only({0, 1});
    panels().set_int(Ctl::ModelFitStarts, 1);
    commit(Ctl::ModelFitStarts);
    panels().set_int(Ctl::ModelFitWeight, static_cast<int>(weighting));
    commit(Ctl::ModelFitWeight);
    ASSERT_EQ(run_model_fit(state(), ui), FitEnd::Converged);
  }

  const TableRow& row(std::size_t r) { return panels().table(Ctl::ModelFitTable).rows.at(r); }
  const std::string& fitted_cell(std::size_t r) { return row(r).cells.at(6); }
};

TEST_F(ModelFitCommands, RefusesWithoutAMeasuredCurve) {
  for (const MenuItem item : {MenuItem::BarrierFit, MenuItem::PnpFit}) {
    menu(item);
    EXPECT_FALSE(panels().is_shown(PanelId::ModelFit));
  }
  ASSERT_EQ(popups().messages().size(), 2u);
  EXPECT_EQ(popups().messages()[0].title, "! Error");
  EXPECT_NE(popups().messages()[0].text.find("measured current-voltage curve"), std::string::npos);
}

TEST_F(ModelFitCommands, PanelShowsEveryVariableWithItsValueLimitsAndFreeFlag) {
  load_barrier_curve(kTrueGa1, kTrueGa2);
  state().barrier_fit_free[4] = false;
  menu(MenuItem::BarrierFit);
  ASSERT_TRUE(panels().is_shown(PanelId::ModelFit));
  EXPECT_EQ(state().active_model, ModelKind::Barrier);
  const TableContent& table = panels().table(Ctl::ModelFitTable);
  ASSERT_EQ(table.rows.size(), 9u);
  EXPECT_EQ(row(0).cells[1], "barrier_ga1");
  EXPECT_EQ(row(0).cells[3], "8");    // value
  EXPECT_EQ(row(1).cells[4], "-15");  // low limit of the well
  EXPECT_EQ(row(8).cells[5], "1");    // high limit of the inner position
  EXPECT_EQ(row(4).checked, false);
  EXPECT_EQ(row(3).checked, true);
  EXPECT_EQ(fitted_cell(0), "");
  EXPECT_EQ(panels().get_int(Ctl::ModelFitStarts), 8);
  EXPECT_NE(panels().get_text(Ctl::ModelFitPairing).find("synthetic.iv"), std::string::npos);
  EXPECT_TRUE(panels().is_dimmed(Ctl::ModelFitCopy));

  panels().set_check(Ctl::ModelFitTable, 4, true);
  panels().set_check(Ctl::ModelFitTable, 0, false);
  commit(Ctl::ModelFitTable);
  EXPECT_TRUE(state().barrier_fit_free[4]);
  EXPECT_FALSE(state().barrier_fit_free[0]);
  panels().set_int(Ctl::ModelFitStarts, 3);
  commit(Ctl::ModelFitStarts);
  EXPECT_EQ(state().barrier_fit_starts, 3);
  EXPECT_EQ(state().pnp_fit_starts, 8);
}

TEST_F(ModelFitCommands, FitRecoversTheCurvesEnergiesShowsTheResultAndCopiesItIntoTheModel) {
  load_barrier_curve(kTrueGa1, kTrueGa2, 0.01);  // the fit takes the panel's concentrations
  menu(MenuItem::BarrierFit);
  tick_only({0, 1});
  panels().set_int(Ctl::ModelFitStarts, 2);
  commit(Ctl::ModelFitStarts);

  ASSERT_EQ(run_model_fit(state(), ui), FitEnd::Converged);
  EXPECT_FALSE(state().is_fit_running);
  EXPECT_EQ(state().barrier_ga1, 8.0) << "the fit leaves the model as it was until copied";
  EXPECT_NEAR(std::stod(fitted_cell(0)), kTrueGa1, 1e-3);
  EXPECT_NEAR(std::stod(fitted_cell(1)), kTrueGa2, 1e-3);
  EXPECT_EQ(fitted_cell(2), "8") << "a held variable shows its value";
  EXPECT_EQ(row(2).cells[9], "held");
  EXPECT_NE(panels().get_text(Ctl::ModelFitOutcome).find("Converged"), std::string::npos);
  EXPECT_NE(panels().get_text(Ctl::ModelFitStatistics).find("21"), std::string::npos);
  // Residuals: a zero line and the 21 points of the one curve.
  const auto& residuals = panels().recording_graph(Ctl::ModelFitResiduals).plots();
  ASSERT_EQ(residuals.size(), 2u);
  EXPECT_EQ(residuals[1].x.size(), 21u);
  for (double r : residuals[1].y) EXPECT_LT(std::abs(r), 1e-3);
  // The fitted curve on the main graph as a line, the measured points over it.
  EXPECT_EQ(state().main_view, MainView::Fit);
  const auto& shown = mui.main_graph.plots();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].name, "Barrier fit");
  EXPECT_EQ(shown[0].style, PlotStyle::ThinLine);
  EXPECT_EQ(shown[1].name, "Measured");

  ASSERT_FALSE(panels().is_dimmed(Ctl::ModelFitCopy));
  commit(Ctl::ModelFitCopy);
  EXPECT_NEAR(state().barrier_ga1, kTrueGa1, 1e-3);
  EXPECT_NEAR(state().barrier_ga2, kTrueGa2, 1e-3);
  EXPECT_EQ(panels().get_number(Ctl::BarGa1), state().barrier_ga1);
  EXPECT_EQ(panels().get_number(Ctl::BarGa2), state().barrier_ga2);
  EXPECT_EQ(state().barrier_ga3, 8.0);
  // The table's values are the model's now, beside the result (rounded to its SE) they came
  // from.
  EXPECT_NEAR(std::stod(row(0).cells[3]), std::stod(fitted_cell(0)), 1e-3);
}

TEST_F(ModelFitCommands, ReopenedPanelShowsItsFitsResultOnlyWhileTheValuesAreThoseItStartedFrom) {
  load_barrier_curve(kTrueGa1, kTrueGa2);
  menu(MenuItem::BarrierFit);
  tick_only({0});
  panels().set_int(Ctl::ModelFitStarts, 1);
  commit(Ctl::ModelFitStarts);
  ASSERT_TRUE(run_model_fit(state(), ui).has_value());
  const std::string fitted = fitted_cell(0);
  ASSERT_FALSE(fitted.empty());
  const std::string statistics = panels().get_text(Ctl::ModelFitStatistics);

  commit(Ctl::ModelFitClose);
  EXPECT_FALSE(panels().is_shown(PanelId::ModelFit));
  menu(MenuItem::BarrierFit);
  EXPECT_EQ(fitted_cell(0), fitted);
  EXPECT_EQ(panels().get_text(Ctl::ModelFitStatistics), statistics);

  // Another start value: the old result does not belong to it.
  panels().set_number(Ctl::BarGa1, 9.5);
  menu(MenuItem::BarrierFit);
  EXPECT_EQ(row(0).cells[3], "9.5");
  EXPECT_EQ(fitted_cell(0), "");
  EXPECT_EQ(panels().get_text(Ctl::ModelFitStatistics), "");
  EXPECT_TRUE(panels().recording_graph(Ctl::ModelFitResiduals).plots().empty());
  EXPECT_NE(panels().get_text(Ctl::ModelFitOutcome).find("changed"), std::string::npos);
  EXPECT_TRUE(panels().is_dimmed(Ctl::ModelFitCopy));
  commit(Ctl::ModelFitCopy);
  EXPECT_EQ(state().barrier_ga1, 9.5) << "nothing shown, nothing to copy";

  // A limit edited on the fit-limits panel: the same.
  panels().set_number(Ctl::BarGa1, 8.0);
  menu(MenuItem::BarrierFit);
  ASSERT_EQ(fitted_cell(0), fitted);
  state().fitlimits_barrier[1][1] = 19.0;
  refresh_model_fit_panel(state(), ui);
  EXPECT_EQ(fitted_cell(0), "");
}

TEST_F(ModelFitCommands, StoppedFitShowsItsOutcomeAndEveryHeldVariableIsRefused) {
  load_barrier_curve(kTrueGa1, kTrueGa2);
  menu(MenuItem::BarrierFit);
  tick_only({});
  EXPECT_FALSE(run_model_fit(state(), ui).has_value());
  ASSERT_EQ(popups().messages().size(), 1u);
  EXPECT_NE(popups().messages()[0].text.find("held"), std::string::npos);

  tick_only({0, 1});
  SynchronousTasks tasks;
  tasks.before_work = [](RunControl& control) { control.request_stop(); };
  ui.tasks = &tasks;
  ASSERT_EQ(run_model_fit(state(), ui), FitEnd::StoppedByUser);
  EXPECT_NE(panels().get_text(Ctl::ModelFitOutcome).find("Stopped by the user"), std::string::npos);
  EXPECT_FALSE(state().is_fit_running);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> cells;
  std::istringstream in(line);
  for (std::string cell; std::getline(in, cell, separator);) cells.push_back(cell);
  return cells;
}

// Digits after the decimal point of a number in fixed notation.
std::size_t decimals(const std::string& number) {
  const auto point = number.find('.');
  return point == std::string::npos ? 0 : number.size() - point - 1;
}

TEST_F(ModelFitCommands, WeightChoiceReachesTheFitAndSdIsOfferedOnlyForCurvesWithSds) {
  load_barrier_curve(kTrueGa1, kTrueGa2);
  menu(MenuItem::BarrierFit);
  EXPECT_TRUE(panels().is_choice_dimmed(Ctl::ModelFitWeight, 2)) << "the curve has no SDs";
  panels().set_int(Ctl::ModelFitWeight, 2);
  menu(MenuItem::BarrierFit);
  EXPECT_EQ(panels().get_int(Ctl::ModelFitWeight), 0) << "sd without SDs falls back to none";

  fit_two_energies(FitWeighting::Relative);
  EXPECT_EQ(kept_fits(ui).barrier->run.report.weighting, FitWeighting::Relative);
  EXPECT_NE(panels().get_text(Ctl::ModelFitStatistics).find("Error model: relative"),
            std::string::npos);

  // SDs with the curve: sd is offered; a point without one refuses the fit before it runs.
  state().RAWDATASD = 1;
  for (int i = 0; i < state().num_data_points; ++i) {
    state().data_current_sd[static_cast<std::size_t>(i)] =
        0.01f + 0.02f * std::abs(state().data_current[static_cast<std::size_t>(i)]);
  }
  state().data_current_sd[3] = 0.0f;
  menu(MenuItem::BarrierFit);
  EXPECT_FALSE(panels().is_choice_dimmed(Ctl::ModelFitWeight, 2));
  panels().set_int(Ctl::ModelFitWeight, 2);
  const auto messages = popups().messages().size();
  EXPECT_FALSE(run_model_fit(state(), ui).has_value());
  ASSERT_EQ(popups().messages().size(), messages + 1);
  EXPECT_EQ(popups().messages().back().title, "! Error");
  EXPECT_FALSE(state().is_fit_running);

  state().data_current_sd[3] = 0.05f;
  ASSERT_EQ(run_model_fit(state(), ui), FitEnd::Converged);
  EXPECT_EQ(kept_fits(ui).barrier->run.report.weighting, FitWeighting::Sd);
  EXPECT_NE(panels().get_text(Ctl::ModelFitStatistics).find("Chi-square"), std::string::npos);
}

TEST_F(ModelFitCommands, ResultsGoToTheClipboardAndIntoCsvAndJsonFiles) {
  load_barrier_curve(kTrueGa1, kTrueGa2);
  // Scatter of 2 % about the model, so that the standard errors are those of real data.
  for (std::size_t i = 0; i < 21; ++i) {
    state().data_current[i] *= 1.0f + 0.02f * static_cast<float>(static_cast<int>(i * 7 % 5) - 2);
  }
  menu(MenuItem::BarrierFit);
  EXPECT_TRUE(panels().is_dimmed(Ctl::ModelFitCopyResults)) << "nothing fitted yet";
  EXPECT_TRUE(panels().is_dimmed(Ctl::ModelFitSaveResults));
  fit_two_energies(FitWeighting::Relative);
  EXPECT_FALSE(panels().is_dimmed(Ctl::ModelFitCopyResults));
  const FitReport& report = kept_fits(ui).barrier->run.report;

  // Clipboard: a tab-separated table under a title naming the curve and the list.
  commit(Ctl::ModelFitCopyResults);
  const std::vector<std::string> copied = lines_of(mui.clipboard.text());
  ASSERT_GE(copied.size(), 13u);
  EXPECT_EQ(copied[0],
            "Barrier fit of \u201csynthetic.iv\u201d with the conditions of parameter list 1");
  EXPECT_EQ(copied[2],
            "Parameter\tName\tValue\tUnit\tSE\t95 % low\t95 % high\t95 % region\tRemark");
  const std::vector<std::string> ga1 = split(copied[3], '\t');
  ASSERT_GE(ga1.size(), 5u);
  EXPECT_EQ(ga1[0], "Ion 1 outer barrier");
  EXPECT_EQ(ga1[1], "barrier_ga1");
  EXPECT_EQ(ga1[3], "kT");
  // The SE with two significant digits; the value to the same decimal place, within half of
  // its last digit of the fitted value.
  const std::string& se = ga1[4];
  const std::string digits = se.substr(se.find_first_not_of("0."));
  EXPECT_EQ(digits.size() - (digits.find('.') == std::string::npos ? 0 : 1), 2u) << se;
  EXPECT_EQ(decimals(ga1[2]), decimals(se)) << ga1[2] << " +/- " << se;
  EXPECT_NEAR(std::stod(ga1[2]), report.parameters[0].value,
              0.5 * std::pow(10.0, -static_cast<double>(decimals(se))));
  EXPECT_EQ(split(copied[5], '\t').back(), "held");
  const std::string dd2_unit = split(copied[9], '\t').at(3);
  EXPECT_EQ(dd2_unit, "fraction");

  // CSV: the same table, comma-separated, a region with its comma quoted.
  popups().file_answers.push_back("fit.csv");
  commit(Ctl::ModelFitSaveResults);
  const std::vector<std::string> csv = lines_of(testing::read_file("fit.csv"));
  ASSERT_GE(csv.size(), 13u);
  EXPECT_EQ(csv[2], "Parameter,Name,Value,Unit,SE,95 % low,95 % high,95 % region,Remark");
  EXPECT_EQ(csv[3].rfind("Ion 1 outer barrier,barrier_ga1,", 0), 0u) << csv[3];
  EXPECT_NE(csv[3].find(",\"["), std::string::npos) << csv[3];
  EXPECT_NE(testing::read_file("fit.csv").find("Error model,\"relative:"), std::string::npos);
  ASSERT_FALSE(popups().file_requests().empty());
  EXPECT_NE(popups().file_requests().back().patterns.find("*.json"), std::string::npos);

  // JSON: the report of the command line, with full precision.
  popups().file_answers.push_back("fit.json");
  commit(Ctl::ModelFitSaveResults);
  const auto saved = nlohmann::ordered_json::parse(testing::read_file("fit.json"));
  EXPECT_EQ(saved, model_fit_json("barrier", kept_fits(ui).barrier->pairs, report));
  EXPECT_EQ(saved["weighting"], "relative");
  EXPECT_EQ(saved["parameters"][0]["value"].get<double>(), report.parameters[0].value);

  // A file that cannot be written: said, naming it.
  const auto messages = popups().messages().size();
  popups().file_answers.push_back("no/such/folder/fit.csv");
  commit(Ctl::ModelFitSaveResults);
  ASSERT_EQ(popups().messages().size(), messages + 1);
  EXPECT_EQ(popups().messages().back().title, "! Error");
  EXPECT_NE(popups().messages().back().text.find("no/such/folder/fit.csv"), std::string::npos);
}

}  // namespace
}  // namespace kv
