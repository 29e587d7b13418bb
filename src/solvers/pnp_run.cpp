// The PNP model's run.
#include "solvers/pnp_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "io/charge_file.h"
#include "io/pnp_files.h"
#include "solvers/solver_run_common.h"

namespace kv {

namespace {

constexpr const char* kNotRun = "The PNP model was not run.";

bool is_used(const ModelState& s, int k) {
  return s.use_paramlist[static_cast<std::size_t>(k)] != 0;
}

// The file names every used list hands to the solver, and the charge file of the first list in
// use (list 1 when none is), must name plain files of the working directory.
bool are_file_names_plain(const ModelState& s, Messages& messages) {
  const int first = first_used_fitlist(s);
  for (int k = 1; k <= kNumParamLists; ++k) {
    std::optional<std::string_view> field;
    if (is_used(s, k)) {
      field = refused_file_name_field(s.list(k));
    } else if (k == first && !is_plain_file_name(s.list(k).charge_file.view())) {
      field = "charge_file";
    }
    if (!field) continue;
    messages.popup("! Error", "Parameter list " + std::to_string(k) + ": " + std::string(*field) +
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

std::vector<std::string> result_files(const ParamList& l, int k) {
  return {pnp_result_file_name(l.iv_result_name.view(), k),
          pnp_result_file_name(l.px_result_name.view(), k),
          pnp_result_file_name(l.cx_result_name.view(), k)};
}

}  // namespace

std::string pnp_run_file_name(int k) { return "run." + std::to_string(k); }

PnpRun run_pnp_model(const ModelState& s, bool iv_mode, SolverRunner& runner,
                     const RunControl& control) {
  PnpRun run;
  const auto abandon = [&run] {
    run.is_abandoned = true;
    return std::move(run);
  };
  if (!are_file_names_plain(s, run.messages)) return abandon();
  if (auto error = write_charge_profile(s, s.list(first_used_fitlist(s)).charge_file.str())) {
    add_file_error(run.messages, *error, kNotRun);
    return abandon();
  }
  int lists = 0;
  for (int k = 1; k <= kNumParamLists; ++k) lists += is_used(s, k) ? 1 : 0;
  int list = 0;
  for (int k = 1; k <= kNumParamLists; ++k) {
    if (!is_used(s, k)) continue;
    const int voltages = iv_mode ? ramp_voltage_count(s.list(k)) : 1;
    control.report({++list, lists, 0, voltages});
    // A failed run must never show the results of an earlier one.
    for (const auto& file : result_files(s.list(k), k)) std::remove(file.c_str());
    const std::string run_file = pnp_run_file_name(k);
    if (auto error = save_pnp_param(s, run_file, k, iv_mode)) {
      add_file_error(run.messages, *error, kNotRun);
      return abandon();
    }
    const std::vector<std::string> arguments{run_file};
    const SolverOutcome outcome = runner.run_watched(kPnpSolverProgram, arguments, control);
    if (outcome.kind == SolverOutcome::Kind::Stopped) {
      // Nothing of a stopped run is kept: the lists already run lose their new results too.
      for (int j = 1; j <= k; ++j) {
        if (!is_used(s, j)) continue;
        for (const auto& file : result_files(s.list(j), j)) remove_partial_result(file);
      }
      run.is_stopped = true;
      return run;
    }
    report_solver_outcome(run.messages, kPnpSolverProgram, arguments, outcome);
    control.report({list, lists, voltages, voltages});
  }
  run.results = iv_mode ? read_pnp_current_lists(s) : read_pnp_potential_lists(s);
  return run;
}

}  // namespace kv
