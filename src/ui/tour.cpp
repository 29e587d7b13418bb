#include "ui/tour.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <fstream>

#include "commands/dispatch.h"
#include "commands/menu_commands.h"
#include "commands/show_views.h"
#include "commands/session_commands.h"
#include "io/data_files.h"
#include "model_fit/barrier_fit.h"
#include "ui/main_window.h"
#include "ui/qt_background_tasks.h"

namespace kv::qt {
namespace {

constexpr int kGuideWidth = 760;  // px, pictures in the user guide

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

class Tour {
 public:
  Tour(MainWindow& window, const QString& dir) : window_(window), dir_(dir) {}

  // Commits a control and lets a run or fit it starts in the background come to its end.
  void commit(Ctl control) {
    window_.panels().on_event(control, EVENT_COMMIT);
    while (window_.background_tasks().is_busy()) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  }

  void choose_model(ModelKind model) {
    window_.panels().set_int(Ctl::MainModel, model_code(model));
    commit(Ctl::MainModel);
  }

  // Saves the picture at screen size, and a copy the width of the user guide's pages into
  // the folder "guide".
  void save(QWidget* widget, const char* name) {
    settle();
    const QPixmap picture = widget->grab();
    if (picture.save(dir_.filePath(QString::fromLatin1(name)))) ++saved_;
    dir_.mkpath(QStringLiteral("guide"));
    picture.scaledToWidth(std::min(picture.width(), kGuideWidth), Qt::SmoothTransformation)
        .save(dir_.filePath(QStringLiteral("guide/") + QString::fromLatin1(name)));
  }

  // The whole screen as the user sees it, window manager and all.
  void save_screen(const char* name) {
    settle();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      if (screen->grabWindow(0).save(dir_.filePath(QString::fromLatin1(name)))) ++saved_;
    }
  }

  void choose_list(int list) {
    window_.panels().set_int(Ctl::MainList, list);
    commit(Ctl::MainList);
  }

  // Enters a field's value as the user would: the value, then its commit.
  void enter(Ctl control, double value) {
    window_.panels().set_number(control, value);
    commit(control);
  }

  int saved() const { return saved_; }

 private:
  MainWindow& window_;
  QDir dir_;
  int saved_ = 0;
};

// A sodium curve at other concentrations, as the barrier model of `state` gives it for `list`,
// with a small alternating scatter so that the fit has residuals to show, written as MVPA.
void write_sodium_curve(const ModelState& state, int list, const std::string& path) {
  std::vector<double> voltage_mV;
  for (int i = 0; i <= 20; ++i) voltage_mV.push_back(-100.0 + 10.0 * i);
  const auto current = barrier_model_current(state, list, voltage_mV);
  if (!current) return;
  std::ofstream out(path);
  out << "MVPA\n";
  for (std::size_t i = 0; i < voltage_mV.size(); ++i) {
    const double scatter = 1.0 + 0.03 * ((i * 7) % 5 - 2.0) / 2.0;
    out << voltage_mV[i] / 1000.0 << ", " << (*current)[i] * scatter << "\n";
  }
}

// Curves at three sodium concentrations in lists 1 to 3, fitted together with the 95 % band;
// the analysis saved as a session and opened again.
void global_fit_tour(MainWindow& window, Tour& tour) {
  QtPanels& panels = window.panels();
  tour.choose_model(ModelKind::Barrier);
  const double outside_M[] = {0.14, 0.05, 0.3};
  for (int list = 1; list <= 3; ++list) {
    tour.choose_list(list);
    tour.enter(Ctl::BarIon1InternalConc, 0.01);
    tour.enter(Ctl::BarIon1ExternalConc, outside_M[list - 1]);
    tour.enter(Ctl::BarIon2InternalConc, 0.0);
    tour.enter(Ctl::BarIon2ExternalConc, 0.0);
    std::string file = "na_mvpa.iv";
    if (list > 1) {
      file = "na_" + std::to_string(static_cast<int>(outside_M[list - 1] * 1000)) + "mM.iv";
      write_sodium_curve(window.state(), list, file);
    }
    import_into_shown_list(window.state(), window.ui(), file);
  }
  window.run_menu_command(MenuItem::BarrierFit);
  panels.set_int(Ctl::ModelFitBand, 1);
  tour.commit(Ctl::ModelFitRun);
  tour.save_screen("10-global-fit-screen.png");
  tour.save(&window, "10-global-fit.png");
  tour.save(panels.panel(PanelId::ModelFit), "10-global-fit-panel.png");
  save_session(window.state(), window.ui(), "tour.kvsession");
  panels.hide_panel(PanelId::ModelFit);
  tour.choose_model(ModelKind::Ghk);
  tour.commit(Ctl::MainRunGhk);
  open_session(window.state(), window.ui(), "tour.kvsession");
  tour.save_screen("11-session-reopened-screen.png");
}

}  // namespace

