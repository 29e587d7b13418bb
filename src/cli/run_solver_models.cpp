// `kestrevane-cli run barrier|woodhull|pnp`: the three models computed by the outside solver
// programs, run as their run buttons do after the model switch, with the lists chosen on the
// command line taking part.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/run_command.h"
#include "cli/run_views.h"
#include "io/barrier_files.h"
#include "io/pnp_files.h"
#include "models/reversal.h"
#include "solvers/barrier_run.h"
#include "solvers/pnp_run.h"
#include "solvers/solver_runner.h"
#include "solvers/woodhull_run.h"
#include "state/run_control.h"

namespace kv::cli {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json optional_number(std::optional<double> value) {
  if (value && std::isfinite(*value)) return *value;
  return nullptr;
}

json column(const SimArray& values, int n) {
  return std::vector<double>(values.begin(), values.begin() + n);
}

bool is_used(const ModelState& s, int k) {
  return s.use_paramlist[static_cast<std::size_t>(k)] != 0;
}

// The lists given with -l take part instead of those of the parameter file, the first of them
// in use; then the model is switched to as the model selector does.
bool prepare(ModelState& s, MainFigure& figure, const RunOptions& options, int model) {
  if (!options.lists.empty()) {
    s.use_paramlist.fill(0);
    for (int k : options.lists) s.use_paramlist[static_cast<std::size_t>(k)] = 1;
    s.current_parameter = first_used_fitlist(s);
  }
  if (model != WOODHULL_MODEL) {
    bool any_used = false;
    for (int k = 1; k <= kNumParamLists; ++k) any_used = any_used || is_used(s, k);
    if (!any_used) {
      print_error("no parameter list takes part: choose lists with -l");
      return false;
    }
  }
  switch_model(s, model, !options.profile, figure, options.json);
  return true;
}

// Every list takes the ramp and concentrations of the list in use, as the barrier panel shows
// them to each list when the barrier model runs.
void share_barrier_ramp(ModelState& s) {
  const ParamList shown = s.list(s.current_parameter);
  for (int k = 1; k <= kNumParamLists; ++k) {
    ParamList& l = s.list(k);
    l.ion1_internal_conc = shown.ion1_internal_conc;
    l.ion2_internal_conc = shown.ion2_internal_conc;
    l.ion1_external_conc = shown.ion1_external_conc;
    l.ion2_external_conc = shown.ion2_external_conc;
    l.initial_voltage = shown.initial_voltage;
    l.final_voltage = shown.final_voltage;
    l.voltage_step = shown.voltage_step;
  }
}

// The solver runner of the command line: runs the programs as the desktop does and keeps what
// each run said, so that warnings reach standard error and the report, and a failed run fails
// the command.
class ReportingRunner final : public SolverRunner {
 public:
  SolverOutcome run(std::string_view program, const std::vector<std::string>& arguments) override {
    SolverOutcome outcome = runner_.run(program, arguments);
    std::string command(program);
    for (const auto& a : arguments) command += " " + a;
    std::size_t start = 0;
    while (start < outcome.output.size()) {
      std::size_t end = outcome.output.find('\n', start);
      if (end == std::string::npos) end = outcome.output.size();
      if (end > start) messages_.push_back(outcome.output.substr(start, end - start));
      start = end + 1;
    }
    if (!outcome.succeeded()) {
      failed_ = true;
      messages_.push_back(command + (outcome.kind == SolverOutcome::Kind::Exited
                                         ? " ended with exit status " + std::to_string(outcome.code)
                                         : " did not run to its end"));
    }
    return outcome;
  }
  // Puts every message on standard error and into the report; false when a run failed.
  bool report(json& report) const {
    for (const auto& message : messages_) print_error("warning: " + message);
    if (!messages_.empty()) report["warnings"] = messages_;
    return !failed_;
  }

