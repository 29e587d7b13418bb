// The desktop's runs and fits of a chosen parameter list give the command line's numbers: the
// example parameter file uses list 1 only, list 2 holds asymmetric concentrations, and the
// window with List 2 chosen must run and fit list 2 exactly as `run -l 2` and `fit -d ...@2`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/kept_fits.h"
#include "commands/session_commands.h"
#include "io/param_file.h"
#include "model_fit/barrier_fit.h"
#include "shell_fixture.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The command line's JSON answer to `arguments`, run in the working directory.
json command_line_json(const std::string& arguments) {
  const std::string command =
      "'" + std::string(KV_BIN_DIR) + "/kestrevane-cli' " + arguments + " > cli.json 2> cli.err";
  EXPECT_EQ(std::system(command.c_str()), 0) << testing::read_file("cli.err");
  return json::parse(testing::read_file("cli.json"));
}

const ListRunCurves* run_of_list(const ModelState& s, int list) {
  for (const ListRunCurves& l : s.last_run.lists) {
    if (l.list == list) return &l;
  }
  return nullptr;
}

class DesktopRequests : public testing::ShellTest {
 protected:
  void SetUp() override {
    for (const char* name : {"param.def", "na_mvpa.iv", "kcl_flux.iv"}) {
      fs::copy_file(fs::path(KV_EXAMPLES_DIR) / name, name);
    }
    start();
  }
  void choose(Ctl selector, int value) {
    panels().set_int(selector, value);
    commit(selector);
  }
  // The list's curve of the last run against the command line's list of `run MODEL -l LIST`:
  // the same voltages and currents to 1e-12 (relative to the largest current).
  void expect_list_matches_command_line(int list, const std::string& model, double channels) {
    const ListRunCurves* desk = run_of_list(state(), list);
    ASSERT_NE(desk, nullptr) << "list " << list << " did not run";
    const json cli = command_line_json("run " + model + " -l " + std::to_string(list) + " --json");
    const json& cli_list = cli["lists"][0];
    ASSERT_EQ(cli_list["list"], list);
    const auto voltage = cli_list["x_mV"].get<std::vector<double>>();
    const auto current = cli_list["current_pA"].get<std::vector<double>>();
    ASSERT_EQ(desk->voltage_mV.size(), voltage.size());
    double largest = 0.0;
    for (double c : current) largest = std::max(largest, std::abs(c));
    for (std::size_t i = 0; i < voltage.size(); ++i) {
      EXPECT_EQ(desk->voltage_mV[i], voltage[i]);
      EXPECT_NEAR(channels * desk->current_pA[i], current[i], 1e-12 * largest) << "at " << i;
    }
    EXPECT_NEAR(panels().get_number(Ctl::MainVrev), cli["lists"][0]["vrev_mV"].get<double>(),
                1e-9);
  }
};

TEST_F(DesktopRequests, ChosenListRunsAsTheCommandLinesList) {
  choose(Ctl::MainModel, model_code(ModelKind::Barrier));
  choose(Ctl::MainList, 2);
  // The barrier panel shows list 2's own concentrations, as the additional PNP panel does.
  EXPECT_EQ(panels().get_number(Ctl::BarIon1ExternalConc), state().list(2).ion1_external_conc);
  EXPECT_EQ(panels().get_number(Ctl::ParamCationExternalConc),
            panels().get_number(Ctl::BarIon1ExternalConc));
  commit(Ctl::MainRunBarrier);
  EXPECT_EQ(state().current_parameter, 2) << "the run keeps the list shown";
  EXPECT_EQ(panels().get_int(Ctl::MainList), 2);
  expect_list_matches_command_line(2, "barrier", state().barrier_num_channels);
  EXPECT_GT(std::abs(panels().get_number(Ctl::MainVrev)), 10.0) << "list 2 is asymmetric";

  choose(Ctl::MainModel, model_code(ModelKind::Pnp));
  EXPECT_EQ(state().current_parameter, 2);
  for (const auto& [pnp, param] :
       {std::pair{Ctl::PnpCationInternalConc, Ctl::ParamCationInternalConc},
        {Ctl::PnpAnionInternalConc, Ctl::ParamAnionInternalConc},
        {Ctl::PnpCationExternalConc, Ctl::ParamCationExternalConc},
        {Ctl::PnpAnionExternalConc, Ctl::ParamAnionExternalConc}}) {
    EXPECT_EQ(panels().get_number(pnp), panels().get_number(param));
  }
  commit(Ctl::MainRunPnp);
  expect_list_matches_command_line(2, "pnp", 1.0);
}

