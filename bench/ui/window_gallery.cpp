// Pictures of the main window after a run of each model with example data loaded, for
// looking over the layout at the size users have (run under Xvfb at 1366 x 768):
//   xvfb-run -a -s "-screen 0 1366x768x24" bin/window_gallery <examples-dir> <picture-dir>
// The runs happen in a temporary working directory; popups are answered from a script and
// their messages printed.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

#include "commands/dispatch.h"
#include "ui/main_window.h"
#include "ui_port/memory_ui.h"

namespace {

struct Scene {
  const char* picture;
  kv::ModelKind model;
  const char* data_file;  // measured curve drawn in grey; nullptr for none
  bool pnp_iv_mode;
  kv::Ctl run;
  kv::Ctl then_show;  // Ctl::Count: nothing more
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_gallery <examples-dir> <picture-dir>\n");
    return 2;
  }
  const QDir examples(QString::fromLocal8Bit(argv[1]));
  const QDir pictures(QDir(QString::fromLocal8Bit(argv[2])).absolutePath());
  QDir().mkpath(pictures.path());

  const Scene scenes[] = {
      {"ghk.png", kv::ModelKind::Ghk, "na_mvpa.iv", true, kv::Ctl::MainRunGhk, kv::Ctl::Count},
      {"ghk-flux.png", kv::ModelKind::Ghk, "kcl_flux.iv", true, kv::Ctl::MainRunGhk,
       kv::Ctl::MainShowFlux},
      {"woodhull.png", kv::ModelKind::Woodhull, "spermine_block.iv", true, kv::Ctl::MainRunWoodhull,
       kv::Ctl::Count},
      {"woodhull-dg.png", kv::ModelKind::Woodhull, "spermine_block.iv", true,
       kv::Ctl::MainRunWoodhull, kv::Ctl::MainShowDg},
      {"barrier.png", kv::ModelKind::Barrier, "na_mvpa.iv", true, kv::Ctl::MainRunBarrier,
       kv::Ctl::Count},
      {"pnp-iv.png", kv::ModelKind::Pnp, "na_mvpa.iv", true, kv::Ctl::MainRunPnp, kv::Ctl::Count},
      {"pnp-profile.png", kv::ModelKind::Pnp, nullptr, false, kv::Ctl::MainRunPnp,
       kv::Ctl::MainPnpCx},
  };
  for (const Scene& scene : scenes) {
    QTemporaryDir work;
    for (const char* name : {"param.def", "na_mvpa.iv", "kcl_flux.iv", "spermine_block.iv"}) {
      QFile::copy(examples.filePath(QString::fromLatin1(name)), QDir(work.path()).filePath(name));
    }
    QDir::setCurrent(work.path());
    auto state = std::make_unique<kv::ModelState>();
    kv::ScriptedPopups popups;
    kv::qt::MainWindow window(*state, &popups, false);
    window.start_up();
    window.resize(window.screen()->availableGeometry().size().boundedTo(QSize(1366, 768)));
    window.showMaximized();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;

    kv::qt::QtPanels& panels = window.panels();
    // The mode first: the model switch then builds the main panel for both.
    panels.set_int(kv::Ctl::ParamIvMode, scene.pnp_iv_mode ? 1 : 0);
    panels.on_event(kv::Ctl::ParamIvMode, kv::EVENT_COMMIT);
    panels.set_int(kv::Ctl::MainModel, kv::model_code(scene.model));
    panels.on_event(kv::Ctl::MainModel, kv::EVENT_COMMIT);
    if (scene.data_file != nullptr) {
      popups.file_answers = {QDir(work.path()).filePath(scene.data_file).toStdString()};
      window.run_menu_command(kv::MenuItem::ImportIv);
    }
    panels.on_event(scene.run, kv::EVENT_COMMIT);
    if (scene.then_show != kv::Ctl::Count) panels.on_event(scene.then_show, kv::EVENT_COMMIT);
    QTest::qWait(200);
    window.grab().save(pictures.filePath(QString::fromLatin1(scene.picture)));
    // The current-voltage graph as the figure export writes it.
    const QString figure = QString::fromLatin1(scene.picture).replace(".png", "-figure.png");
    window.main_graph().save_figure(pictures.filePath(figure), kv::qt::FigureFormat::Png);
    for (const kv::PopupMessage& m : popups.messages()) {
      std::printf("%s: popup \"%s\": %s\n", scene.picture, m.title.c_str(), m.text.c_str());
    }
    std::printf("%s written\n", scene.picture);
  }
  return 0;
}