 private:
  ProcessSolverRunner runner_;
  std::vector<std::string> messages_;
  bool failed_ = false;
};

// A run produced a result when it asked for no popup and its last result file is there.
bool has_result(const Messages& messages, const std::string& result_file) {
  if (messages.has_popup()) return false;
  if (!fs::exists(result_file)) {
    print_error("the solver left no result in " + result_file);
    return false;
  }
  return true;
}

// What the run and the reading of its result asked to show.
Messages all_messages(const BarrierRun& run) {
  Messages messages = run.messages;
  if (run.net_current) messages.append(run.net_current->messages);
  return messages;
}

int run_barrier(ModelState& s, MainFigure& figure, const RunOptions& options, json& report,
                std::optional<double>& vrev) {
  if (options.profile) {
    print_error("--profile is for the PNP model only");
    return kExitUsage;
  }
  if (!prepare(s, figure, options, BARRIER_MODEL)) return kExitFailure;
  ReportingRunner runner;
  share_barrier_ramp(s);
  const RunControl unwatched;
  const BarrierRun run = run_barrier_model(s, runner, unwatched);
  show_barrier(s, figure, run, options.json);
  if (!runner.report(report) || !has_result(all_messages(run), kBarrierResultFile)) {
    return kExitFailure;
  }
  vrev = zero_crossing(s.x.data(), s.current.data(), s.barrier_num_iv_pts);
  if (options.flux) show_barrier_flux(s, figure, options.json);
  return kExitOk;
}

int run_woodhull(ModelState& s, MainFigure& figure, const RunOptions& options, json& report,
                 std::optional<double>& vrev) {
  if (options.flux || options.profile) {
    print_error("the Woodhull model has current-voltage curves only");
    return kExitUsage;
  }
  if (!prepare(s, figure, options, WOODHULL_MODEL)) return kExitFailure;
  ReportingRunner runner;
  const RunControl unwatched;
  const WoodhullRun run = run_woodhull_model(s, runner, unwatched);
  show_woodhull(s, figure, run, options.json);
  if (!runner.report(report) || !has_result(run.messages, kBarrierResultFile)) {
    return kExitFailure;
  }
  vrev = zero_crossing(s.x.data(), s.current.data(), s.woodhull_num_iv_pts);
  report["vrev_blocked_mV"] =
      optional_number(zero_crossing(s.x.data(), s.blocked_current.data(), s.woodhull_num_iv_pts));
  return kExitOk;
}

// Each used list's own results, read from its result files.
json pnp_lists_report(const ModelState& s, bool iv_mode) {
  json lists = json::array();
  for (int k = 1; k <= kNumParamLists; ++k) {
    if (!is_used(s, k)) continue;
    const ParamList& l = s.list(k);
    json entry{{"list", k}};
    if (iv_mode) {
      const auto iv = read_pnp_iv_results(pnp_result_file_name(l.iv_result_name.view(), k));
      const int n = iv ? iv->n : 0;
      entry["points"] = n;
      entry["x_mV"] = iv ? column(iv->x, n) : json::array();
      entry["current_pA"] = iv ? column(iv->value1, n) : json::array();
      entry["vrev_mV"] =
          iv ? optional_number(zero_crossing(iv->x.data(), iv->value1.data(), n)) : json(nullptr);
    } else {
      const auto px = read_pnp_potential_profile(pnp_result_file_name(l.px_result_name.view(), k));
      const auto cx =
          read_pnp_concentration_profile(pnp_result_file_name(l.cx_result_name.view(), k));
      const int n = px ? px->n : 0;
      entry["points"] = n;
      entry["position_A"] = px ? column(px->x, n) : json::array();
      entry["potential_mV"] = px ? column(px->value1, n) : json::array();
      if (cx) {
        entry["concentration_position_A"] = column(cx->x, cx->n);
        entry["cation_M"] = column(cx->value1, cx->n);
        entry["anion_M"] = column(cx->value2, cx->n);
      }
    }
    lists.push_back(entry);
  }
  return lists;
}

int run_pnp(ModelState& s, MainFigure& figure, const RunOptions& options, json& report,
            std::optional<double>& vrev) {
  if (options.flux && options.profile) {
    print_error("--flux needs the current-voltage mode: leave out --profile");
    return kExitUsage;
  }
  const bool iv_mode = !options.profile;
  if (!prepare(s, figure, options, PNP_MODEL)) return kExitFailure;
  // The potential view's title gives the ramp start of the list shown when the run began.
  const double initial_voltage_V = s.list(s.current_parameter).initial_voltage;
  ReportingRunner runner;
  const RunControl unwatched;
  const PnpRun run = run_pnp_model(s, iv_mode, runner, unwatched);
  show_pnp(s, figure, run, iv_mode, initial_voltage_V, options.json);
  if (!runner.report(report)) return kExitFailure;
  for (int k = 1; k <= kNumParamLists; ++k) {
    if (!is_used(s, k)) continue;
    const ParamList& l = s.list(k);
    const std::string file =
        pnp_result_file_name(iv_mode ? l.iv_result_name.view() : l.px_result_name.view(), k);
    if (!has_result(run.messages, file)) return kExitFailure;
  }
  if (iv_mode) vrev = zero_crossing(s.x.data(), s.current.data(), s.pnp_num_iv_pts);
  if (options.flux) show_pnp_flux(s, figure, options.json);
  report["lists"] = pnp_lists_report(s, iv_mode);
  return kExitOk;
}

const bool barrier_registered = register_run_model("barrier", run_barrier);
const bool woodhull_registered = register_run_model("woodhull", run_woodhull);
const bool pnp_registered = register_run_model("pnp", run_pnp);

}  // namespace
}  // namespace kv::cli
