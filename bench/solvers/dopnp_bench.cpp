// Whole runs of the PNP solver program, run file to result files: a 4 Å by 25 Å pore with 4 e
// of wall charge in 0.1 M salt, 201 voltages from -100 to +100 mV (goal: under 0.1 s of process
// time on one core), and the same on a four times finer grid.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pnp_run.h"

namespace {

void write_inputs(int intervals) {
  std::ofstream run("run.1");
  run << intervals << " 4.000000d+00 2.500000d+01 0.000000d+00 0.000000d+00\n"
      << "8.000000e+01 2.961500e+02\n"
      << "1.000000d-01 1.000000d-01\n"
      << "1.000000d-01 1.000000d-01\n"
      << "-1.000000d-01 1.000000d-01 1.000000d-03\n"
      << "1.000000d-10 200\n"
      << "11 'charge'\n"
      << "'ivfile.1' 'pxfile.1' 'cxfile.1'\n";
  std::ofstream charge("charge");
  for (int i = 0; i <= 10; ++i) charge << i / 10.0 << "e0 -4.000000e+00\n";
}

void BM_DopnpRamp(benchmark::State& state) {
  const auto previous = std::filesystem::current_path();
  const auto dir = std::filesystem::temp_directory_path() / "kv-dopnp-bench";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  write_inputs(static_cast<int>(state.range(0)));
  std::ostringstream messages;
  int status = 0;
  for (auto _ : state) status |= kv::pnp::run_dopnp({"run.1"}, messages);
  std::ifstream iv("ivfile.1");
  int lines = 0;
  for (std::string line; std::getline(iv, line);) ++lines;
  state.counters["voltages"] = lines;
  if (status != 0 || lines != 201) state.SkipWithError("not converged at every voltage");
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DopnpRamp)
    ->Arg(400)
    ->Arg(1600)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
