// The main window: every control the core names exists, values pass through the fields
// unchanged, right clicks and commits reach the core, and start-up puts the GHK model in front.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <set>

#include "commands/dispatch.h"
#include "test_support.h"
#include "ui/main_window.h"
#include "ui_port/memory_ui.h"

namespace kv::qt {
namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { window_ = std::make_unique<MainWindow>(*state_, &popups_, false); }
  void TearDown() override { window_.reset(); }

  // Shows the window and starts the core on it, as the program does.
  void start() {
    window_->start_up();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  QWidget* widget(Ctl c) { return window_->panels().widget(c); }
  template <class W>
  W* widget_as(Ctl c) {
    auto* w = qobject_cast<W*>(widget(c));
    EXPECT_NE(w, nullptr);
    return w;
  }

  kv::testing::ScratchDir dir_;  // no param.def in the working directory
  std::unique_ptr<ModelState> state_ = kv::testing::fresh_state();
  ScriptedPopups popups_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(WindowTest, EveryControlPanelAndMenuItemHasItsWidget) {
  QtPanels& panels = window_->panels();
  std::set<QWidget*> seen;
  for (int i = 0; i < static_cast<int>(Ctl::Count); ++i) {
    SCOPED_TRACE(i);
    QWidget* w = panels.widget(static_cast<Ctl>(i));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(seen.insert(w).second) << "two controls share one widget";
  }
  for (int i = 0; i <= static_cast<int>(PanelId::ModelFit); ++i) {
    EXPECT_NE(panels.panel(static_cast<PanelId>(i)), nullptr) << i;
  }
  for (int i = 0; i <= static_cast<int>(MenuItem::WoodhullFit); ++i) {
    EXPECT_NE(panels.menu_item(static_cast<MenuItem>(i)), nullptr) << i;
  }
}

// A table control holds what the core put in it, and the window's and the in-memory panels
// give back the same check boxes; a flagged row is coloured and explains itself.
TEST_F(WindowTest, TablesGiveBackTheirCheckBoxesAsTheInMemoryPanelsDo) {
  TableContent content;
  content.headers = {"Free", "Value"};
  content.rows = {{{"a", "1"}, true, false, ""},
                  {{"b", "2"}, false, true, "why it is marked"},
                  {{"c", "3"}, std::nullopt, false, ""}};
  MemoryPanels memory;
  QtPanels& qt = window_->panels();
  for (Panels* p : {static_cast<Panels*>(&memory), static_cast<Panels*>(&qt)}) {
    p->set_table(Ctl::ModelFitTable, content);
    EXPECT_EQ(p->get_checks(Ctl::ModelFitTable), (std::vector<bool>{true, false, false}));
  }
  auto* table = widget_as<QTableWidget>(Ctl::ModelFitTable);
  EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("2"));
  EXPECT_EQ(table->item(1, 0)->toolTip(), QStringLiteral("why it is marked"));
  EXPECT_NE(table->item(1, 0)->background(), table->item(0, 0)->background());
  EXPECT_FALSE(table->item(2, 0)->flags() & Qt::ItemIsUserCheckable);

  // The user's toggle commits the table; the core's own setting does not.
  std::vector<Ctl> commits;
  qt.on_event = [&](Ctl c, int event) {
    if (event == EVENT_COMMIT) commits.push_back(c);
  };
  qt.set_table(Ctl::ModelFitTable, content);
  EXPECT_TRUE(commits.empty());
  table->item(1, 0)->setCheckState(Qt::Checked);
  EXPECT_EQ(commits, std::vector<Ctl>{Ctl::ModelFitTable});
  EXPECT_EQ(qt.get_checks(Ctl::ModelFitTable), (std::vector<bool>{true, true, false}));
}

// Values written by the core come back exactly, whatever the field shows.
TEST_F(WindowTest, FieldsGiveBackExactlyWhatWasStored) {
  QtPanels& panels = window_->panels();
  const double numbers[] = {296.0, 0.1, -0.12, 1.2345678912345e-7, 6.02214076e23, 0.0};
  for (const double v : numbers) {
    panels.set_number(Ctl::GhkPermeability1, v);
    EXPECT_EQ(panels.get_number(Ctl::GhkPermeability1), v);
  }
  panels.set_number(Ctl::GhkPermeability1, 1e-5);
  EXPECT_EQ(widget_as<QLineEdit>(Ctl::GhkPermeability1)->text(), "1e-05");

  // A value the user types replaces the stored one.
  auto* field = widget_as<QLineEdit>(Ctl::MainTemperature);
  field->setText("3.1e2");
  EXPECT_EQ(panels.get_number(Ctl::MainTemperature), 310.0);

  const std::pair<Ctl, int> ints[] = {{Ctl::MainModel, 3},       {Ctl::MainList, 7},
                                      {Ctl::WoodBlockSide, 2},   {Ctl::ParamNumIterations, 2300},
                                      {Ctl::ParamUse4, 1},       {Ctl::ParamIvMode, 0},
                                      {Ctl::ParamSmoothType, 0}, {Ctl::FitIterations, 0}};
  for (const auto& [control, value] : ints) {
    panels.set_int(control, value);
    EXPECT_EQ(panels.get_int(control), value) << static_cast<int>(control);
  }
  // A selector set to a value none of its items carries still reports that value.
  panels.set_int(Ctl::WoodBlockSide, 7);
  EXPECT_EQ(panels.get_int(Ctl::WoodBlockSide), 7);

  panels.set_text(Ctl::MainDataFileName, "\n");
  EXPECT_EQ(panels.get_text(Ctl::MainDataFileName), "\n");
  panels.set_text(Ctl::GhkIon1Name, "K+");
  EXPECT_EQ(panels.get_text(Ctl::GhkIon1Name), "K+");
  panels.append_line(Ctl::FitResultBox, "Converge");
  EXPECT_TRUE(panels.get_text(Ctl::FitResultBox).ends_with("Converge"));
}

TEST_F(WindowTest, StartUpWithoutParamDefShowsTheGhkModel) {
  start();
  QtPanels& panels = window_->panels();
  EXPECT_EQ(panels.front_model_panel(), panels.panel(PanelId::Ghk));
  EXPECT_EQ(panels.get_int(Ctl::MainModel), model_code(ModelKind::Ghk));
  EXPECT_EQ(widget_as<QComboBox>(Ctl::MainList)->currentText(), "1");
  EXPECT_TRUE(widget(Ctl::MainRunGhk)->isEnabled());
  EXPECT_FALSE(widget(Ctl::MainRunPnp)->isEnabled());
  EXPECT_FALSE(widget(Ctl::MainList)->isEnabled());
  EXPECT_EQ(panels.get_number(Ctl::MainTemperature), 296.0);
  window_->profile_graph().redraw_now();
  EXPECT_EQ(window_->profile_graph().title(), "Gradients (Red=Ion1, Blue=Ion2, Green=Ion3)");
  EXPECT_TRUE(window_->isVisible());
  EXPECT_FALSE(panels.panel(PanelId::PnpParams)->isVisible());
}

// A right click shows the control's help and changes nothing, for every kind of widget and
// for a dimmed control.
TEST_F(WindowTest, RightClickShowsTheHelpOfTheControl) {
  start();
  const Ctl controls[] = {Ctl::MainTemperature, Ctl::MainModel, Ctl::MainRunGhk,
                          Ctl::GhkIon1Name,     Ctl::MainList,  Ctl::GhkInternalConc2,
                          Ctl::MainVrev,        Ctl::MainRunPnp};
  ASSERT_FALSE(widget(Ctl::MainList)->isEnabled());
  const double temperature = state_->temperature;
  for (const Ctl c : controls) {
    SCOPED_TRACE(static_cast<int>(c));
    ASSERT_FALSE(help_text(c).empty());
    const std::size_t before = popups_.messages().size();
    QWidget* w = widget(c);
    QTest::mouseClick(w, Qt::RightButton, {}, w->rect().center());
    ASSERT_EQ(popups_.messages().size(), before + 1);
    EXPECT_EQ(popups_.messages().back().title, "? Help");
    EXPECT_EQ(popups_.messages().back().text, help_text(c));
  }
  EXPECT_EQ(state_->temperature, temperature);
  EXPECT_EQ(window_->panels().get_int(Ctl::MainModel), model_code(ModelKind::Ghk));
}

TEST_F(WindowTest, CommitsOfFieldsButtonsSelectorsAndSwitchesReachTheCore) {
  start();
  QtPanels& panels = window_->panels();

  // A number typed and entered.
  auto* temperature = widget_as<QLineEdit>(Ctl::MainTemperature);
  temperature->setFocus();
  temperature->selectAll();
  QTest::keyClicks(temperature, "310");
  QTest::keyClick(temperature, Qt::Key_Return);
  EXPECT_EQ(state_->temperature, 310.0);

  // An edited field committed by leaving it: the gradients are redrawn from the panel.
  auto* conc = widget_as<QLineEdit>(Ctl::GhkInternalConc1);
  conc->setFocus();
  conc->selectAll();
  QTest::keyClicks(conc, "0.15");
  widget(Ctl::GhkExternalConc1)->setFocus();
  EXPECT_EQ(state_->GHK_ion1_internal_conc, 0.15);

  // A button: the help control shows its popup on a press as well.
  const std::size_t before = popups_.messages().size();
  QTest::mouseClick(widget(Ctl::MainHelp), Qt::LeftButton);
  ASSERT_EQ(popups_.messages().size(), before + 1);
  EXPECT_EQ(popups_.messages().back().text, help_text(Ctl::MainHelp));

  // A selector: the first model is chosen with the keyboard.
  auto* model = widget_as<QComboBox>(Ctl::MainModel);
  model->setFocus();
  QTest::keyClick(model, Qt::Key_Home);
  EXPECT_EQ(state_->active_model, ModelKind::Woodhull);
  EXPECT_EQ(panels.front_model_panel(), panels.panel(PanelId::Woodhull));
  EXPECT_TRUE(widget(Ctl::MainRunWoodhull)->isEnabled());

  // A switch: profile mode dims the I-V buttons and enables the profile buttons.
  QTest::mouseClick(widget(Ctl::MainMorePnpParams), Qt::LeftButton);
  ASSERT_TRUE(panels.panel(PanelId::PnpParams)->isVisible());
  auto* mode = widget_as<QCheckBox>(Ctl::ParamIvMode);
  ASSERT_TRUE(mode->isChecked());
  QTest::mouseClick(mode, Qt::LeftButton);
  EXPECT_FALSE(widget(Ctl::MainShowIv)->isEnabled());
  EXPECT_TRUE(widget(Ctl::MainPnpPx)->isEnabled());
}

TEST_F(WindowTest, ClosingAPanelWindowRunsItsCloseCommand) {
  start();
  QtPanels& panels = window_->panels();
  QTest::mouseClick(widget(Ctl::MainMorePnpParams), Qt::LeftButton);
  QWidget* params = panels.panel(PanelId::PnpParams);
  ASSERT_TRUE(params->isVisible());
  panels.set_int(Ctl::ParamNumIterations, 1234);
  params->close();  // the title bar's close
  EXPECT_FALSE(params->isVisible());
  EXPECT_EQ(state_->numiterations, 1234);  // stored as the close button stores it
}

TEST_F(WindowTest, MenusReachTheCoreAndQuitAsksFirst) {
  start();
  window_->panels().menu_item(MenuItem::About)->trigger();
  ASSERT_FALSE(popups_.messages().empty());
  EXPECT_EQ(popups_.messages().back().title, "About Kestrevane");

  popups_.confirm_answers = {false};
  EXPECT_FALSE(window_->close());
  EXPECT_TRUE(window_->isVisible());
  ASSERT_EQ(popups_.confirmations().size(), 1u);
  EXPECT_EQ(popups_.confirmations().back().text, "Quit Kestrevane Program ?");

  popups_.confirm_answers = {true};
  EXPECT_TRUE(window_->close());
}

// Printing draws the whole main window onto the page; here the printer writes a PDF file.
TEST_F(WindowTest, PrintingDrawsTheMainWindowOntoThePage) {
  start();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString((dir_.path() / "main.pdf").string()));
  ASSERT_TRUE(window_->panels().render_panel(PanelId::Main, printer));
  EXPECT_GT(std::filesystem::file_size(dir_.path() / "main.pdf"), 10000u);
}

}  // namespace
}  // namespace kv::qt
