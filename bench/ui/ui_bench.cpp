// Speed of the desktop program: building the window and starting the core up to the first
// paint of the main window, and drawing a full measured curve of 10,240 points.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <cmath>
#include <memory>
#include <vector>

#include "state/capacities.h"
#include "ui/main_window.h"
#include "ui_port/memory_ui.h"

namespace {

// Notes the first paint of the widget it watches.
class PaintWatcher final : public QObject {
 public:
  bool painted = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

void BM_StartUpToFirstPaint(benchmark::State& bench) {
  for (auto _ : bench) {
    auto state = std::make_unique<kv::ModelState>();
    kv::ScriptedPopups popups;
    kv::qt::MainWindow window(*state, &popups, false);
    PaintWatcher watcher;
    window.installEventFilter(&watcher);
    window.start_up();
    window.resize(1366, 768);
    window.show();
    while (!watcher.painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    bench.PauseTiming();
    window.hide();
    bench.ResumeTiming();
  }
}
BENCHMARK(BM_StartUpToFirstPaint)->Unit(benchmark::kMillisecond);

// A measured current-voltage curve of full length drawn as a grey line, then painted.
void BM_DrawMeasuredCurve(benchmark::State& bench) {
  kv::qt::QtGraph graph;
  graph.widget()->resize(940, 360);
  graph.widget()->show();
  const std::size_t n = kv::kMaxDataPoints;
  std::vector<double> voltage(n), current(n);
  for (std::size_t i = 0; i < voltage.size(); ++i) {
    voltage[i] = -100.0 + 200.0 * static_cast<double>(i) / static_cast<double>(n - 1);  // mV
    current[i] = 0.02 * voltage[i] + 0.3 * std::sin(0.05 * static_cast<double>(i));     // pA
  }
  for (auto _ : bench) {
    graph.delete_plots(false);
    graph.plot_xy(voltage, current, kv::PlotStyle::ThinLine, kv::colors::grey);
    graph.redraw_now();
    QCoreApplication::processEvents();
  }
  bench.SetItemsProcessed(bench.iterations() * static_cast<std::int64_t>(voltage.size()));
}
BENCHMARK(BM_DrawMeasuredCurve)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
