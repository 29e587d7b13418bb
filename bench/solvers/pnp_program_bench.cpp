// The PNP ramp as the program runs it today: the charge profile and run file written, the
// dopnp program started and waited for, and its three result files read back. A 4 Å by 25 Å
// pore with -4 e of wall charge in 0.1 M KCl, -100 .. +100 mV by 1 mV, 400 intervals.
// Wall-clock time per ramp; "child_cpu_ms" is the solver process's own CPU time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>

#include "io/charge_file.h"
#include "io/pnp_files.h"
#include "solvers/solver_runner.h"
#include "state/model_state.h"

namespace {

kv::ModelState ramp_state() {
  kv::ModelState state;
  state.use_paramlist[1] = 1;
  kv::ParamList& list = state.list(1);
  list.pnp_int1 = 400;
  list.pore_radius = 4.0;
  list.pore_length = 25.0;
  list.pnp_real3 = 80.0;
  list.pnp_real4 = 296.15;
  list.ion1_internal_conc = list.ion2_internal_conc = 0.1;
  list.ion1_external_conc = list.ion2_external_conc = 0.1;
  list.initial_voltage = -0.1;
  list.final_voltage = 0.1;
  list.voltage_step = 0.001;
  list.pnp_real5 = 1e-10;
  list.pnp_int2 = 200;
  list.num_charge_points = 11;
  list.charge_file = "charge";
  list.iv_result_name = "ivfile";
  list.px_result_name = "pxfile";
  list.cx_result_name = "cxfile";
  for (std::size_t i = 0; i <= 10; ++i) state.chargepoints[i] = {static_cast<double>(i) / 10, -4.0};
  return state;
}

double children_cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void BM_PnpRampProgramPath(benchmark::State& bench) {
  const auto previous = std::filesystem::current_path();
  const auto dir = std::filesystem::temp_directory_path() / "kv-pnp-program-bench";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  const kv::ModelState state = ramp_state();
  kv::ProcessSolverRunner runner;
  int points = 0;
  bool ok = true;
  const double cpu_before = children_cpu_ms();
  for (auto _ : bench) {
    ok = ok && kv::save_charge_file(state, "charge");
    ok = ok && !kv::save_pnp_param(state, "run.1", 1, true);
    ok = ok && runner.run(kv::kPnpSolverProgram, {"run.1"}).succeeded();
    const auto iv = kv::read_pnp_iv_results("ivfile.1");
    const auto px = kv::read_pnp_potential_profile("pxfile.1");
    const auto cx = kv::read_pnp_concentration_profile("cxfile.1");
    ok = ok && iv && px && cx;
    points = iv ? iv->n : 0;
  }
  bench.counters["child_cpu_ms"] = benchmark::Counter((children_cpu_ms() - cpu_before) /
                                                      static_cast<double>(bench.iterations()));
  bench.counters["voltages"] = points;
  if (!ok || points != 201) bench.SkipWithError("the program did not give 201 voltages");
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PnpRampProgramPath)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
