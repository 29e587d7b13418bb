// What a model command changes in the state and draws on its main graph, in the order the
// window's model selector and run buttons do it: the model switch, the stored results of a run,
// the reversal-potential marks and the measured curve drawn over the simulated one.
#pragma once

#include <optional>

#include "cli/figure_option.h"
#include "models/ghk.h"
#include "runs/barrier_run.h"
#include "runs/pnp_run.h"
#include "runs/woodhull_run.h"
#include "state/model_state.h"

namespace kv::cli {

// Switches to `model` as the model selector does: the main graph is emptied, the list in use
// stays, the Woodhull model works on list 1, and the PNP model recomputes its pore-wall charge
// profile. pnp_iv_mode: the PNP I-V/profile
// switch, which decides whether the direction labels are shown.
void switch_model(ModelState& state, ModelKind model, bool pnp_iv_mode, MainFigure& figure,
                  bool console_to_stderr);

// The measured curve over the view the graph holds.
void draw_measured(ModelState& state, MainFigure& figure, bool console_to_stderr);

// Marks the reversal potentials of the first n points of the simulated curve at 0 pA and returns
// that of the current (mV).
std::optional<double> mark_reversal(const ModelState& state, MainFigure& figure, int n);

// Each run's result stored (the barrier and PNP curves of every list as the last run's) and
// drawn; every message printed. The flux views draw the last run's fluxes.
void show_ghk(ModelState& state, MainFigure& figure, const ghk::Run& run, bool console_to_stderr);
void show_ghk_flux(ModelState& state, MainFigure& figure);
void show_barrier(ModelState& state, MainFigure& figure, BarrierRunResult& run,
                  bool console_to_stderr);
void show_barrier_flux(ModelState& state, MainFigure& figure, bool console_to_stderr);
void show_woodhull(ModelState& state, MainFigure& figure, const WoodhullRunResult& run,
                   bool console_to_stderr);
// initial_voltage_V: the ramp start of the list shown, in the title of the potential view.
void show_pnp(ModelState& state, MainFigure& figure, const PnpRunResult& run, bool iv_mode,
              double initial_voltage_V, bool console_to_stderr);
void show_pnp_flux(ModelState& state, MainFigure& figure);

}  // namespace kv::cli