TEST_F(DesktopRequests, AnEditedConcentrationReachesTheListAndEveryPanel) {
  choose(Ctl::MainModel, model_code(ModelKind::Barrier));
  choose(Ctl::MainList, 3);
  panels().set_number(Ctl::BarIon2ExternalConc, 0.025);
  commit(Ctl::BarIon2ExternalConc);
  EXPECT_EQ(state().list(3).ion2_external_conc, 0.025);
  EXPECT_EQ(panels().get_number(Ctl::PnpAnionExternalConc), 0.025);
  EXPECT_EQ(panels().get_number(Ctl::ParamAnionExternalConc), 0.025);
  choose(Ctl::MainList, 1);
  EXPECT_NE(panels().get_number(Ctl::BarIon2ExternalConc), 0.025);
  choose(Ctl::MainList, 3);
  EXPECT_EQ(panels().get_number(Ctl::BarIon2ExternalConc), 0.025);
}

TEST_F(DesktopRequests, BarrierFitOfTheChosenListIsTheCommandLinesFit) {
  choose(Ctl::MainModel, model_code(ModelKind::Barrier));
  choose(Ctl::MainList, 2);
  popups().file_answers.push_back("na_mvpa.iv");
  menu(MenuItem::ImportIv);
  commit(Ctl::MainRunBarrier);  // a run before the fit leaves the list chosen
  ASSERT_EQ(menu(MenuItem::BarrierFit), MenuOutcome::Continue);
  commit(Ctl::ModelFitRun);
  const std::optional<KeptModelFit>& kept = kept_fits(ui).of(FitModel::Barrier);
  ASSERT_TRUE(kept.has_value());
  ASSERT_EQ(kept->pairs.size(), 1u);
  EXPECT_EQ(kept->pairs.front().list, 2);

  const json cli = command_line_json("fit --model barrier -d na_mvpa.iv@2 --json");
  const FitReport& report = kept->run.report;
  ASSERT_EQ(report.parameters.size(), cli["parameters"].size());
  for (std::size_t i = 0; i < report.parameters.size(); ++i) {
    const json& p = cli["parameters"][i];
    EXPECT_EQ(report.parameters[i].name, p["name"].get<std::string>());
    EXPECT_NEAR(report.parameters[i].value, p["value"].get<double>(), 1e-9)
        << report.parameters[i].name;
  }
}

