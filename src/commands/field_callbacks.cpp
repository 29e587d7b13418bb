// What a committed field does at once.
#include "commands/field_callbacks.h"

#include "commands/main_panel.h"
#include "commands/model_temperatures.h"
#include "commands/show_views.h"
#include "models/charge_profile.h"
#include "panels/bindings.h"

namespace kv {
namespace {

// An edited position that crosses its neighbour lands this far on the allowed side of it, so the
// two end up distinct instead of equal.
constexpr double kPositionGap = 0.01;  // fraction of the field between neighbouring positions

}  // namespace

void on_temperature(ModelState& state, Ui& ui) {
  state.temperature = ui.panels.get_number(Ctl::MainTemperature);  // K
  if (state.active_model == ModelKind::Woodhull || state.active_model == ModelKind::Barrier) BuildMainPanel(state, ui);
  show_model_temperature(state, ui.panels);
}

void on_barrier_pore_voltage(ModelState& state, Ui& ui) {
  state.barrier_pore_voltage = ui.panels.get_number(Ctl::MainPoreVoltage);  // V
  redraw_profile(state, ui);
}

void redraw_profile(ModelState& state, Ui& ui) { update_barrier_graph(state, ui); }

void order_barrier_positions(ModelState& state, Ui& ui, BarrierPosition edited) {
  // The pointers pick the active model's own three fields, so one set of rules serves both models.
  // The panel is read before they are compared, so the comparison sees the value just entered.
  double* outer = nullptr;
  double* well = nullptr;
  double* inner = nullptr;
  if (state.active_model == ModelKind::Barrier) {
    GetBarrierValues(state, ui.panels);
    outer = &state.barrier_dd2;
    well = &state.barrier_dd3;
    inner = &state.barrier_dd4;
  } else if (state.active_model == ModelKind::Woodhull) {
    GetWoodhullValues(state, ui.panels);
    outer = &state.woodhull_barrier_dd2;
    well = &state.woodhull_barrier_dd3;
    inner = &state.woodhull_barrier_dd4;
  }
  // Still null when another model is active: no position is read or written then, and just the
  // redraw at the end runs.
  if (outer != nullptr) {
    switch (edited) {
      case BarrierPosition::Outer:
        // The comparison is strict, so equal positions stay as entered. With the well at 0.50, an
        // outer barrier entered as 0.60 becomes 0.49; the well does not move.
        if (*well < *outer) *outer = *well - kPositionGap;
        break;
      case BarrierPosition::Well:
        if (*inner < *well) *well = *inner - kPositionGap;
        if (*well < *outer) *well = *outer + kPositionGap;
        break;
      case BarrierPosition::Inner:
        if (*well > *inner) *inner = *well + kPositionGap;
        break;
    }
    if (state.active_model == ModelKind::Barrier) {
      SetBarrierValues(state, ui.panels);
    } else {
      SetWoodhullValues(state, ui.panels);
    }
  }
  redraw_profile(state, ui);
}

void sync_pnp_list(ModelState& state, Ui& ui) {
  // Reading comes first, so that the additional panel is filled from the list that already holds
  // the edit.
  GetPNPValues(state, ui.panels, state.current_parameter);
  SetPNPParamValues(state, ui.panels);
}

void recompute_charge(ModelState& state, Ui& ui) {
  update_charge_array(state, ui.panels);
  update_charge_graph(state, ui);
}

void redraw_gradients(ModelState& state, Ui& ui) {
  GetGHKValues(state, ui.panels);
  update_GHK_pore_graph(state, ui);
}

void show_zdelta(ModelState& state, Ui& ui) {
  GetWoodhullValues(state, ui.panels);
  ui.panels.set_number(Ctl::WoodZDelta, state.woodhull_delta * state.woodhull_z);
}

void on_fit_z_delta(const ModelState& state, Panels& panels) {
  // In the other block modes z*delta is a seed the user enters, and z and delta are dimmed;
  // writing the product there would overwrite that seed.
  if (state.woodhull_internal_external != PERMEANT_BLOCK) return;
  panels.set_number(Ctl::FitZDelta,
                    panels.get_number(Ctl::FitZ) * panels.get_number(Ctl::FitDelta));
}

void on_concentration(ModelState& state, Panels& panels) {
  const int side = state.woodhull_internal_external;
  // A permeant block passes both tests and carries both concentrations over. The Woodhull panel is
  // written along with the state because run_woodhull_fit reads that panel again before it fits.
  if (side == EXTERNAL_BLOCK || side == PERMEANT_BLOCK) {
    state.woodhull_external_conc = panels.get_number(Ctl::FitExternalConc);  // M
    panels.set_number(Ctl::WoodExternalConc, state.woodhull_external_conc);
  }
  if (side == INTERNAL_BLOCK || side == PERMEANT_BLOCK) {
    state.woodhull_internal_conc = panels.get_number(Ctl::FitInternalConc);  // M
    panels.set_number(Ctl::WoodInternalConc, state.woodhull_internal_conc);
  }
}

}  // namespace kv
