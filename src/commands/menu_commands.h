// The commands of the menu bar and of the data and channel-count controls: file popups that
// start in the project directory, the operation they lead to, and the redraw that follows.
#pragma once

#include <string>
#include <string_view>

#include "io/data_files.h"
#include "io/param_file.h"
#include "state/model_state.h"
#include "ui_port/ui_port.h"

namespace kv {

inline constexpr std::string_view kAboutTitle = "About Kestrevane";
inline constexpr std::string_view kQuitQuestion = "Quit Kestrevane Program ?";

// Reads a parameter file and shows its console lines; a file that was read shows the shared
// fields of each list read on the barrier and PNP panels and the limits on the fit-limits panel.
// The other panels are refreshed by the caller.
ParamFileRead load_and_show_param_file(ModelState& state, Ui& ui, const std::string& path);
// The showing part of load_and_show_param_file, for a file read already.
void show_param_file_read(const ModelState& state, Ui& ui, const ParamFileRead& read);

// Imports a measured curve, shows its console lines and its name in the data-file field.
ImportOutcome import_and_show_iv_curve(ModelState& state, Ui& ui, const std::string& path);

// The parameter-file commands return true when a file was read or written. The main panel's
// parameter-file field names the file the parameters came from or last went to; a file that
// could not be read leaves the parameters and that name as they were.
bool menu_openparameters(ModelState& state, Ui& ui);
bool open_parameter_file(ModelState& state, Ui& ui, const std::string& path);
// Save As: asks for the name.
bool menu_writeparameters(ModelState& state, Ui& ui);
// Save: writes the file named in the parameter-file field, or asks when there is none.
bool menu_save_parameters(ModelState& state, Ui& ui);
void menu_export_ivcurve(ModelState& state, Ui& ui);
// Also the load-data button.
void menu_import_iv(ModelState& state, Ui& ui);
// Reads a measured curve into the shown list (its curve of the conditions of that list), which
// records the file's name; false when the file gave no curve.
bool import_into_shown_list(ModelState& state, Ui& ui, const std::string& path);
void menu_charge_save(ModelState& state, Ui& ui);
void menu_fitlimits(ModelState& state, Ui& ui);
void menu_print(Ui& ui);
void menu_about(Ui& ui);
// True when the user confirmed.
bool menu_quit(Ui& ui);

void on_refresh_data(ModelState& state, Ui& ui);
void on_erase_data(ModelState& state, Ui& ui);

// Rescale the shown Woodhull or barrier curve to a new number of channels without a run.
void on_num_channels(ModelState& state, Ui& ui);
void on_barrier_num_channels(ModelState& state, Ui& ui);

void on_more_pnp_params(ModelState& state, Ui& ui);
void fit_close(ModelState& state, Ui& ui);

}  // namespace kv
