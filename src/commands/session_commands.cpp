/*
 * Saves the analysis to a session file and brings one back into the state, the panels and the
 * graph. Each menu function asks for a path and passes it to its partner, which does the work and
 * reports a failure in an "! Error" popup. When opening, the kept fits, panels and graph are
 * changed only after read_session has returned without an error.
 */
#include "commands/session_commands.h"

#include "commands/kept_fits.h"
#include "commands/main_panel.h"
#include "commands/model_fit_commands.h"
#include "commands/session_file.h"
#include "commands/show_messages.h"
#include "commands/show_views.h"
#include "io/text_file.h"
#include "panels/bindings.h"

namespace kv {
namespace {

std::optional<std::string> choose_session_file(const ModelState& state, Ui& ui, bool is_save) {
  FileDialogRequest request;
  request.start_directory = state.proj_dir.str();
  request.default_pattern = "*.kvsession";
  request.patterns = "*.kvsession;*.json";
  request.title = is_save ? "Name of session file" : "Session file to open";
  request.is_save = is_save;
  return ui.popups.select_file(request);
}

}  // namespace

bool save_session(ModelState& state, Ui& ui, const std::string& path) {
  // Comes first because session_text writes from the state, not from the panel fields.
  store_panel_into_list(state, ui.panels);
  const std::string text = session_text(state, kept_fits(ui), ui.main_graph.view_range());
  std::string reason;
  if (!textio::write_file(path, text, &reason)) {
    ui.popups.message("! Error", textio::write_failure("the session", path, reason));
    return false;
  }
  ui.console.print("Session saved in " + path + ".\n");
  return true;
}

bool menu_save_session(ModelState& state, Ui& ui) {
  const auto path = choose_session_file(state, ui, true);
  return path && save_session(state, ui, *path);
}

void show_session(ModelState& state, Ui& ui) {
  update_param_panel(state, ui.panels);
  show_model_panel(ui.panels, state.active_model);
  BuildMainPanel(state, ui);
  ui.panels.set_text(Ctl::MainDataFileName, state.data_filename.view());
  if (!show_kept_fit(state, ui)) show_measured_curve(state, ui);
}

bool open_session(ModelState& state, Ui& ui, const std::string& path) {
  std::string reason;
  const std::optional<std::string> text = textio::read_file(path, &reason);
  if (!text) {
    ui.popups.message("! Error", "\"" + path + "\" could not be read: " + reason);
    return false;
  }
  SessionRead read = read_session(*text, path, state);
  // Shown before the error test, so that the parameter reader's warnings also appear for a file
  // that is then refused.
  show_messages(ui, read.messages);
  if (read.error) {
    ui.popups.message("! Error", *read.error + ".\nNothing was changed.");
    return false;
  }
  // Must precede show_session, which draws a kept fit when there is one.
  kept_fits(ui) = std::move(read.fits);
  show_session(state, ui);
  // Set after the drawing; a session saved without a view keeps the ranges show_session left.
  if (read.view) ui.main_graph.set_view_range(*read.view);
  return true;
}

bool menu_open_session(ModelState& state, Ui& ui) {
  const auto path = choose_session_file(state, ui, false);
  return path && open_session(state, ui, *path);
}

}  // namespace kv
