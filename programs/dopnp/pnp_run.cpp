// The PNP solver program over the model library: reading its inputs, mapping them as a run of
// the program does, reporting on stderr what the run could not do, and writing the result files
// with the program's atomic writer.
#include "pnp_run.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>

#include "io/text_file.h"
#include "runs/pnp_run.h"
#include "runs/run_request.h"

namespace kv::pnp {
namespace {

std::string mV_text(double voltage_mV) {
  char text[32];
  std::snprintf(text, sizeof text, "%e", voltage_mV);
  return text;
}

void remove_quietly(const std::string& name) {
  std::error_code ignored;
  std::filesystem::remove(name, ignored);
}

// The run file's values as the parameter list they were written from.
ParamList list_of(const RunFile& run) {
  ParamList l;
  const auto whole = [](long value) {
    return static_cast<std::int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
  };
  l.grid_intervals = whole(run.grid_intervals);
  l.pore_radius = run.pore_radius;
  l.pore_length = run.pore_length;
  l.cation_diffusion_cm2_s = run.cation_diffusion_cm2_s;
  l.anion_diffusion_cm2_s = run.anion_diffusion_cm2_s;
  l.relative_permittivity = run.relative_permittivity;
  l.temperature_K = run.temperature_K;
  l.ion1_internal_conc = run.ion1_internal_conc;
  l.ion2_internal_conc = run.ion2_internal_conc;
  l.ion1_external_conc = run.ion1_external_conc;
  l.ion2_external_conc = run.ion2_external_conc;
  l.initial_voltage = run.initial_voltage;
  l.final_voltage = run.final_voltage;
  l.voltage_step = run.voltage_step;
  l.newton_tolerance = run.newton_tolerance;
  l.max_newton_iterations = whole(run.max_newton_iterations);
  return l;
}

}  // namespace

PnpInputs pnp_inputs(const RunFile& run, const std::vector<ChargePoint>& profile) {
  return kv::pnp_inputs(list_of(run), profile);
}

PoreModel make_pore_model(const RunFile& run, const std::vector<ChargePoint>& profile) {
  return make_pore_model(pnp_inputs(run, profile));
}

int run_dopnp(const std::vector<std::string>& arguments, std::ostream& err) {
  if (arguments.size() != 1) {
    err << "usage: dopnp RUNFILE\n";
    return 2;
  }
  const std::string& run_path = arguments[0];
  RunFile run;
  std::vector<ChargePoint> profile;
  std::vector<std::string> notes;
  try {
    run = read_run_file(run_path);
    profile = read_charge_file(run.charge_file, notes);
  } catch (const InputError& error) {
    err << "dopnp: " << error.what() << "\n";
    // Results of an earlier run must not pass for results of this one.
    for (const auto& name : result_names(run_path)) remove_quietly(name);
    return 2;
  }
  for (const auto& note : notes) err << "dopnp: " << note << "\n";
  if (static_cast<long>(profile.size()) != run.num_charge_points) {
    err << "dopnp: " << run.charge_file << " holds " << profile.size() << " charge points, "
        << run_path << " line 7 announces " << run.num_charge_points
        << "; the points of the file are used\n";
  }

  const PnpResult result = solve_pnp(pnp_inputs(run, profile));
  if (result.is_ramp_truncated) {
    err << "dopnp: the voltage ramp is cut at " << kMaxVoltages << " voltages\n";
  }
  int status = 0;
  for (double v : result.failed_voltages_V) {
    err << "dopnp: no converged solution at " << mV_text(v * 1000.0) << " mV; left out of "
        << run.iv_file << "\n";
    status = 1;
  }
  if (!result.is_reversal_search_complete) {
    err << "dopnp: the search for the reversal voltage failed to converge; conductances are I/V\n";
    status = 1;
  }

  // Each result is written under a temporary name first; an old file of the same name is
  // removed when this run has no result for it.
  std::vector<std::pair<std::string, std::string>> results;  // final name, text
  if (!result.iv.empty()) {
    for (const PnpIvPoint& p : result.iv) {
      if (std::isfinite(p.conductance_pS)) continue;
      err << "dopnp: no finite conductance at " << mV_text(p.voltage_mV) << " mV; left out of "
          << run.iv_file << "\n";
      status = 1;
    }
    results.emplace_back(run.iv_file, iv_file_text(result));
  }
  if (!result.profile.empty()) {
    results.emplace_back(run.px_file, potential_file_text(result));
    results.emplace_back(run.cx_file, concentration_file_text(result));
  } else {
    err << "dopnp: no solution at the initial voltage; no profiles written\n";
  }

  // Each result replaces its file atomically; an old file of a name this run has no result for
  // is removed, so that it cannot pass for this run's.
  for (const auto& name : {run.iv_file, run.px_file, run.cx_file}) {
    const bool has_result =
        std::any_of(results.begin(), results.end(), [&](const auto& r) { return r.first == name; });
    if (!has_result) remove_quietly(name);
  }
  for (const auto& [name, text] : results) {
    std::string reason;
    if (textio::write_file(name, text, &reason)) continue;
    err << "dopnp: " << textio::write_failure("result file", name, reason) << "\n";
    return 1;
  }
  return status;
}

}  // namespace kv::pnp
