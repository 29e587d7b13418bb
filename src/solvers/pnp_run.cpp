// The PNP model's run.
#include "solvers/pnp_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "graph/views.h"
#include "io/charge_file.h"
#include "io/pnp_files.h"
#include "panels/bindings.h"
#include "panels/result_display.h"

namespace kv {

namespace {

constexpr const char* kNotRun = "The PNP model was not run.";

bool is_used(const ModelState& s, int k) {
  return s.use_paramlist[static_cast<std::size_t>(k)] != 0;
}

// The file names every used list hands to the solver, and the charge file of the first list in
// use (list 1 when none is), must name plain files of the working directory.
bool are_file_names_plain(const ModelState& s, Ui& ui) {
  const int first = first_used_fitlist(s);
  for (int k = 1; k <= kNumParamLists; ++k) {
    std::optional<std::string_view> field;
    if (is_used(s, k)) {
      field = refused_file_name_field(s.list(k));
    } else if (k == first && !is_plain_file_name(s.list(k).charge_file.view())) {
      field = "charge_file";
    }
    if (!field) continue;
    ui.popups.message("! Error", "Parameter list " + std::to_string(k) + ": " +
                                     std::string(*field) +
                                     " must be a plain file name in the working directory (not "
                                     "empty; no directory separator, \"..\", quote or control "
                                     "character).\n" +
                                     kNotRun);
    return false;
  }
  return true;
}

// The charge profile under `name`. The profile writer itself passes over a file it cannot
// create; here that would leave the solver an older profile, so the run stops instead.
std::optional<FileError> write_charge_profile(const ModelState& s, const std::string& name) {
  std::FILE* probe = std::fopen(name.c_str(), "a");
  if (probe == nullptr) return FileError{name, std::strerror(errno)};
  std::fclose(probe);
  save_charge_file(s, name);
  return std::nullopt;
}

void delete_results(const ParamList& l, int k) {
  std::remove(pnp_result_file_name(l.iv_result_name.view(), k).c_str());
  std::remove(pnp_result_file_name(l.px_result_name.view(), k).c_str());
  std::remove(pnp_result_file_name(l.cx_result_name.view(), k).c_str());
}

}  // namespace

std::string pnp_run_file_name(int k) { return "run." + std::to_string(k); }

void button_run_pnp(ModelState& s, Ui& ui, SolverRunner& runner) {
  update_param_array(s, ui.panels);
  if (!are_file_names_plain(s, ui)) return;
  const bool iv_mode = ui.panels.get_int(Ctl::ParamIvMode) != 0;

  if (auto error = write_charge_profile(s, s.list(first_used_fitlist(s)).charge_file.str())) {
    show_file_error(ui, *error, kNotRun);
    return;
  }
  for (int k = 1; k <= kNumParamLists; ++k) {
    if (!is_used(s, k)) continue;
    // A failed run must never show the results of an earlier one.
    delete_results(s.list(k), k);
    const std::string run_file = pnp_run_file_name(k);
    if (auto error = save_pnp_param(s, run_file, k, iv_mode)) {
      show_file_error(ui, *error, kNotRun);
      return;
    }
    const std::vector<std::string> arguments{run_file};
    const SolverOutcome outcome = runner.run(kPnpSolverProgram, arguments);
    report_solver_outcome(ui.console, kPnpSolverProgram, arguments, outcome);
  }
  s.current_parameter = first_used_fitlist(s);
  if (iv_mode) {
    update_pnp_iv_graph(s, ui);
  } else {
    update_pnp_px_graph(s, ui);
  }
}

}  // namespace kv