int run_tour(MainWindow& window, const QString& dir) {
  QDir().mkpath(dir);
  Tour tour(window, dir);
  tour.save(&window, "01-first-start.png");

  tour.commit(Ctl::MainRunGhk);
  tour.save(&window, "02-ghk-run.png");

  tour.choose_model(ModelKind::Woodhull);
  tour.commit(Ctl::MainRunWoodhull);
  tour.save(&window, "03-woodhull-run.png");

  tour.choose_model(ModelKind::Barrier);
  tour.commit(Ctl::MainRunBarrier);
  tour.save(&window, "04-barrier-run.png");

  tour.choose_model(ModelKind::Pnp);
  tour.commit(Ctl::MainRunPnp);
  tour.save(&window, "05-pnp-run.png");
  // Profile mode: the potential in the pore at the initial voltage.
  window.panels().set_int(Ctl::ParamIvMode, 0);
  tour.commit(Ctl::ParamIvMode);
  tour.commit(Ctl::MainRunPnp);
  tour.save(&window, "05-pnp-profile.png");
  window.panels().set_int(Ctl::ParamIvMode, 1);
  tour.commit(Ctl::ParamIvMode);

  tour.choose_model(ModelKind::Woodhull);
  tour.commit(Ctl::MainRunWoodhull);
  import_and_show_iv_curve(window.state(), window.ui(), "spermine_block.iv");
  tour.commit(Ctl::MainRefreshData);
  tour.save(&window, "06-measured-curve.png");

  window.run_menu_command(MenuItem::WoodhullFit);
  tour.commit(Ctl::FitRun);
  tour.save(&window, "07-fit.png");
  tour.save(window.panels().panel(PanelId::FitResult), "07-fit-panel.png");

  window.user_guide_action()->trigger();
  tour.save(window.user_guide_window(), "08-user-guide.png");
  window.user_guide_window()->hide();

  // A barrier fit of a measured sodium curve (10 mM inside, 140 mM outside, no second ion):
  // the sodium energies and the well position free, the rest held.
  import_and_show_iv_curve(window.state(), window.ui(), "na_mvpa.iv");
  Panels& panels = window.panels();
  panels.set_number(Ctl::BarIon1InternalConc, 0.01);
  panels.set_number(Ctl::BarIon1ExternalConc, 0.14);
  panels.set_number(Ctl::BarIon2InternalConc, 0.0);
  panels.set_number(Ctl::BarIon2ExternalConc, 0.0);
  window.state().barrier_fit_free = {true, true, true, false, false, false, false, true, false};
  window.run_menu_command(MenuItem::BarrierFit);
  tour.commit(Ctl::ModelFitRun);
  tour.save(&window, "09-barrier-fit.png");
  tour.save(window.panels().panel(PanelId::ModelFit), "09-barrier-fit-panel.png");
  window.panels().on_event(Ctl::ModelFitCopy, EVENT_COMMIT);

  global_fit_tour(window, tour);
  return tour.saved();
}

}  // namespace kv::qt