// Curves measured at three sets of concentrations, fitted together from the window as from
// the command line. The curves are the barrier model's own at known energies, so the fit
// must also find those energies.
TEST_F(DesktopRequests, GlobalBarrierFitOfThreeListsIsTheCommandLinesFit) {
  constexpr double kTrueGa1 = 7.0, kTrueGa2 = -5.0;  // kT; the file holds 8 and -4
  choose(Ctl::MainModel, model_code(ModelKind::Barrier));
  choose(Ctl::MainList, 3);
  panels().set_number(Ctl::BarIon1ExternalConc, 0.4);  // list 3: ion 1 outside at 0.4 M
  commit(Ctl::BarIon1ExternalConc);
  ASSERT_TRUE(menu(MenuItem::SaveParameters) == MenuOutcome::Continue);

  ModelState truth = state();
  truth.barrier_ga1 = kTrueGa1;
  truth.barrier_ga2 = kTrueGa2;
  std::vector<double> voltage_mV;
  for (int i = 0; i <= 16; ++i) voltage_mV.push_back(-80.0 + 10.0 * i);
  for (int list = 1; list <= 3; ++list) {
    const auto current = barrier_model_current(truth, list, voltage_mV);
    ASSERT_TRUE(current.has_value());
    std::string text = "MVPA\n";
    for (std::size_t i = 0; i < voltage_mV.size(); ++i) {
      text += std::to_string(voltage_mV[i] / 1000.0) + ", " + std::to_string((*current)[i]) + "\n";
    }
    const std::string name = "curve" + std::to_string(list) + ".iv";
    testing::write_file(name, text);
    choose(Ctl::MainList, list);
    popups().file_answers.push_back(name);
    menu(MenuItem::ImportIv);
  }
  EXPECT_EQ(lists_with_curves(state()), (std::vector<int>{1, 2, 3}));

  ASSERT_EQ(menu(MenuItem::BarrierFit), MenuOutcome::Continue);
  EXPECT_EQ(panels().table(Ctl::ModelFitLists).rows.size(), 3u);
  EXPECT_NE(panels().get_text(Ctl::ModelFitPairing).find("parameter lists 1, 2 and 3"),
            std::string::npos)
      << panels().get_text(Ctl::ModelFitPairing);
  commit(Ctl::ModelFitRun);
  const std::optional<KeptModelFit>& kept = kept_fits(ui).of(FitModel::Barrier);
  ASSERT_TRUE(kept.has_value());
  ASSERT_EQ(kept->pairs.size(), 3u);

  const json cli = command_line_json(
      "fit --model barrier -d curve1.iv@1 -d curve2.iv@2 -d curve3.iv@3 --json");
  const FitReport& report = kept->run.report;
  ASSERT_EQ(report.parameters.size(), cli["parameters"].size());
  for (std::size_t i = 0; i < report.parameters.size(); ++i) {
    EXPECT_NEAR(report.parameters[i].value, cli["parameters"][i]["value"].get<double>(), 1e-9)
        << report.parameters[i].name;
  }
  // The curves were written with 6 decimals: the energies come back to about 1e-3 kT.
  EXPECT_NEAR(report.parameters[0].value, kTrueGa1, 2e-3);
  EXPECT_NEAR(report.parameters[1].value, kTrueGa2, 2e-3);

  // Leaving list 2 out fits lists 1 and 3 alone.
  panels().set_check(Ctl::ModelFitLists, 1, false);
  commit(Ctl::ModelFitLists);
  EXPECT_NE(panels().get_text(Ctl::ModelFitPairing).find("parameter lists 1 and 3"),
            std::string::npos);
  commit(Ctl::ModelFitRun);
  ASSERT_EQ(kept_fits(ui).of(FitModel::Barrier)->pairs.size(), 2u);
  EXPECT_EQ(kept_fits(ui).of(FitModel::Barrier)->pairs[1].list, 3);
}

TEST_F(DesktopRequests, EachListKeepsItsOwnMeasuredCurve) {
  choose(Ctl::MainModel, model_code(ModelKind::Barrier));
  popups().file_answers.push_back("na_mvpa.iv");
  menu(MenuItem::ImportIv);
  choose(Ctl::MainList, 2);
  EXPECT_EQ(state().num_data_points, 0) << "list 2 holds no curve yet";
  popups().file_answers.push_back("na_mvpa.iv");
  menu(MenuItem::ImportIv);
  // Both curves on the graph, once each, named and coloured by their lists; Redraw adds none.
  commit(Ctl::MainRefreshData);
  std::vector<std::string> names;
  std::vector<Rgb> colors;
  for (const RecordedPlot& plot : mui.main_graph.plots()) {
    if (plot.name.empty()) continue;
    names.push_back(plot.name);
    colors.push_back(plot.color);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"List 1: na_mvpa.iv", "List 2: na_mvpa.iv"}));
  ASSERT_EQ(colors.size(), 2u);
  EXPECT_NE(colors[0], colors[1]);
  commit(Ctl::MainEraseData);  // acts on list 2's curve only
  EXPECT_EQ(lists_with_curves(state()), std::vector<int>{1});
  choose(Ctl::MainList, 1);
  EXPECT_EQ(state().num_data_points, 41);
  EXPECT_EQ(state().list(1).fit_iv_file.str(), "na_mvpa.iv");
}

