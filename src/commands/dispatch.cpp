// Start-up and the routing of every control event and menu command to its action.
#include "commands/dispatch.h"

#include <filesystem>
#include <system_error>

#include "commands/field_callbacks.h"
#include "commands/main_panel.h"
#include "commands/menu_commands.h"
#include "commands/processing_commands.h"
#include "commands/run_checks.h"
#include "commands/run_ghk.h"
#include "commands/show_views.h"
#include "commands/solver_runs.h"
#include "fit/fit_commands.h"
#include "io/param_file.h"
#include "models/charge_profile.h"
#include "panels/bindings.h"
#include "panels/fit_limits.h"

namespace kv {
namespace {

constexpr std::string_view kHelpTitle = "? Help";

void show_help(Ui& ui, Ctl control) {
  const std::string_view text = help_text(control);
  if (!text.empty()) ui.popups.message(kHelpTitle, text);
}

void show_iv(ModelState& state, Ui& ui) {
  switch (state.MODEL) {
    case WOODHULL_MODEL:
      update_woodhull_iv(state, ui);
      break;
    case BARRIER_MODEL:
      update_barrier_iv_graph(state, ui);
      break;
    case PNP_MODEL:
      update_pnp_iv_graph(state, ui);
      break;
    case GHK_MODEL:
      update_GHK_iv_graph(state, ui);
      break;
    default:
      break;
  }
}

void show_flux(ModelState& state, Ui& ui) {
  switch (state.MODEL) {
    case BARRIER_MODEL:
      update_barrier_flux_graph(state, ui);
      break;
    case PNP_MODEL:
      update_pnp_flux_graph(state, ui);
      break;
    case GHK_MODEL:
      update_GHK_flux_graph(state, ui);
      break;
    default:  // the Woodhull model has no flux view
      break;
  }
}

void commit(ModelState& state, Ui& ui, SolverRunner& solvers, Ctl control) {
  Panels& panels = ui.panels;
  switch (control) {
    // Main panel
    case Ctl::MainModel:
      FxnModelMode(state, ui);
      break;
    case Ctl::MainList:
    case Ctl::ParamListNumber:
      switch_parameter_list(state, panels, control);
      break;
    case Ctl::MainTemperature:
      FxnTemp(state, ui);
      break;
    case Ctl::MainPoreVoltage:
      FxnBarrierPoreV(state, ui);
      break;
    case Ctl::MainRunGhk:
      if (values_fit_for_run(state, ui, GHK_MODEL)) button_run_ghk(state, ui);
      break;
    case Ctl::MainRunWoodhull:
      if (values_fit_for_run(state, ui, WOODHULL_MODEL)) {
        button_barrier_woodhull_iv(state, ui, solvers);
      }
      break;
    case Ctl::MainRunBarrier:
      if (values_fit_for_run(state, ui, BARRIER_MODEL)) button_run_barrier(state, ui, solvers);
      break;
    case Ctl::MainRunPnp:
      if (values_fit_for_run(state, ui, PNP_MODEL)) button_run_pnp(state, ui, solvers);
      break;
    case Ctl::MainShowIv:
      show_iv(state, ui);
      break;
    case Ctl::MainShowFlux:
      show_flux(state, ui);
      break;
    case Ctl::MainShowDg:
      update_woodhull_dg(state, ui);
      break;
    case Ctl::MainPnpCond:
      update_pnp_cond_graph(state, ui);
      break;
    case Ctl::MainPnpPx:
      update_pnp_px_graph(state, ui);
      break;
    case Ctl::MainPnpCx:
      update_pnp_cx_graph(state, ui);
      break;
    case Ctl::MainLastCurve:
      draw_previous_curve(state, ui);
      break;
    case Ctl::MainRefreshData:
      FxnButtonRefreshData(state, ui);
      break;
    case Ctl::MainLoadData:
      menu_import_iv(state, ui);
      break;
    case Ctl::MainExportData:
      menu_export_ivcurve(state, ui);
      break;
    case Ctl::MainEraseData:
      FxnButtonEraseData(state, ui);
      break;
    case Ctl::MainSmoothData:
      FxnButtonSmoothData(state, ui);
      break;
    case Ctl::MainParseData:
      FxnButtonParseData(state, ui);
      break;
    case Ctl::MainMorePnpParams:
      FxnMorePNPparams(state, ui);
      break;

    // Woodhull panel
    case Ctl::WoodZ:
      show_zdelta(state, ui);
      break;
    case Ctl::WoodDelta:
      show_zdelta(state, ui);
      redraw_profile(state, ui);
      break;
    case Ctl::WoodNumChannels:
      FxnNumChannels(state, ui);
      break;
    case Ctl::WoodBlockSide:
      FxnInternalExternal(state, panels);
      break;

    // Energies and valences drawn in the barrier profile
    case Ctl::WoodGa1:
    case Ctl::WoodGa2:
    case Ctl::WoodGa3:
    case Ctl::BarGa1:
    case Ctl::BarGa2:
    case Ctl::BarGa3:
    case Ctl::BarGb1:
    case Ctl::BarGb2:
    case Ctl::BarGb3:
    case Ctl::BarValence1:
    case Ctl::BarValence2:
      redraw_profile(state, ui);
      break;
    case Ctl::WoodDd2:
    case Ctl::BarDd2:
      order_barrier_positions(state, ui, BarrierPosition::Outer);
      break;
    case Ctl::WoodDd3:
    case Ctl::BarDd3:
      order_barrier_positions(state, ui, BarrierPosition::Well);
      break;
    case Ctl::WoodDd4:
    case Ctl::BarDd4:
      order_barrier_positions(state, ui, BarrierPosition::Inner);
      break;
    case Ctl::BarNumChannels:
      FxnBarNumChannels(state, ui);
      break;

    // Fields whose list values the additional PNP panel shows as well. On that panel itself
    // the voltage fields only document themselves: copying the PNP panel over it would
    // overwrite the value just entered.
    case Ctl::WoodInitialVoltage:
    case Ctl::WoodFinalVoltage:
    case Ctl::WoodVoltageStep:
    case Ctl::BarInitialVoltage:
    case Ctl::BarFinalVoltage:
    case Ctl::BarVoltageStep:
    case Ctl::GhkInitialVoltage:
    case Ctl::GhkFinalVoltage:
    case Ctl::GhkVoltageStep:
    case Ctl::PnpInitialVoltage:
    case Ctl::PnpFinalVoltage:
    case Ctl::PnpVoltageStep:
    case Ctl::PnpRadius:
    case Ctl::PnpLength:
    case Ctl::PnpCationInternalConc:
    case Ctl::PnpCationExternalConc:
    case Ctl::PnpAnionInternalConc:
    case Ctl::PnpAnionExternalConc:
      sync_pnp_list(state, ui);
      break;

    // Pore-wall charge
    case Ctl::PnpBaseline:
    case Ctl::PnpStartX1:
    case Ctl::PnpEndX1:
    case Ctl::PnpHeight1:
    case Ctl::PnpStartX2:
    case Ctl::PnpEndX2:
    case Ctl::PnpHeight2:
    case Ctl::PnpStartX3:
    case Ctl::PnpEndX3:
    case Ctl::PnpHeight3:
      recompute_charge(state, ui);
      break;

    // GHK concentration gradients
    case Ctl::GhkInternalConc1:
    case Ctl::GhkInternalConc2:
    case Ctl::GhkInternalConc3:
    case Ctl::GhkExternalConc1:
    case Ctl::GhkExternalConc2:
    case Ctl::GhkExternalConc3:
      redraw_gradients(state, ui);
      break;

    // Additional PNP parameters panel
    case Ctl::ParamNumSmoothPts:
      verify_smoothnum(state, ui);
      break;
    case Ctl::ParamClose:
      update_param_array(state, panels);
      panels.hide_panel(PanelId::PnpParams);
      break;

    // Fit-limits panel
    case Ctl::LimClose:
      fit_close(state, ui);
      break;

    // Fit seed and result panel
    case Ctl::FitZ:
    case Ctl::FitDelta:
    case Ctl::FitZDelta:
      FxnFitZDelta(state, panels);
      break;
    case Ctl::FitInternalConc:
    case Ctl::FitExternalConc:
      FxnConc(state, panels);
      break;
    case Ctl::FitRun:
      FxnRunSimplex(state, ui);
      break;
    case Ctl::FitStop:
      FxnStopSimplex(state, ui);
      break;
    case Ctl::FitClose:
      FxnCloseSimplexResults(state, ui);
      break;

    default:  // display fields, names and values picked up by the next binding operation
      break;
  }
}

}  // namespace

void start_up(ModelState& state, Ui& ui) {
  Panels& panels = ui.panels;
  // The file popups start in the project directory: the working directory unless the caller
  // named another.
  if (state.proj_dir.empty()) {
    std::error_code ignored;
    state.proj_dir = std::filesystem::current_path(ignored).string();
  }
  update_fit_array(state, panels);
  // A relative name: the default parameters of the working directory.
  load_param_file(state, ui, "param.def");
  state.current_parameter = 1;
  update_param_panel(state, panels);
  GetPNPValues(state, panels, state.current_parameter);
  redistribute_charge_x(state);
  update_charge_array(state, panels);
  panels.show_panel(PanelId::Main);

  // Main-panel fields that no parameter file holds.
  panels.set_number(Ctl::MainTemperature, state.temperature);
  panels.set_number(Ctl::MainPoreVoltage, state.barrier_pore_voltage);
  panels.set_text(Ctl::MainDataFileName, state.data_filename.view());
  // The PNP solver starts in I-V mode.
  panels.set_int(Ctl::ParamIvMode, 1);
  fluxpore_switch(panels);

  switch (state.MODEL) {
    case WOODHULL_MODEL:
      SetWoodhullValues(state, panels);
      break;
    case BARRIER_MODEL:
      SetBarrierValues(state, panels);
      break;
    case PNP_MODEL:
      SetPNPValues(state, panels, 1);
      break;
    default:
      SetGHKValues(state, panels);
      break;
  }
  show_model_panel(panels, state.MODEL);
  BuildMainPanel(state, ui);
}

namespace {

int route_event(ModelState& state, Ui& ui, SolverRunner& solvers, Ctl control, int event) {
  switch (control) {
    case Ctl::ParamIvMode:  // the mode settings are idempotent: apply them on every event
      fluxpore_switch(ui.panels);
      return 0;
    case Ctl::MainHelp:
      if (event == EVENT_COMMIT || event == EVENT_RIGHT_CLICK) show_help(ui, control);
      return 0;
    case Ctl::MainGraphCharge:
      return 0;
    default:
      break;
  }
  if (event == EVENT_RIGHT_CLICK) {
    show_help(ui, control);
  } else if (event == EVENT_COMMIT) {
    commit(state, ui, solvers, control);
  }
  return 0;
}

}  // namespace

int control_event(ModelState& state, Ui& ui, Ctl control, int event) {
  ProcessSolverRunner solvers;
  return route_event(state, ui, solvers, control, event);
}

int control_event(ModelState& state, Ui& ui, SolverRunner& solvers, Ctl control, int event) {
  return route_event(state, ui, solvers, control, event);
}

MenuOutcome menu_command(ModelState& state, Ui& ui, MenuItem item) {
  switch (item) {
    case MenuItem::OpenParameters:
      menu_openparameters(state, ui);
      break;
    case MenuItem::WriteParameters:
      menu_writeparameters(state, ui);
      break;
    case MenuItem::ExportIvCurve:
      menu_export_ivcurve(state, ui);
      break;
    case MenuItem::ImportIv:
      menu_import_iv(state, ui);
      break;
    case MenuItem::ChargeSave:
      menu_charge_save(state, ui);
      break;
    case MenuItem::FitLimits:
      menu_fitlimits(state, ui);
      break;
    case MenuItem::Print:
      menu_print(ui);
      break;
    case MenuItem::About:
      menu_about(ui);
      break;
    case MenuItem::Quit:
      return menu_quit(ui) ? MenuOutcome::Quit : MenuOutcome::Continue;
    case MenuItem::WoodhullSimplex:
      main_woodhull_simplex(state, ui, BuildMainPanel);
      break;
    case MenuItem::SaveParameters:
      menu_save_parameters(state, ui);
      break;
    case MenuItem::PnpSimplex:  // reserved for fits not offered yet
    case MenuItem::BarrierSimplex:
      break;
  }
  return MenuOutcome::Continue;
}

}  // namespace kv
