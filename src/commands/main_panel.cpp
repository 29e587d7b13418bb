// The main panel kept in line with the active model, and the model, PNP-mode and block-side
// switches.
#include "commands/main_panel.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "commands/model_temperatures.h"
#include "commands/show_views.h"
#include "io/charge_file.h"
#include "models/charge_profile.h"
#include "panels/bindings.h"
#include "physics/constants.h"

namespace kv {
namespace {

constexpr double kKcalPerMolPerKelvin = physics::kBlockBarGasConstant_kcal_per_mol_K;

constexpr std::array<PanelId, 4> kModelPanels{PanelId::Woodhull, PanelId::Barrier, PanelId::Pnp,
                                              PanelId::Ghk};

void set_enabled(Panels& panels, Ctl control, bool enabled) {
  panels.set_dimmed(control, !enabled);
}

void set_direction_labels(Panels& panels, bool shown) {
  panels.set_text(Ctl::MainLabelExit, shown ? "+EXIT" : "");
  panels.set_text(Ctl::MainLabelEnter, shown ? "+ENTER" : "");
}

// Redraws the pore-wall charge profile on the profile graph and rewrites the profile file the
// PNP solver reads.
void draw_pnp_charge_profile(ModelState& state, Ui& ui) {
  redistribute_charge_x(state);
  update_charge_array(state, ui.panels);
  update_charge_graph(state, ui);
  save_charge_file(state, kPoreProfileFile);
}

}  // namespace

void show_model_panel(Panels& panels, ModelKind model) {
  const PanelId shown = kModelPanels[static_cast<std::size_t>(model_code(model) - 1)];
  for (const PanelId panel : kModelPanels) {
    if (panel != shown) panels.hide_panel(panel);
  }
  panels.show_panel(shown);
}

bool pnp_iv_mode(const Panels& panels) { return panels.get_int(Ctl::ParamIvMode) != 0; }

void BuildMainPanel(ModelState& state, Ui& ui) {
  Panels& panels = ui.panels;
  panels.set_text(Ctl::MainParamFileName, state.paramfilename.view());
  panels.set_int(Ctl::MainModel, model_code(state.active_model));
  // Reversal potentials belong to the model whose curve they were read from.
  if (state.shown_model != state.active_model) {
    panels.set_text(Ctl::MainVrev, "");
    panels.set_text(Ctl::MainVrevBlocked, "");
    state.shown_model = state.active_model;
  }

  std::array<char, 64> energy_axis{};
  std::snprintf(energy_axis.data(), energy_axis.size(), "Free energy (kcal/mol; 1 kT = %.1f)",
                state.temperature * kKcalPerMolPerKelvin);

  const ModelKind model = state.active_model;
  const bool is_pnp = model == ModelKind::Pnp;
  const bool iv_mode = pnp_iv_mode(panels);
  const bool pnp_iv = is_pnp && iv_mode;
  const bool pnp_profile = is_pnp && !iv_mode;

  set_enabled(panels, Ctl::MainRunWoodhull, model == ModelKind::Woodhull);
  set_enabled(panels, Ctl::MainRunBarrier, model == ModelKind::Barrier);
  set_enabled(panels, Ctl::MainRunPnp, is_pnp);
  set_enabled(panels, Ctl::MainRunGhk, model == ModelKind::Ghk);
  set_enabled(panels, Ctl::MainShowIv, !pnp_profile);
  set_enabled(panels, Ctl::MainShowFlux, model != ModelKind::Woodhull && !pnp_profile);
  set_enabled(panels, Ctl::MainShowDg, model == ModelKind::Woodhull);
  set_enabled(panels, Ctl::MainPnpCond, pnp_iv);
  set_enabled(panels, Ctl::MainPnpPx, pnp_profile);
  set_enabled(panels, Ctl::MainPnpCx, pnp_profile);
  set_enabled(panels, Ctl::MainList, model == ModelKind::Barrier || is_pnp);
  show_model_temperature(state, panels);
  panels.set_visible(Ctl::MainPoreVoltage, model == ModelKind::Woodhull || model == ModelKind::Barrier);
  // Only the Woodhull model has a blocked current, and with it a second reversal potential.
  panels.set_visible(Ctl::MainVrevBlocked, model == ModelKind::Woodhull);
  set_direction_labels(panels, !pnp_profile);
  // Every model counts positions from the extracellular end (0) to the intracellular end (1);
  // the PNP solver too holds the extracellular bath at position 0.
  panels.set_text(Ctl::MainProfileLabel0, "Extracellular");
  panels.set_text(Ctl::MainProfileLabel1, "Intracellular");
  if (is_pnp) {
    set_enabled(panels, Ctl::PnpFinalVoltage, iv_mode);
    set_enabled(panels, Ctl::PnpVoltageStep, iv_mode);
  } else {
    ui.main_graph.set_x_name("Voltage (mV)");
  }

  switch (model) {
    case ModelKind::Woodhull:
    case ModelKind::Barrier:
      if (model == ModelKind::Woodhull) state.current_parameter = 1;
      ui.profile_graph.set_title(model == ModelKind::Woodhull
                                     ? "Permeant Barriers (Red); Block Position (Blue)"
                                     : "Barrier Positions:  Red=Ion-1 Blue=Ion-2");
      ui.profile_graph.set_y_name(energy_axis.data());
      update_barrier_graph(state, ui);
      break;
    case ModelKind::Pnp:
      draw_pnp_charge_profile(state, ui);
      break;
    default:
      ui.profile_graph.set_title("Gradients (Red=Ion1, Blue=Ion2, Green=Ion3)");
      ui.profile_graph.set_y_name("Concentration (M)");
      update_GHK_pore_graph(state, ui);
      break;
  }
}

void on_model_mode(ModelState& state, Ui& ui) {
  Panels& panels = ui.panels;
  // The curves of the model being left go, and with them their title and axis names.
  clear_main_graph(state, ui);

  switch (state.active_model) {
    case ModelKind::Woodhull:
      GetWoodhullValues(state, panels);
      break;
    case ModelKind::Barrier:
      GetBarrierValues(state, panels);
      GetCommonModelValues(state, panels, state.current_parameter, ModelKind::Barrier);
      break;
    case ModelKind::Pnp:
      GetPNPValues(state, panels, state.current_parameter);
      GetCommonModelValues(state, panels, state.current_parameter, ModelKind::Pnp);
      break;
    default:
      GetGHKValues(state, panels);
      break;
  }

  state.active_model = model_from_code(panels.get_int(Ctl::MainModel));
  // The list the selector shows becomes the list in use, so that the next reading of the
  // panels stores them into the list they show and not into another one.
  int list = panels.get_int(Ctl::MainList);
  if (list < 1 || list > kNumParamLists) list = state.current_parameter;
  state.current_parameter = list;

  switch (state.active_model) {
    case ModelKind::Woodhull:
    case ModelKind::Barrier:
      SetBarrierValues(state, panels);
      SetCommonModelValues(state, panels, list);
      break;
    case ModelKind::Pnp:
      // The PNP panel shows the list before the charge profile reads it back, so that values
      // just stored from the barrier panel are not overwritten by older ones.
      SetPNPValues(state, panels, list);
      SetCommonModelValues(state, panels, list);
      redistribute_charge_x(state);
      update_charge_array(state, panels);
      save_charge_file(state, kPoreProfileFile);
      break;
    default:
      SetGHKValues(state, panels);
      break;
  }
  show_model_panel(panels, state.active_model);

  BuildMainPanel(state, ui);
  update_rawdata_graph(state, ui);
}

void fluxpore_switch(Panels& panels) {
  const bool iv_mode = pnp_iv_mode(panels);
  for (const Ctl control :
       {Ctl::ParamFinalVoltage, Ctl::ParamVoltageStep, Ctl::ParamIvResultName, Ctl::ParamFitIvFile,
        Ctl::ParamNumIterations, Ctl::MainShowIv, Ctl::MainShowFlux, Ctl::MainPnpCond,
        Ctl::PnpFinalVoltage, Ctl::PnpVoltageStep}) {
    set_enabled(panels, control, iv_mode);
  }
  for (const Ctl control :
       {Ctl::ParamPxResultName, Ctl::ParamCxResultName, Ctl::MainPnpPx, Ctl::MainPnpCx}) {
    set_enabled(panels, control, !iv_mode);
  }
  // A PNP fit adjusts the pore to a measured I-V curve: it has nothing to fit in profile mode.
  panels.set_menu_dimmed(MenuItem::PnpFit, !iv_mode);
  set_direction_labels(panels, iv_mode);
}

void on_block_side(ModelState& state, Panels& panels) {
  state.woodhull_internal_external = panels.get_int(Ctl::WoodBlockSide);
  apply_block_side_dimming(panels, state.woodhull_internal_external);
}

}  // namespace kv
