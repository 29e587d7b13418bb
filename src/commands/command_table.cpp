// The committed control's action. Controls that share an action share a named handler; every
// other row calls its action directly.
#include "commands/command_table.h"

#include <algorithm>
#include <span>

#include "commands/field_callbacks.h"
#include "commands/fit_commands.h"
#include "commands/fit_results_commands.h"
#include "commands/main_panel.h"
#include "commands/menu_commands.h"
#include "commands/model_fit_commands.h"
#include "commands/model_runs.h"
#include "commands/model_temperatures.h"
#include "commands/processing_commands.h"
#include "commands/session_commands.h"
#include "commands/show_views.h"
#include "panels/bindings.h"
#include "panels/fit_limits.h"

namespace kv {
namespace {

using C = CommandContext;

// Chooses the current-voltage graph by the model that is active at the moment of the click, since
// one button serves every model. The work is left to the chosen model's update function, which
// gets the state and the whole user interface. A new model needs a case here, or the button does
// nothing for it.
void show_iv(C& c) {
  switch (c.state.active_model) {
    case ModelKind::Woodhull:
      update_woodhull_iv(c.state, c.ui);
      break;
    // The functions of this case and the next two have flux counterparts in show_flux. A model
    // added here needs a decision there too, because the two switches are independent.
    case ModelKind::Barrier:
      update_barrier_iv_graph(c.state, c.ui);
      break;
    case ModelKind::Pnp:
      update_pnp_iv_graph(c.state, c.ui);
      break;
    case ModelKind::Ghk:
      update_GHK_iv_graph(c.state, c.ui);
      break;
    // Any other value of active_model falls through without a call, so the graph stays as it was
    // and no message appears.
    default:
      break;
  }
}

// Works as show_iv does, with the flux graphs. With the Barrier model active, for example, a
// commit of MainShowFlux reaches this handler through the table and ends in
// update_barrier_flux_graph.
void show_flux(C& c) {
  switch (c.state.active_model) {
    case ModelKind::Barrier:
      update_barrier_flux_graph(c.state, c.ui);
      break;
    case ModelKind::Pnp:
      update_pnp_flux_graph(c.state, c.ui);
      break;
    case ModelKind::Ghk:
      update_GHK_flux_graph(c.state, c.ui);
      break;
    default:  // the Woodhull model has no flux view
      break;
  }
}

// Shared by MainList and ParamListNumber, so the list can be changed from either control.
void switch_list(C& c) {
  // The committed control is passed on because the callee cannot otherwise tell which of the two
  // controls holds the newly chosen list number.
  switch_parameter_list(c.state, c.ui.panels, c.control);
  // Must follow the switch: the temperature shown has to be that of the list just selected, not of
  // the one being left.
  show_model_temperature(c.state, c.ui.panels);
}
// The list's own PNP temperature, shown on the main panel while the PNP model is active.
void pnp_temperature(C& c) {
  // Only the current list's temperature changes; the other lists keep theirs. The value goes
  // straight from the field into the state, in kelvin, so current_parameter must already name the
  // list that the panel shows.
  c.state.list(c.state.current_parameter).temperature_K =
      c.ui.panels.get_number(Ctl::ParamPnpReal4);
  // Comes after the store, so that the display is refreshed from the new value. Swapping the two
  // statements would show the temperature from before the edit.
  show_model_temperature(c.state, c.ui.panels);
}
// Energies and valences drawn in the barrier profile.
void redraw_barrier_profile(C& c) { redraw_profile(c.state, c.ui); }
// Bound to the Dd2 field of both the Woodhull and the barrier panel. The handler passes the
// position that was edited rather than the control, so both panels take the same path.
void order_outer(C& c) { order_barrier_positions(c.state, c.ui, BarrierPosition::Outer); }
// The same for the Dd3 fields. A commit of BarDd3, for instance, is looked up by commit_handler,
// lands here and calls order_barrier_positions with BarrierPosition::Well.
void order_well(C& c) { order_barrier_positions(c.state, c.ui, BarrierPosition::Well); }
// The same for the Dd4 fields. The row decides which position is meant, so binding a field to the
// wrong one of these three handlers would compile and still report the wrong position as edited.
void order_inner(C& c) { order_barrier_positions(c.state, c.ui, BarrierPosition::Inner); }
// Fields whose list values the additional PNP panel shows as well. On that panel itself the
// voltage fields only document themselves: copying the PNP panel over it would overwrite the
// value just entered.
void sync_pnp(C& c) { sync_pnp_list(c.state, c.ui); }
// A list's concentration or ramp: one value shown on the barrier, PNP and additional PNP panels.
void sync_list(C& c) { store_list_field(c.state, c.ui.panels, c.control); }
// Shared by the baseline and by the start, end and height of the three charge regions, ten fields
// in all. Whichever is edited, the same full recomputation is asked for, as the callee is not told
// which field it was.
void recompute_wall_charge(C& c) { recompute_charge(c.state, c.ui); }
// Serves the six GHK concentrations, three internal and three external. The redraw does not learn
// which ion or side was edited.
void redraw_ghk_gradients(C& c) { redraw_gradients(c.state, c.ui); }
// FitZ, FitDelta and FitZDelta all lead here. The control is not passed on, so the callee has only
// the state and the panels to work from, whichever of the three was edited.
void fit_zdelta(C& c) { on_fit_z_delta(c.state, c.ui.panels); }
// Serves the internal and the external concentration of the fit panel, again without saying which
// one was committed.
void fit_conc(C& c) { on_concentration(c.state, c.ui.panels); }

// One line of the command table. The rows are constant and are searched by control, so their order
// affects only commanded_controls, as long as no control occurs twice.
struct CommandRow {
  // The search key. With two rows for one control, only the first would ever run.
  Ctl control;
  // A plain function pointer, so a lambda in the table must capture nothing and gets all it needs
  // from the context. Each row sets one, which lets commit_handler use nullptr to mean that there
  // is no row.
  CommandHandler handler;
};

// clang-format off
const CommandRow kCommandRows[] = {
    // Main panel
    {Ctl::MainModel,         [](C& c) { on_model_mode(c.state, c.ui); }},
    {Ctl::MainList,          switch_list},
    {Ctl::ParamListNumber,   switch_list},
    {Ctl::ParamPnpReal4,     pnp_temperature},
    {Ctl::MainTemperature,   [](C& c) { on_temperature(c.state, c.ui); }},
    {Ctl::MainPoreVoltage,   [](C& c) { on_barrier_pore_voltage(c.state, c.ui); }},
    {Ctl::MainRunGhk,        [](C& c) { button_run_ghk(c.state, c.ui); }},
    {Ctl::MainRunWoodhull,   [](C& c) { button_barrier_woodhull_iv(c.state, c.ui); }},
    {Ctl::MainRunBarrier,    [](C& c) { button_run_barrier(c.state, c.ui); }},
    {Ctl::MainRunPnp,        [](C& c) { button_run_pnp(c.state, c.ui); }},
    {Ctl::MainShowIv,        show_iv},
    {Ctl::MainShowFlux,      show_flux},
    {Ctl::MainShowDg,        [](C& c) { update_woodhull_dg(c.state, c.ui); }},
    {Ctl::MainPnpCond,       [](C& c) { update_pnp_cond_graph(c.state, c.ui); }},
    {Ctl::MainPnpPx,         [](C& c) { update_pnp_px_graph(c.state, c.ui); }},
    {Ctl::MainPnpCx,         [](C& c) { update_pnp_cx_graph(c.state, c.ui); }},
    {Ctl::MainLastCurve,     [](C& c) { draw_previous_curve(c.state, c.ui); }},
    {Ctl::MainRefreshData,   [](C& c) { on_refresh_data(c.state, c.ui); }},
    {Ctl::MainLoadData,      [](C& c) { menu_import_iv(c.state, c.ui); }},
    {Ctl::MainExportData,    [](C& c) { menu_export_ivcurve(c.state, c.ui); }},
    {Ctl::MainEraseData,     [](C& c) { on_erase_data(c.state, c.ui); }},
    {Ctl::MainSmoothData,    [](C& c) { on_smooth_data(c.state, c.ui); }},
    {Ctl::MainParseData,     [](C& c) { on_thin_data(c.state, c.ui); }},
    {Ctl::MainMorePnpParams, [](C& c) { on_more_pnp_params(c.state, c.ui); }},

    // Woodhull panel
    {Ctl::WoodZ,             [](C& c) { show_zdelta(c.state, c.ui); }},
    {Ctl::WoodDelta,         [](C& c) { show_zdelta(c.state, c.ui); redraw_profile(c.state, c.ui); }},
    {Ctl::WoodNumChannels,   [](C& c) { on_num_channels(c.state, c.ui); }},
    {Ctl::WoodBlockSide,     [](C& c) { on_block_side(c.state, c.ui.panels); }},
    {Ctl::WoodGa1,           redraw_barrier_profile},
    {Ctl::WoodGa2,           redraw_barrier_profile},
    {Ctl::WoodGa3,           redraw_barrier_profile},
    {Ctl::WoodDd2,           order_outer},
    {Ctl::WoodDd3,           order_well},
    {Ctl::WoodDd4,           order_inner},
    {Ctl::WoodInitialVoltage, sync_pnp},
    {Ctl::WoodFinalVoltage,  sync_pnp},
    {Ctl::WoodVoltageStep,   sync_pnp},

    // Barrier panel
    {Ctl::BarGa1,            redraw_barrier_profile},
    {Ctl::BarGa2,            redraw_barrier_profile},
    {Ctl::BarGa3,            redraw_barrier_profile},
    {Ctl::BarGb1,            redraw_barrier_profile},
    {Ctl::BarGb2,            redraw_barrier_profile},
    {Ctl::BarGb3,            redraw_barrier_profile},
    {Ctl::BarValence1,       redraw_barrier_profile},
    {Ctl::BarValence2,       redraw_barrier_profile},
    {Ctl::BarDd2,            order_outer},
    {Ctl::BarDd3,            order_well},
    {Ctl::BarDd4,            order_inner},
    {Ctl::BarIon1InternalConc, sync_list},
    {Ctl::BarIon2InternalConc, sync_list},
    {Ctl::BarIon1ExternalConc, sync_list},
    {Ctl::BarIon2ExternalConc, sync_list},
    {Ctl::BarNumChannels,    [](C& c) { on_barrier_num_channels(c.state, c.ui); }},
    {Ctl::BarInitialVoltage, sync_list},
    {Ctl::BarFinalVoltage,   sync_list},
    {Ctl::BarVoltageStep,    sync_list},

    // GHK panel
    {Ctl::GhkInitialVoltage, sync_pnp},
    {Ctl::GhkFinalVoltage,   sync_pnp},
    {Ctl::GhkVoltageStep,    sync_pnp},
    {Ctl::GhkInternalConc1,  redraw_ghk_gradients},
    {Ctl::GhkInternalConc2,  redraw_ghk_gradients},
    {Ctl::GhkInternalConc3,  redraw_ghk_gradients},
    {Ctl::GhkExternalConc1,  redraw_ghk_gradients},
    {Ctl::GhkExternalConc2,  redraw_ghk_gradients},
    {Ctl::GhkExternalConc3,  redraw_ghk_gradients},

    // PNP panel
    {Ctl::PnpInitialVoltage, sync_list},
    {Ctl::PnpFinalVoltage,   sync_list},
    {Ctl::PnpVoltageStep,    sync_list},
    {Ctl::PnpRadius,         sync_pnp},
    {Ctl::PnpLength,         sync_pnp},
    {Ctl::PnpCationInternalConc, sync_list},
    {Ctl::PnpCationExternalConc, sync_list},
    {Ctl::PnpAnionInternalConc,  sync_list},
    {Ctl::PnpAnionExternalConc,  sync_list},
    {Ctl::PnpBaseline,       recompute_wall_charge},
    {Ctl::PnpStartX1,        recompute_wall_charge},
    {Ctl::PnpEndX1,          recompute_wall_charge},
    {Ctl::PnpHeight1,        recompute_wall_charge},
    {Ctl::PnpStartX2,        recompute_wall_charge},
    {Ctl::PnpEndX2,          recompute_wall_charge},
    {Ctl::PnpHeight2,        recompute_wall_charge},
    {Ctl::PnpStartX3,        recompute_wall_charge},
    {Ctl::PnpEndX3,          recompute_wall_charge},
    {Ctl::PnpHeight3,        recompute_wall_charge},

    // Additional PNP parameters panel
    {Ctl::ParamCationInternalConc, sync_list},
    {Ctl::ParamAnionInternalConc,  sync_list},
    {Ctl::ParamCationExternalConc, sync_list},
    {Ctl::ParamAnionExternalConc,  sync_list},
    {Ctl::ParamInitialVoltage,     sync_list},
    {Ctl::ParamFinalVoltage,       sync_list},
    {Ctl::ParamVoltageStep,        sync_list},
    {Ctl::ParamNumSmoothPts, [](C& c) { verify_smoothnum(c.state, c.ui); }},
    {Ctl::ParamClose,        [](C& c) { store_panel_into_list(c.state, c.ui.panels); c.ui.panels.hide_panel(PanelId::PnpParams); }},

    // Fit-limits panel
    {Ctl::LimClose,          [](C& c) { fit_close(c.state, c.ui); refresh_model_fit_panel(c.state, c.ui); }},

    // Fit seed and result panel
    {Ctl::FitZ,              fit_zdelta},
    {Ctl::FitDelta,          fit_zdelta},
    {Ctl::FitZDelta,         fit_zdelta},
    {Ctl::FitInternalConc,   fit_conc},
    {Ctl::FitExternalConc,   fit_conc},
    {Ctl::FitRun,            [](C& c) { on_run_woodhull_fit(c.state, c.ui); }},
    {Ctl::FitStop,           [](C& c) { on_stop_woodhull_fit(c.state, c.ui); }},
    {Ctl::FitClose,          [](C& c) { on_close_woodhull_fit_results(c.state, c.ui); }},
    {Ctl::FitCopy,           [](C& c) { copy_woodhull_fit(c.state, c.ui); }},
    {Ctl::FitCopyResults,    [](C& c) { copy_fit_results(c.state, c.ui, FitPanel::Woodhull); }},
    {Ctl::FitSaveResults,    [](C& c) { save_fit_results(c.state, c.ui, FitPanel::Woodhull); }},

    // Barrier and PNP fit panel
    {Ctl::ModelFitLists,     [](C& c) { choose_fit_lists(c.state, c.ui); }},
    {Ctl::ModelFitBand,      [](C& c) { show_confidence_band(c.state, c.ui); }},
    {Ctl::ModelFitTable,     [](C& c) { read_model_fit_choices(c.state, c.ui); }},
    {Ctl::ModelFitStarts,    [](C& c) { read_model_fit_choices(c.state, c.ui); }},
    {Ctl::ModelFitRun,       [](C& c) { run_model_fit(c.state, c.ui); }},
    {Ctl::ModelFitStop,      [](C& c) { stop_model_fit(c.state, c.ui); }},
    {Ctl::ModelFitCopy,      [](C& c) { copy_model_fit(c.state, c.ui); }},
    {Ctl::ModelFitCopyResults, [](C& c) { copy_fit_results(c.state, c.ui, FitPanel::Model); }},
    {Ctl::ModelFitSaveResults, [](C& c) { save_fit_results(c.state, c.ui, FitPanel::Model); }},
    {Ctl::ModelFitClose,     [](C& c) { close_model_fit(c.state, c.ui); }},
};

// The menu's counterpart of CommandRow. Its handlers take the state and the interface directly, as
// no handler here needs to know which item was chosen.
struct MenuRow {
  MenuItem item;
  // Unlike a command handler it returns a value, which menu_command hands back to its caller to
  // say whether the program goes on.
  MenuHandler handler;
};

using M = MenuOutcome;

// Quit is the one row that can return M::Quit, and only when menu_quit returns true. The others
// return Continue once their action returns, whatever came of it, so a new row must do so too
// unless it is meant to end the program.
const MenuRow kMenuRows[] = {
    {MenuItem::OpenParameters,  [](ModelState& s, Ui& ui) { menu_openparameters(s, ui); return M::Continue; }},
    {MenuItem::WriteParameters, [](ModelState& s, Ui& ui) { menu_writeparameters(s, ui); return M::Continue; }},
    {MenuItem::SaveParameters,  [](ModelState& s, Ui& ui) { menu_save_parameters(s, ui); return M::Continue; }},
    {MenuItem::SaveSession,     [](ModelState& s, Ui& ui) { menu_save_session(s, ui); return M::Continue; }},
    {MenuItem::OpenSession,     [](ModelState& s, Ui& ui) { menu_open_session(s, ui); return M::Continue; }},
    {MenuItem::ExportIvCurve,   [](ModelState& s, Ui& ui) { menu_export_ivcurve(s, ui); return M::Continue; }},
    {MenuItem::ImportIv,        [](ModelState& s, Ui& ui) { menu_import_iv(s, ui); return M::Continue; }},
    {MenuItem::ChargeSave,      [](ModelState& s, Ui& ui) { menu_charge_save(s, ui); return M::Continue; }},
    {MenuItem::FitLimits,       [](ModelState& s, Ui& ui) { menu_fitlimits(s, ui); return M::Continue; }},
    {MenuItem::Print,           [](ModelState&, Ui& ui) { menu_print(ui); return M::Continue; }},
    {MenuItem::About,           [](ModelState&, Ui& ui) { menu_about(ui); return M::Continue; }},
    {MenuItem::Quit,            [](ModelState&, Ui& ui) { return menu_quit(ui) ? M::Quit : M::Continue; }},
    {MenuItem::WoodhullFit, [](ModelState& s, Ui& ui) { main_woodhull_simplex(s, ui, BuildMainPanel); return M::Continue; }},
    {MenuItem::BarrierFit,  [](ModelState& s, Ui& ui) { open_model_fit(s, ui, FitModel::Barrier); return M::Continue; }},
    {MenuItem::PnpFit,      [](ModelState& s, Ui& ui) { open_model_fit(s, ui, FitModel::Pnp); return M::Continue; }},
};
// clang-format on

}  // namespace

// Looks the item up by a linear search over the rows. The returned pointer is a function with
// static lifetime, so the caller may keep it.
MenuHandler menu_handler(MenuItem item) {
  const auto row = std::ranges::find(kMenuRows, item, &MenuRow::item);
  // An item without a row gives nullptr, which callers must test before calling; menu_command
  // turns it into Continue.
  return row == std::end(kMenuRows) ? nullptr : row->handler;
}

// The same search for controls. route_event asks for a handler only on a commit event, and only
// after it has dealt with the controls it handles itself, such as MainHelp.
CommandHandler commit_handler(Ctl control) {
  const auto row = std::ranges::find(kCommandRows, control, &CommandRow::control);
  // The end test must come before the row is read, because the end iterator points past the array.
  // A control without a row is a normal case: route_event then does nothing.
  return row == std::end(kCommandRows) ? nullptr : row->handler;
}

// Builds a new list from the rows on each call. Duplicates are kept, so a caller can find a
// control listed twice, which commit_handler would hide by returning the first row.
std::vector<Ctl> commanded_controls() {
  std::vector<Ctl> controls;
  for (const CommandRow& row : kCommandRows) controls.push_back(row.control);
  return controls;
}

}  // namespace kv
