// Signals to the desktop program: SIGINT during a run stops it as the Stop button does;
// SIGTERM during a run, and SIGINT when idle, end the event loop with 143 and 130, the run
// stopped, nothing asked and every file of the working folder as it was.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <map>

#include "window_fixture.h"

namespace kv::qt {
namespace {

namespace fs = std::filesystem;

class StopSignals : public StartedWindow {
 protected:
  // A PNP run of several seconds, after a short run that wrote its result files.
  void start_long_pnp_run() {
    start({"param.def"});
    window->stop_on_signals();
    choose_model(ModelKind::Pnp);
    window->panels().set_int(Ctl::ParamIvMode, 1);
    press(Ctl::MainRunPnp);
    ASSERT_TRUE(fs::exists("ivfile.1"));
    enter(Ctl::PnpRadius, "4.5");  // an unsaved edit that must stay unwritten
    ASSERT_TRUE(window->has_unsaved_parameters());
    window->panels().set_int(Ctl::ParamPnpInt1, 100000);
    window->panels().set_number(Ctl::ParamVoltageStep, 0.002);
    files_before = folder();
    QTest::mouseClick(qobject_cast<QPushButton*>(widget(Ctl::MainRunPnp)), Qt::LeftButton);
    ASSERT_TRUE(window->background_tasks().is_busy());
  }
  // Every file of the working folder and its content.
  std::map<std::string, std::string> folder() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      files[entry.path().filename().string()] = kv::testing::read_file(entry.path());
    }
    return files;
  }
  // Sends the signal from the event loop, which it then ends or not; returns exec's status,
  // or -1 when the loop was still running 5 s later.
  int exec_with_signal(int signal_number) {
    QTimer::singleShot(0, [signal_number] { ::kill(::getpid(), signal_number); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(-1); });
    return QApplication::exec();
  }
  std::map<std::string, std::string> files_before;
};

TEST_F(StopSignals, SigintDuringARunStopsItAndTheProgramGoesOn) {
  start_long_pnp_run();
  const int earlier_points = state->pnp_num_iv_pts;
  ::kill(::getpid(), SIGINT);
  for (int waited_ms = 0; window->background_tasks().is_busy() && waited_ms < 5000; ++waited_ms) {
    QTest::qWait(1);
  }
  EXPECT_FALSE(window->background_tasks().is_busy());
  EXPECT_EQ(state->pnp_num_iv_pts, earlier_points) << "the stopped run kept nothing";
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(folder(), files_before);
}

TEST_F(StopSignals, SigtermDuringARunEndsWith143LeavingEveryFileAsItWas) {
  start_long_pnp_run();
  EXPECT_EQ(exec_with_signal(SIGTERM), 143);
  window.reset();  // the end of the program: the run is waited for
  EXPECT_EQ(folder(), files_before);
  EXPECT_TRUE(popups.choices().empty());
  EXPECT_TRUE(popups.confirmations().empty());
}

TEST_F(StopSignals, SigintWhenIdleEndsWith130AskingNothing) {
  start({"param.def"});
  window->stop_on_signals();
  enter(Ctl::GhkNumChannels, "3");
  files_before = folder();
  EXPECT_EQ(exec_with_signal(SIGINT), 130);
  window.reset();
  EXPECT_EQ(folder(), files_before);
  EXPECT_TRUE(popups.choices().empty());
}

}  // namespace
}  // namespace kv::qt
