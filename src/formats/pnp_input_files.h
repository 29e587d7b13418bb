// The run file run.k and the charge-profile file that the program hands to the PNP solver: their
// layout, written by the program and read by the solver. Numbers carry Fortran-style exponents
// (d, or e on line 2), file names are quoted.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "state/charge_point.h"

namespace kv::pnp {

// A file the solver cannot use; the message names the file and, where there is one, the line.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Limits beyond any real pore or experiment; values outside them are refused on reading.
inline constexpr double kMinPoreSize_A = 0.1;  // radius and length
inline constexpr double kMaxPoreRadius_A = 1e4;
inline constexpr double kMaxPoreLength_A = 1e5;
inline constexpr double kMaxConcentration_M = 100.0;
inline constexpr double kMaxVoltage_V = 10.0;
inline constexpr double kMaxWallCharge_e = 1e4;  // per profile point

// The eight lines of run.k, values as the system wrote them (solver defaults not yet applied).
struct RunFile {
  // line 1
  long grid_intervals = 0;   // grid intervals along the pore
  double pore_radius = 0.0;  // Å
  double pore_length = 0.0;  // Å
  double cation_diffusion_cm2_s = 0.0;  // cation diffusion coefficient, cm²/s
  double anion_diffusion_cm2_s = 0.0;   // anion diffusion coefficient, cm²/s
  // line 2
  double relative_permittivity = 0.0;  // relative dielectric constant
  double temperature_K = 0.0;          // temperature, K
  // lines 3 and 4: cation (ion 1) and anion (ion 2), M
  double ion1_internal_conc = 0.0, ion2_internal_conc = 0.0;
  double ion1_external_conc = 0.0, ion2_external_conc = 0.0;
  // line 5, V
  double initial_voltage = 0.0, final_voltage = 0.0, voltage_step = 0.0;
  // line 6
  double newton_tolerance = 0.0;   // relative convergence tolerance
  long max_newton_iterations = 0;  // Newton iterations per solve
  // line 7
  long num_charge_points = 0;
  std::string charge_file;
  // line 8: the result file names, suffix .k included
  std::string iv_file, px_file, cx_file;
};

// Reads one number written with the exponent letter e, E, d or D ("1.500000d-01"); returns false
// for anything else, including infinities, NaN and values that underflow.
bool parse_number(const std::string& token, double& value);

// Replaces every e and E by d, the exponent letter of the run file.
void change_e_to_d(std::string& line);

// The eight lines of the run file. single_voltage: line 5 asks for the profiles at
// initial_voltage alone (equal ends and a step of 1.0) instead of the ramp.
std::string run_file_text(const RunFile& run, bool single_voltage);

// The charge-profile file: one "position charge" line per point.
std::string charge_file_text(std::span<const ChargePoint> points);

// Reads run.k; throws InputError naming the file and line on anything it cannot use.
RunFile read_run_file(const std::string& path);
// The reading of read_run_file applied to content already in memory; `path` names it in messages.
RunFile read_run_text(std::string_view content, const std::string& path);

// The three result names of line 8 of a run file that may be faulty elsewhere; empty when line 8
// itself cannot be read.
std::vector<std::string> result_names(const std::string& path);

// Reads the charge-profile file (one "position charge" line per point, positions ascending,
// at most kMaxChargePoints: later lines are ignored);
// notes go to `notes` (one line each), errors throw InputError naming the file and line.
std::vector<ChargePoint> read_charge_file(const std::string& path, std::vector<std::string>& notes);
std::vector<ChargePoint> read_charge_text(std::string_view content, const std::string& path,
                                          std::vector<std::string>& notes);

}  // namespace kv::pnp