// A session written and opened again gives back the parameters, every list's curve with its
// SDs, the kept fit with its report, the model and list shown and the graph's view, exactly.
TEST_F(DesktopRequests, SessionOpensAsItWasSaved) {
  choose(Ctl::MainModel, model_code(ModelKind::Barrier));
  for (int list : {1, 2}) {
    choose(Ctl::MainList, list);
    popups().file_answers.push_back("na_mvpa.iv");
    menu(MenuItem::ImportIv);
  }
  state().RAWDATASD = 1;  // list 2's curve carries SDs
  for (int i = 0; i < state().num_data_points; ++i) state().data_current_sd[i] = 0.01f * i;
  ASSERT_EQ(menu(MenuItem::BarrierFit), MenuOutcome::Continue);
  commit(Ctl::ModelFitRun);
  const ViewRange view{-90.0, 75.0, -4.0, 2.5};
  mui.main_graph.set_view_range(view);
  popups().file_answers.push_back("analysis.kvsession");
  menu(MenuItem::SaveSession);

  const std::string parameters = parameter_file_text(state());
  const KeptModelFit fit = *kept_fits(ui).of(FitModel::Barrier);
  const MeasuredStore curve1 = *list_curve(state(), 1), curve2 = *list_curve(state(), 2);

  // Another analysis in between: another model and list, a curve erased, the fit forgotten.
  commit(Ctl::MainEraseData);
  choose(Ctl::MainModel, model_code(ModelKind::Pnp));
  choose(Ctl::MainList, 4);
  forget_kept_fits(ui);
  mui.main_graph.set_view_range({0, 1, 0, 1});

  popups().file_answers.push_back("analysis.kvsession");
  menu(MenuItem::OpenSession);
  EXPECT_EQ(parameter_file_text(state()), parameters);
  EXPECT_EQ(state().active_model, ModelKind::Barrier);
  EXPECT_EQ(state().current_parameter, 2);
  EXPECT_EQ(panels().get_int(Ctl::MainList), 2);
  ASSERT_EQ(lists_with_curves(state()), (std::vector<int>{1, 2}));
  for (const auto& [list, was] : {std::pair{1, &curve1}, {2, &curve2}}) {
    const MeasuredStore& now = *list_curve(state(), list);
    EXPECT_EQ(now.num_data_points, was->num_data_points);
    EXPECT_EQ(now.data_voltage, was->data_voltage);
    EXPECT_EQ(now.data_current, was->data_current);
    EXPECT_EQ(now.data_current_sd, was->data_current_sd);
    EXPECT_EQ(now.RAWDATASD, was->RAWDATASD);
  }
  const std::optional<KeptModelFit>& opened = kept_fits(ui).of(FitModel::Barrier);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->run.values, fit.run.values);
  EXPECT_EQ(opened->run.model_current_pA, fit.run.model_current_pA);
  ASSERT_EQ(opened->run.report.parameters.size(), fit.run.report.parameters.size());
  for (std::size_t i = 0; i < fit.run.report.parameters.size(); ++i) {
    EXPECT_EQ(opened->run.report.parameters[i].standard_error,
              fit.run.report.parameters[i].standard_error);
    EXPECT_EQ(opened->run.report.parameters[i].ci95, fit.run.report.parameters[i].ci95);
  }
  EXPECT_EQ(opened->run.report.statistics.sum_of_squares, fit.run.report.statistics.sum_of_squares);
  EXPECT_EQ(opened->run.report.residuals.size(), fit.run.report.residuals.size());
  EXPECT_EQ(mui.main_graph.view_range(), view);
  EXPECT_EQ(mui.main_graph.title(), "Barrier Fit of the Measured Current");
}

TEST_F(DesktopRequests, SessionFilesThatCannotBeTakenChangeNothing) {
  const std::string before = parameter_file_text(state());
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"{\"not\": \"a session\"}", "is not a session file"},
      {"{\"format\": \"kestrevane-session\", \"version\": 99}", "version 99"},
      {"{\"format\": \"kestrevane-session\", \"version\": 1, \"parameters\": 3}", "damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    testing::write_file("bad.kvsession", c.text);
    popups().file_answers.push_back("bad.kvsession");
    menu(MenuItem::OpenSession);
    ASSERT_FALSE(popups().messages().empty());
    EXPECT_NE(popups().messages().back().text.find(c.says), std::string::npos)
        << popups().messages().back().text;
    EXPECT_EQ(parameter_file_text(state()), before);
  }
}

}  // namespace
}  // namespace kv
