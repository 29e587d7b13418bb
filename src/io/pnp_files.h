// The files exchanged with the PNP solver dopnp: the run file of each parameter list, the
// checks on the file names a list carries, and the three result files (current-voltage,
// potential profile, concentration profile).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/pnp_input_files.h"
#include "io/barrier_files.h"
#include "io/solver_file_text.h"
#include "state/model_state.h"

namespace kv {

inline constexpr int kMaxConductancePoints = 50;
inline constexpr int kMaxProfilePoints = 500;

// A list's file names come from parameter files that people exchange; each must name a plain
// file of the working directory: not empty, no directory separator, no "..", no quote (the run
// file quotes names with ') and no control character.
bool is_plain_file_name(std::string_view name);

// The first of list k's solver file names that is not a plain file name, as "<field>"; nothing
// when all four are plain. with_charge_file: also check charge_file.
std::optional<std::string_view> refused_file_name_field(const ParamList& list,
                                                        bool with_charge_file = true);

// "%s.%d": the result file of list k with this base name.
std::string pnp_result_file_name(std::string_view base_name, int k);

// Replaces every e and E by d: the exponent letter the PNP solver's number reader expects.
using pnp::change_e_to_d;

// Writes the eight-line run file of list k under `name`; iv_mode: a voltage ramp (1) or the
// profiles at the initial voltage alone (0).
std::optional<FileError> save_pnp_param(const ModelState& state, const std::string& name, int k,
                                        bool iv_mode);

// Readers of the result files, by file name; every line is a data line and a line without the
// columns a reading needs is passed over. Nothing when the file cannot be opened.

// x = voltage (mV), value1 = current of one channel (pA); at most 500 points.
std::optional<ResultPoints> read_pnp_iv_results(const std::string& file);
// x = voltage (mV), value1 = cation flux, value2 = anion flux (million ions/s); at most 500.
std::optional<ResultPoints> read_pnp_flux_results(const std::string& file);
// x = voltage (mV), value1 = chord conductance (pS); at most 50 points.
std::optional<ResultPoints> read_pnp_conductances(const std::string& file);
// x = position along the pore (Å), value1 = potential (mV); at most 500 points.
std::optional<ResultPoints> read_pnp_potential_profile(const std::string& file);
// x = position (Å), value1 = cation, value2 = anion concentration (M); at most 500 points.
std::optional<ResultPoints> read_pnp_concentration_profile(const std::string& file);

}  // namespace kv
