// The commands of the menu bar and of the data and channel-count controls.
#include "commands/menu_commands.h"

#include <algorithm>
#include <optional>
#include <string>

#include "commands/main_panel.h"
#include "commands/show_messages.h"
#include "commands/show_views.h"
#include "graph/view_helpers.h"
#include "io/charge_file.h"
#include "io/data_files.h"
#include "io/param_file.h"
#include "models/woodhull_block.h"
#include "panels/bindings.h"
#include "panels/fit_limits.h"
#include "state/curve_rules.h"

namespace kv {
namespace {

// An empty result means that no file was chosen; each caller tests for it before it touches the
// state or the disk. The dialog starts in the project directory whatever file was used last.
std::optional<std::string> choose_file(const ModelState& state, Ui& ui,
                                       std::string_view default_pattern, std::string_view patterns,
                                       std::string_view title, bool is_save) {
  FileDialogRequest request;
  request.start_directory = state.proj_dir.str();
  request.default_pattern = default_pattern;
  request.patterns = patterns;
  request.title = title;
  request.is_save = is_save;
  return ui.popups.select_file(request);
}

constexpr std::string_view kAboutText =
    "Kestrevane simulates ion permeation through membrane channels and compares it with "
    "measured current-voltage curves.\n\n"
    "Models:\n"
    "- Two-ion 2-barrier 1-site model: absolute reaction-rate theory of ions hopping over "
    "energy barriers between binding sites.\n"
    "- Poisson-Nernst-Planck model: electrodiffusion through a pore whose wall carries a "
    "charge profile.\n"
    "- Goldman-Hodgkin-Katz current equation: constant-field electrodiffusion through a "
    "membrane.\n"
    "- Woodhull block: a blocker binding at one site within the membrane electric field, "
    "applied to the single-ion 2-barrier 1-site current.";

// A Woodhull curve scaled by zero channels keeps no single-channel shape to rescale: the
// unblocked single-channel current of the last Woodhull run, held in the state, is scaled by the
// new number of channels, and the block applied to it as the run does. False (curves left as
// they are) when the store holds no Woodhull curve or no Woodhull run gave one.
bool recompute_woodhull_curves(ModelState& state) {
  // The blocked curve is derived again from the unblocked one, so only the unblocked
  // single-channel currents are needed from the last run.
  const WoodhullRunCurve& run = state.last_woodhull;
  if (state.DATATYPE != CURVE_WOODHULL || run.voltage_mV.empty()) return false;
  // The shortest of the three lengths bounds the loop: with 50 voltages, 48 currents and a larger
  // x array, 48 points are rebuilt and no index runs past an end.
  const std::size_t n = std::min({run.voltage_mV.size(), run.unblocked_pA.size(), state.x.size()});
  for (std::size_t i = 0; i < n; ++i) {
    state.x[i] = run.voltage_mV[i];
    state.current[i] = state.woodhull_num_channels * run.unblocked_pA[i];  // pA
    // At exactly the reversal potential the blocked current is set to 0 and the block fraction is
    // not evaluated.
    state.blocked_current[i] =
        state.x[i] == state.woodhull_vrev
            ? 0.0
            : woodhull::unblocked_fraction(state, state.x[i]) * state.current[i];
  }
  // Both counts have to follow the rebuilt curve; on_num_channels reads woodhull_num_iv_pts back
  // right after this call to know how many points to plot.
  state.num_simulated_pts = state.woodhull_num_iv_pts = static_cast<int>(n);
  return true;
}

}  // namespace

ParamFileRead load_and_show_param_file(ModelState& state, Ui& ui, const std::string& path) {
  ParamFileRead read = load_param_file(state, path);
  show_param_file_read(state, ui, read);
  return read;
}

void show_param_file_read(const ModelState& state, Ui& ui, const ParamFileRead& read) {
  show_messages(ui, read.messages);
  // The messages above appear for a failed read too, but the panels are refilled only from a file
  // that was read.
  if (!read.is_read) return;
  // Lists are numbered from 1, so the bound is inclusive: lists_read = 3 fills lists 1, 2 and 3,
  // and 0 fills none.
  for (int k = 1; k <= read.lists_read; ++k) SetCommonModelValues(state, ui.panels, k);
  update_fit_panel(state, ui.panels);
}

ImportOutcome import_and_show_iv_curve(ModelState& state, Ui& ui, const std::string& path) {
  ImportOutcome outcome = import_iv_curve(state, path);
  show_messages(ui, outcome.messages);
  // After an import that gave no curve the field keeps the name it showed before.
  if (outcome.is_store_read) ui.panels.set_text(Ctl::MainDataFileName, state.data_filename.view());
  return outcome;
}

bool menu_openparameters(ModelState& state, Ui& ui) {
  const auto path =
      choose_file(state, ui, "*.def", "*.def;*.par;param*.*", "Name of parameter file", false);
  // A cancelled dialog leaves before anything is loaded or redrawn, so the caller sees false
  // without an error popup.
  if (!path) return false;
  return open_parameter_file(state, ui, *path);
}

bool open_parameter_file(ModelState& state, Ui& ui, const std::string& path) {
  // Taken before the load so that the failure branch can put it back. paramfilename is the name
  // the main panel shows and Save writes to; param_filename is a separate field that takes the
  // requested path whether or not the read succeeds.
  const PathText previous_name = state.paramfilename;
  state.param_filename = path;
  const ParamFileRead read = load_and_show_param_file(state, ui, path);
  const bool loaded = read.is_read;
  const std::string& reason = read.reason;
  if (!loaded) {
    state.paramfilename = previous_name;
    ui.popups.message("! Error",
                      "\"" + path + "\" could not be read as a parameter file" +
                          (reason.empty() ? "" : ": " + reason) +
                          ".\nThe parameters and the parameter-file name are unchanged.");
  }
  // From here on both outcomes take the same path. The list must be chosen before the panels are
  // filled, and BuildMainPanel writes paramfilename into its field, which shows the new name or
  // the restored one.
  state.current_parameter = first_used_fitlist(state);
  update_param_panel(state, ui.panels);
  BuildMainPanel(state, ui);
  return loaded;
}

namespace {

// Shared end of Save and Save As. The shown panel is stored into its list first, otherwise edits
// still standing in the fields would be left out of the file.
bool write_parameters_to(ModelState& state, Ui& ui, const std::string& path) {
  store_panel_into_list(state, ui.panels);
  const FileWriteOutcome written = save_param_file(state, path);
  show_messages(ui, written.messages);
  if (!written.is_written) {
    ui.popups.message("! Error", written.error);
    return false;
  }
  // The name changes only after a successful write, so a failed Save As leaves the next Save
  // pointed at the previous file.
  state.paramfilename = path;
  ui.panels.set_text(Ctl::MainParamFileName, state.paramfilename.view());
  return true;
}

}  // namespace

bool menu_writeparameters(ModelState& state, Ui& ui) {
  const auto path =
      choose_file(state, ui, "*.def", "*.par;*.def;param*.*", "Name of Parameter File", true);
  if (!path) return false;
  state.param_filename = *path;
  return write_parameters_to(state, ui, *path);
}

bool menu_save_parameters(ModelState& state, Ui& ui) {
  // With no name to write to, Save turns into Save As, and cancelling that dialog makes this
  // return false as well.
  if (state.paramfilename.empty()) return menu_writeparameters(state, ui);
  return write_parameters_to(state, ui, state.paramfilename.str());
}

void menu_export_ivcurve(ModelState& state, Ui& ui) {
  const auto path =
      choose_file(state, ui, "*.iv", "*.iv",
                  "Name of 2-4 column ASCII I-V or Flux-V file to Export (V,pA,1e6 ions/s)", true);
  if (!path) return;
  const FileWriteOutcome written = export_iv_curve(state, *path, state.current_parameter);
  show_messages(ui, written.messages);
  if (!written.is_written) ui.popups.message("! Error", written.error);
}

void menu_import_iv(ModelState& state, Ui& ui) {
  const auto path =
      choose_file(state, ui, "*.iv", "*.iv;*.dat;*.prn;*.asc;*.txt",
                  "Import 2-4 column ASCII file with I-V or Flux-V Data (V,pA,1e6 ions/s)", false);
  if (path) {
    import_into_shown_list(state, ui, *path);
  } else {
    // Cancelling the dialog still brings in the shown list's own curve, so the check below works
    // on that list's data.
    bring_list_curve(state, state.current_parameter);
  }
  // Reached after an import, a failed import and a cancelled dialog alike; whatever measured I-V
  // data the store then holds is drawn.
  if (state.RAWDATAIV) show_measured_curve(state, ui);
}

bool import_into_shown_list(ModelState& state, Ui& ui, const std::string& path) {
  // The curve is the shown list's: measured at that list's concentrations.
  bring_list_curve(state, state.current_parameter);
  // Leaving here keeps the list's recorded file name and its field unchanged, so a list does not
  // name a file that gave it no curve.
  if (!import_and_show_iv_curve(state, ui, path).is_store_read) return false;
  state.list(state.current_parameter).fit_iv_file = path;
  ui.panels.set_text(Ctl::ParamFitIvFile, path);
  return true;
}

void menu_charge_save(ModelState& state, Ui& ui) {
  if (state.active_model != ModelKind::Pnp) {
    ui.popups.message("! ", "Not PNP Pore Field Model; Nothing to export");
    return;
  }
  // The shown list's own charge file name is offered as the default, in the place where the other
  // commands pass a wildcard.
  const auto path = choose_file(state, ui, state.list(state.current_parameter).charge_file.view(),
                                "*.por", "Name of Pore Profile", true);
  if (!path) return;
  state.charge_filename = *path;
  std::string error;
  if (!save_charge_file(state, state.charge_filename.str(), &error)) {
    ui.popups.message("! Error", error);
  }
}

void menu_fitlimits(ModelState& state, Ui& ui) {
  // The panel is filled from the state before it appears; fit_close does the reverse and reads the
  // limits back when it is closed.
  update_fit_panel(state, ui.panels);
  ui.panels.show_panel(PanelId::FitLimits);
}

void menu_print(Ui& ui) { ui.panels.print_panel(PanelId::Main); }

void menu_about(Ui& ui) {
  ui.popups.message(kAboutTitle, std::string(kAboutText) + "\n\nVersion " KV_VERSION);
}

bool menu_quit(Ui& ui) { return ui.popups.confirm("", kQuitQuestion); }

void on_refresh_data(ModelState& state, Ui& ui) {
  // The shown list's curve is brought in first, but the test below accepts a curve in any list.
  bring_list_curve(state, state.current_parameter);
  if (!lists_with_curves(state).empty()) {
    // The view is drawn again from the start, so that no curve is drawn twice.
    if (state.main_view == MainView::Current && state.last_run.model == RunModel::Barrier &&
        state.active_model == ModelKind::Barrier) {
      // Simulated currents are redrawn only when the last run and the active model agree. After a
      // barrier run followed by a switch to PNP, the measured curve alone is drawn.
      show_barrier_currents(state, ui);
    } else if (state.main_view == MainView::Current && state.last_run.model == RunModel::Pnp &&
               state.active_model == ModelKind::Pnp) {
      show_pnp_currents(state, ui);
    } else {
      show_measured_curve(state, ui);
    }
  } else {
    ui.popups.message("!", " No Data Loaded");
  }
}

void on_erase_data(ModelState& state, Ui& ui) {
  // Erasing acts on the store in use, so the shown list's curve has to be brought there first or
  // another list's data would be erased.
  bring_list_curve(state, state.current_parameter);
  erase_measured_curve(state);
  ui.panels.set_text(Ctl::MainDataFileName, state.data_filename.view());
  // A redraw queued before the erase finds the store already empty.
  ui.events.process_pending();
  clear_main_graph(state, ui);
  state.num_data_points = 0;
}

// Rescales in three steps: divide by the old channel number, read the new one from the panel,
// multiply by it. A point of 10 pA at 2 channels becomes 5 pA, then 20 pA at 4 channels. The
// current is proportional to the number of channels, so no new run is needed.
void on_num_channels(ModelState& state, Ui& ui) {
  // The count is used as an index bound on the stored arrays, so it is held within 0 and their
  // maximum number of points.
  int n = std::clamp(state.woodhull_num_iv_pts, 0, kMaxSimulatedPoints);
  const double old_channels = state.woodhull_num_channels;
  // Currents scaled by zero channels are all zero and cannot be divided back; that case goes to
  // recompute_woodhull_curves instead.
  const bool can_rescale = old_channels != 0.0;
  if (can_rescale) {
    for (int i = 0; i < n; ++i) {
      state.current[i] /= old_channels;
      state.blocked_current[i] /= old_channels;
    }
  }
  // Has to stay between the two loops: it replaces woodhull_num_channels, which the first loop
  // must see as old and the second as new.
  GetWoodhullValues(state, ui.panels);
  if (can_rescale) {
    for (int i = 0; i < n; ++i) {
      state.current[i] *= state.woodhull_num_channels;
      state.blocked_current[i] *= state.woodhull_num_channels;
    }
  } else if (recompute_woodhull_curves(state)) {
    // The rebuilt curve has its own length, which can differ from the count clamped at the top.
    n = state.woodhull_num_iv_pts;
  }
  set_main_view_texts(ui, kWoodhullIvTexts);
  ui.main_graph.set_x_name("Voltage (mV)");
  ui.main_graph.delete_plots(true);
  state.main_view = MainView::Current;
  plot_simulated_curve(ui.main_graph, state.x, state.current, n, colors::red, colors::red,
                       "Unblocked");
  plot_simulated_curve(ui.main_graph, state.x, state.blocked_current, n, colors::dark_blue,
                       colors::blue, "Blocked");
  update_rawdata_graph(state, ui);
}

// The same divide, read and multiply sequence as on_num_channels, for the single barrier current
// curve. When the old number is zero neither loop runs, and the stored currents are drawn as they
// are.
void on_barrier_num_channels(ModelState& state, Ui& ui) {
  const int n = std::clamp(state.barrier_num_iv_pts, 0, kMaxSimulatedPoints);
  const double old_channels = state.barrier_num_channels;
  const bool can_rescale = old_channels != 0.0;
  if (can_rescale) {
    for (int i = 0; i < n; ++i) state.current[i] /= old_channels;
  }
  GetBarrierValues(state, ui.panels);
  if (can_rescale) {
    for (int i = 0; i < n; ++i) state.current[i] *= state.barrier_num_channels;
  }
  ui.main_graph.delete_plots(true);
  update_barrier_iv_graph(state, ui);
  update_rawdata_graph(state, ui);
}

void on_more_pnp_params(ModelState& state, Ui& ui) {
  // The fields are refreshed before the panel is shown, so it does not open with stale values.
  update_param_panel(state, ui.panels);
  ui.panels.show_panel(PanelId::PnpParams);
}

// The limits are read from the panel into the state before it is hidden; without this step edits
// made there would not reach the fits.
void fit_close(ModelState& state, Ui& ui) {
  update_fit_array(state, ui.panels);
  ui.panels.hide_panel(PanelId::FitLimits);
}

}  // namespace kv
