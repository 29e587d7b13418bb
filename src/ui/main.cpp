// The desktop program: start-up, the main window and the event loop.
//
// Options (besides Qt's own):
//   --exit-after-expose   quit as soon as the main window has been painted for the first time,
//                         printing "kestrevane: main window exposed after <ms> ms"
//   --screenshot <dir>    the same, after saving the main window and the other panels as PNG
//                         pictures into <dir>
//   --tour <dir>          run a scripted first session in the working directory (which holds
//                         the example files) and save its pictures into <dir>, then quit
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ui/main_window.h"
#include "ui/tour.h"
#include "ui_port/memory_ui.h"

namespace {

// Whether the windowing system can be reached; without one the program ends with status -1
// instead of letting the toolkit abort.
bool has_display(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0) {
      return true;
    }
  }
  return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
         !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Waits for the first paint of the main window, then reports it, saves the pictures asked
// for and ends the event loop.
class FirstPaintWatcher final : public QObject {
 public:
  FirstPaintWatcher(kv::qt::MainWindow& window, const QElapsedTimer& clock, QString picture_dir)
      : window_(window), clock_(clock), picture_dir_(std::move(picture_dir)) {
    window_.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen_ && watched == &window_ && event->type() == QEvent::Paint) {
      seen_ = true;
      QTimer::singleShot(0, this, [this] { finish(); });
    }
    return false;
  }

 private:
  void finish() {
    std::printf("kestrevane: main window exposed after %lld ms\n",
                static_cast<long long>(clock_.elapsed()));
    std::fflush(stdout);
    if (!picture_dir_.isEmpty()) save_pictures();
    QCoreApplication::exit(0);
  }

  void save_pictures() {
    QDir().mkpath(picture_dir_);
    window_.grab().save(QDir(picture_dir_).filePath(QStringLiteral("main.png")));
    const std::pair<kv::PanelId, const char*> panels[] = {
        {kv::PanelId::PnpParams, "pnp-parameters.png"},
        {kv::PanelId::FitLimits, "fit-limits.png"},
        {kv::PanelId::FitResult, "fit-result.png"},
        {kv::PanelId::FitProgress, "fit-progress.png"},
    };
    for (const auto& [id, name] : panels) {
      QWidget* panel = window_.panels().panel(id);
      panel->adjustSize();
      panel->grab().save(QDir(picture_dir_).filePath(QString::fromLatin1(name)));
    }
  }

  kv::qt::MainWindow& window_;
  const QElapsedTimer& clock_;
  QString picture_dir_;
  bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer clock;
  clock.start();
  if (!has_display(argc, argv)) {
    std::fprintf(stderr, "kestrevane: no display to open the window on\n");
    return -1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kestrevane"));
  QApplication::setOrganizationName(QStringLiteral("kestrevane"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Ion permeation models and measured currents"));
  parser.addHelpOption();
  const QCommandLineOption exit_after_expose(
      QStringLiteral("exit-after-expose"),
      QStringLiteral("Quit once the main window has been painted, printing the time it took."));
  const QCommandLineOption screenshot(
      QStringLiteral("screenshot"),
      QStringLiteral(
          "Save the main window and the other panels as PNG pictures into <dir>, then quit."),
      QStringLiteral("dir"));
  const QCommandLineOption tour(
      QStringLiteral("tour"),
      QStringLiteral("Run a scripted first session on the example files of the working "
                     "directory, save its pictures into <dir>, then quit."),
      QStringLiteral("dir"));
  parser.addOption(exit_after_expose);
  parser.addOption(screenshot);
  parser.addOption(tour);
  parser.process(app);

  auto state = std::make_unique<kv::ModelState>();
  // The scripted session answers its own popups: no dialog waits for a user.
  kv::ScriptedPopups scripted_popups;
  kv::qt::MainWindow window(*state, parser.isSet(tour) ? &scripted_popups : nullptr);
  window.stop_on_signals();
  // A normal window of 1366 x 768 where the screen has room for it; on a smaller screen
  // the window fills the screen. Sized before start-up shows it, so that it is laid out and
  // its graphs drawn once, at that size.
  const QSize preferred(1366, 768);
  const QRect available = window.screen()->availableGeometry();
  window.resize(available.size().boundedTo(preferred));
  window.move(available.topLeft());
  window.start_up();

  std::unique_ptr<FirstPaintWatcher> watcher;
  if (parser.isSet(exit_after_expose) || parser.isSet(screenshot)) {
    watcher = std::make_unique<FirstPaintWatcher>(window, clock, parser.value(screenshot));
  }
  if (available.width() <= preferred.width() || available.height() <= preferred.height()) {
    window.showMaximized();
  } else {
    window.show();
  }
  if (parser.isSet(tour)) {
    QTimer::singleShot(300, &window, [&] {
      const int saved = kv::qt::run_tour(window, parser.value(tour));
      std::printf("kestrevane: %d tour pictures saved\n", saved);
      QCoreApplication::exit(saved > 0 ? 0 : 1);
    });
  }
  return QApplication::exec();
}
