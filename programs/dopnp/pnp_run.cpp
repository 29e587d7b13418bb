// The PNP solver program over the model library: reading its inputs, reporting on stderr what
// the run could not do, and writing the result files under temporary names, renamed at the end.
#include "pnp_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>

namespace kv::pnp {
namespace {

std::string format_line(std::initializer_list<double> values) {
  std::string line;
  char field[32];
  for (double v : values) {
    std::snprintf(field, sizeof field, "%e", v);
    if (!line.empty()) line += ' ';
    line += field;
  }
  return line + '\n';
}

std::string mV_text(double voltage_mV) {
  char text[32];
  std::snprintf(text, sizeof text, "%e", voltage_mV);
  return text;
}

bool write_text(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

void remove_quietly(const std::string& name) {
  std::error_code ignored;
  std::filesystem::remove(name, ignored);
}

}  // namespace

PnpInputs pnp_inputs(const RunFile& run, const std::vector<ChargePoint>& profile) {
  PnpInputs in;
  in.grid_intervals = run.pnp_int1;
  in.pore_radius_A = run.pore_radius;
  in.pore_length_A = run.pore_length;
  in.cation_diffusion_cm2_s = run.pnp_real1;
  in.anion_diffusion_cm2_s = run.pnp_real2;
  in.relative_permittivity = run.pnp_real3;
  in.temperature_K = run.pnp_real4;
  in.cation_internal_M = run.ion1_internal_conc;
  in.anion_internal_M = run.ion2_internal_conc;
  in.cation_external_M = run.ion1_external_conc;
  in.anion_external_M = run.ion2_external_conc;
  in.initial_voltage_V = run.initial_voltage;
  in.final_voltage_V = run.final_voltage;
  in.voltage_step_V = run.voltage_step;
  in.tolerance = run.pnp_real5;
  in.max_iterations = run.pnp_int2;
  in.wall_charge = profile;
  return in;
}

PoreModel make_pore_model(const RunFile& run, const std::vector<ChargePoint>& profile) {
  return make_pore_model(pnp_inputs(run, profile));
}

std::string iv_file_text(const PnpResult& result) {
  std::string text;
  for (const PnpIvPoint& p : result.iv) {
    if (!std::isfinite(p.conductance_pS)) continue;
    text += format_line(
        {p.voltage_mV, p.current_pA, p.conductance_pS, p.cation_flux_per_s, p.anion_flux_per_s});
  }
  return text;
}

std::string potential_file_text(const PnpResult& result) {
  std::string text;
  for (const PnpProfilePoint& p : result.profile)
    text += format_line({p.position_A, p.potential_mV});
  return text;
}

std::string concentration_file_text(const PnpResult& result) {
  std::string text;
  for (const PnpProfilePoint& p : result.profile) {
    text += format_line({p.position_A, p.cation_M, p.anion_M});
  }
  return text;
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

  bool written = true;
  for (const auto& [name, text] : results) written = written && write_text(name + ".tmp", text);
  for (const auto& name : {run.iv_file, run.px_file, run.cx_file}) {
    const bool has_result =
        std::any_of(results.begin(), results.end(), [&](const auto& r) { return r.first == name; });
    if (!written || !has_result) remove_quietly(name);
  }
  for (const auto& [name, text] : results) {
    std::error_code error;
    if (written) std::filesystem::rename(name + ".tmp", name, error);
    if (!written || error) {
      remove_quietly(name + ".tmp");
      written = false;
    }
  }
  if (!written) {
    err << "dopnp: cannot write the result files " << run.iv_file << ", " << run.px_file << ", "
        << run.cx_file << "\n";
    for (const auto& [name, text] : results) remove_quietly(name);
    return 1;
  }
  return status;
}

}  // namespace kv::pnp
