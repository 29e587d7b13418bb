// The Woodhull model's run.
#include "solvers/woodhull_run.h"

#include <cmath>

#include "graph/view_helpers.h"
#include "graph/views.h"
#include "io/barrier_files.h"
#include "models/woodhull_block.h"
#include "panels/bindings.h"
#include "panels/result_display.h"
#include "state/curve_rules.h"

namespace kv {

namespace {

// Barrier energies of the second ion that keep it out of the channel, and its concentration.
constexpr double kExcludedBarrier = 500.0;  // kT
constexpr double kExcludedWell = -0.01;     // kT
constexpr double kExcludedConc = 0.0001;    // M

// The barrier model's values that the single-ion problem borrows for the length of a run.
struct BarrierSnapshot {
  double ga1, ga2, ga3, gb1, gb2, gb3, dd2, dd3, dd4;
  double ion1_internal, ion2_internal, ion1_external, ion2_external;  // M, list 1

  static BarrierSnapshot take(const ModelState& s) {
    const ParamList& l = s.list(1);
    return {s.barrier_ga1,       s.barrier_ga2,        s.barrier_ga3,        s.barrier_gb1,
            s.barrier_gb2,       s.barrier_gb3,        s.barrier_dd2,        s.barrier_dd3,
            s.barrier_dd4,       l.ion1_internal_conc, l.ion2_internal_conc, l.ion1_external_conc,
            l.ion2_external_conc};
  }
  void restore(ModelState& s) const {
    s.barrier_ga1 = ga1;
    s.barrier_ga2 = ga2;
    s.barrier_ga3 = ga3;
    s.barrier_gb1 = gb1;
    s.barrier_gb2 = gb2;
    s.barrier_gb3 = gb3;
    s.barrier_dd2 = dd2;
    s.barrier_dd3 = dd3;
    s.barrier_dd4 = dd4;
    ParamList& l = s.list(1);
    l.ion1_internal_conc = ion1_internal;
    l.ion2_internal_conc = ion2_internal;
    l.ion1_external_conc = ion1_external;
    l.ion2_external_conc = ion2_external;
  }
};

void substitute_single_ion_problem(ModelState& s) {
  s.barrier_dd2 = s.woodhull_barrier_dd2;
  s.barrier_dd3 = s.woodhull_barrier_dd3;
  s.barrier_dd4 = s.woodhull_barrier_dd4;
  s.barrier_ga1 = s.woodhull_barrier_ga1;
  s.barrier_ga2 = s.woodhull_barrier_ga2;
  s.barrier_ga3 = s.woodhull_barrier_ga3;
  s.barrier_gb1 = kExcludedBarrier;
  s.barrier_gb2 = kExcludedWell;
  s.barrier_gb3 = kExcludedBarrier;
  ParamList& l = s.list(1);
  l.ion1_internal_conc = s.woodhull_internal_permeant_conc;
  l.ion1_external_conc = s.woodhull_external_permeant_conc;
  l.ion2_internal_conc = kExcludedConc;
  l.ion2_external_conc = kExcludedConc;
}

}  // namespace

void button_barrier_woodhull_iv(ModelState& s, Ui& ui, SolverRunner& runner) {
  set_main_view_texts(ui, ViewKind::Current,
                      "Woodhull Current-Voltage Graph (Red=Unblock Blue=block Gray=Data)",
                      "Macroscopic Current (pA) ");
  update_barrier_graph(s, ui);
  ui.main_graph.delete_plots(true);
  s.main_view = MainView::Current;

  s.current_parameter = 1;
  GetBarrierValues(s, ui.panels);
  const BarrierSnapshot barrier = BarrierSnapshot::take(s);
  GetWoodhullValues(s, ui.panels);
  substitute_single_ion_problem(s);
  const auto error = save_barrier_param(s, 1);
  if (!error) {
    const SolverOutcome outcome = runner.run(kBarrierSolverProgram, {});
    report_solver_outcome(ui.console, kBarrierSolverProgram, {}, outcome);
  }
  barrier.restore(s);  // barrier_valence1 keeps the permeant ion's valence
  if (error) {
    show_file_error(ui, *error, "The Woodhull model was not run.");
    return;
  }

  const auto results = read_barrier_iv_results();
  if (!results) {
    ui.console.print(std::string("Error opening ") + kBarrierResultFile + " for read.\n");
    return;
  }
  // Macroscopic unblocked current: one channel's current times the number of channels.
  const int n = s.woodhull_num_iv_pts =
      store_current_results(s, *results, s.woodhull_num_channels, CURVE_WOODHULL);

  ui.main_graph.delete_plots(true);
  // A curve without a crossing leaves woodhull_vrev as it was; that older value belongs to
  // another curve and must not single out one of this curve's points.
  const std::optional<double> vrev = show_reversal_potentials(s, ui, n);
  if (vrev) s.woodhull_vrev = *vrev;  // mV

  const bool is_block_mode = s.woodhull_internal_external != PERMEANT_BLOCK;
  for (int i = 0; i < n; ++i) {
    const auto j = static_cast<std::size_t>(i);
    const double v = s.x[j];  // mV
    s.blocked_current[j] = v == vrev ? 0.0 : woodhull::unblocked_fraction(s, v) * s.current[j];
    if (is_block_mode) s.woodhull_G[j] = woodhull::binding_free_energy(s, v);  // kcal/mol
  }

  update_woodhull_iv(s, ui);
  update_rawdata_graph(s, ui);
}

}  // namespace kv
