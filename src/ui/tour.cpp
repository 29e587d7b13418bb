#include "ui/tour.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <algorithm>

#include "commands/dispatch.h"
#include "commands/menu_commands.h"
#include "commands/show_views.h"
#include "io/data_files.h"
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

  int saved() const { return saved_; }

 private:
  MainWindow& window_;
  QDir dir_;
  int saved_ = 0;
};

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
  return tour.saved();
}

}  // namespace kv::qt
