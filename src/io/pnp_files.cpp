// Writing the PNP solver's run files and reading its result files.
#include "io/pnp_files.h"

#include <algorithm>

#include "formats/pnp_input_files.h"

namespace kv {

namespace {

// The columns are given in the order x, value1, value2. With two columns value2 keeps its initial
// zeros; any other count is read as three, so the list must then hold three numbers.
std::optional<ResultPoints> read_pnp_columns(const std::string& file, int capacity,
                                             std::initializer_list<int> columns) {
  ResultPoints points;
  const int* column = columns.begin();
  // No line is skipped as a header: a heading in words fails the number check on its columns and
  // is passed over like any incomplete line.
  const auto how =
      ColumnReading{.header_lines = 0, .stop_at_text_line = false, .capacity = capacity};
  std::optional<int> n;
  if (columns.size() == 2) {
    n = read_result_columns(file, how, {{column[0], points.x}, {column[1], points.value1}});
  } else {
    n = read_result_columns(
        file, how, {{column[0], points.x}, {column[1], points.value1}, {column[2], points.value2}});
  }
  // Nothing means the file did not open; a file that opened without a usable line gives points
  // with n = 0.
  if (!n) return std::nullopt;
  points.n = *n;
  return points;
}

}  // namespace

// Two dots are refused anywhere in the name, so "a..b" fails as well as "../a", while "run.iv"
// passes.
bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Where char is signed, a byte above 0x7f would be negative and count as a control character;
    // the cast lets names with UTF-8 letters pass.
    const auto u = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || c == '\'' || c == '"' || u < 0x20 || u == 0x7f;
  });
}

// Checks in a fixed order and stops at the first refusal. The returned view is of a string
// literal, so it outlives the list.
std::optional<std::string_view> refused_file_name_field(const ParamList& list,
                                                        bool with_charge_file) {
  if (with_charge_file && !is_plain_file_name(list.charge_file.view())) return "charge_file";
  if (!is_plain_file_name(list.iv_result_name.view())) return "iv_result_name";
  if (!is_plain_file_name(list.px_result_name.view())) return "px_result_name";
  if (!is_plain_file_name(list.cx_result_name.view())) return "cx_result_name";
  return std::nullopt;
}

// Base name "iv" and list 3 give "iv.3", which keeps lists that share a base name from overwriting
// each other's results.
std::string pnp_result_file_name(std::string_view base_name, int k) {
  return std::string(base_name) + "." + std::to_string(k);
}

// Returns nothing on success and the error on failure. The names go into the file as they stand,
// so refused_file_name_field belongs before this call.
std::optional<FileError> save_pnp_param(const ModelState& s, const std::string& name, int k,
                                        bool iv_mode) {
  const ParamList& l = s.list(k);
  pnp::RunFile run;
  run.pnp_int1 = l.pnp_int1;
  run.pore_radius = l.pore_radius;
  run.pore_length = l.pore_length;
  run.pnp_real1 = l.pnp_real1;
  run.pnp_real2 = l.pnp_real2;
  run.pnp_real3 = l.pnp_real3;
  run.pnp_real4 = l.pnp_real4;
  run.ion1_internal_conc = l.ion1_internal_conc;
  run.ion2_internal_conc = l.ion2_internal_conc;
  run.ion1_external_conc = l.ion1_external_conc;
  run.ion2_external_conc = l.ion2_external_conc;
  run.initial_voltage = l.initial_voltage;
  run.final_voltage = l.final_voltage;
  run.voltage_step = l.voltage_step;
  run.pnp_real5 = l.pnp_real5;
  run.pnp_int2 = l.pnp_int2;
  run.num_charge_points = l.num_charge_points;
  run.charge_file = l.charge_file.str();
  run.iv_file = pnp_result_file_name(l.iv_result_name.view(), k);
  run.px_file = pnp_result_file_name(l.px_result_name.view(), k);
  run.cx_file = pnp_result_file_name(l.cx_result_name.view(), k);
  // The flag has the opposite sense of iv_mode, hence the negation.
  return write_text_file(name, pnp::run_file_text(run, !iv_mode));
}

std::optional<ResultPoints> read_pnp_iv_results(const std::string& file) {
  return read_pnp_columns(file, kMaxSimulatedPoints, {1, 2});
}

// A line needs columns 1, 4 and 5 to count, so a row with only four fields gives no point.
std::optional<ResultPoints> read_pnp_flux_results(const std::string& file) {
  auto points = read_pnp_columns(file, kMaxSimulatedPoints, {1, 4, 5});
  if (points) {
    for (int i = 0; i < points->n; ++i) {
      const auto j = static_cast<std::size_t>(i);
      // 25000000 ions/s becomes 25, the unit store_flux_results expects.
      points->value1[j] /= 1000000;  // ions/s to million ions/s
      points->value2[j] /= 1000000;
    }
  }
  return points;
}

// Reading stops after kMaxConductancePoints usable lines, far fewer than the other readers keep.
std::optional<ResultPoints> read_pnp_conductances(const std::string& file) {
  return read_pnp_columns(file, kMaxConductancePoints, {1, 3});
}

std::optional<ResultPoints> read_pnp_potential_profile(const std::string& file) {
  return read_pnp_columns(file, kMaxProfilePoints, {1, 2});
}

std::optional<ResultPoints> read_pnp_concentration_profile(const std::string& file) {
  return read_pnp_columns(file, kMaxProfilePoints, {1, 2, 3});
}

}  // namespace kv
