// Start-up and the routing of every control event and menu command to its action.
#include "commands/dispatch.h"

#include <filesystem>
#include <system_error>

#include "commands/command_table.h"
#include "commands/field_callbacks.h"
#include "commands/fit_commands.h"
#include "commands/kept_fits.h"
#include "commands/main_panel.h"
#include "commands/menu_commands.h"
#include "commands/model_runs.h"
#include "commands/processing_commands.h"
#include "commands/show_views.h"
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

}  // namespace

void start_up(ModelState& state, Ui& ui) {
  Panels& panels = ui.panels;
  forget_kept_fits(ui);
  // The file popups start in the project directory: the working directory unless the caller
  // named another.
  if (state.proj_dir.empty()) {
    std::error_code ignored;
    state.proj_dir = std::filesystem::current_path(ignored).string();
  }
  update_fit_array(state, panels);
  // A relative name: the default parameters of the working directory.
  load_and_show_param_file(state, ui, "param.def");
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

  switch (state.active_model) {
    case ModelKind::Woodhull:
      SetWoodhullValues(state, panels);
      break;
    case ModelKind::Barrier:
      SetBarrierValues(state, panels);
      break;
    case ModelKind::Pnp:
      SetPNPValues(state, panels, 1);
      break;
    default:
      SetGHKValues(state, panels);
      break;
  }
  show_model_panel(panels, state.active_model);
  BuildMainPanel(state, ui);
}

namespace {

int route_event(ModelState& state, Ui& ui, Ctl control, int event) {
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
    if (const CommandHandler handler = commit_handler(control)) {
      CommandContext context{state, ui, control};
      handler(context);
    }
  }
  return 0;
}

}  // namespace

int control_event(ModelState& state, Ui& ui, Ctl control, int event) {
  return route_event(state, ui, control, event);
}

MenuOutcome menu_command(ModelState& state, Ui& ui, MenuItem item) {
  const MenuHandler handler = menu_handler(item);
  return handler == nullptr ? MenuOutcome::Continue : handler(state, ui);
}

}  // namespace kv
