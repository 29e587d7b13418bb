// Writing the PNP solver's run files and reading its result files.
#include "io/pnp_files.h"

#include <algorithm>

#include "io/number_text.h"

namespace kv {

namespace {

void append_exponents(std::string& out, std::initializer_list<double> values) {
  bool first = true;
  for (const double v : values) {
    if (!first) out += ' ';
    out += numtext::le(v);
    first = false;
  }
}

void append_d_line(std::string& out, std::string line) {
  change_e_to_d(line);
  out += line;
}

std::optional<ResultPoints> read_pnp_columns(const std::string& file, int capacity,
                                             std::initializer_list<int> columns) {
  ResultPoints points;
  const int* column = columns.begin();
  const auto how =
      ColumnReading{.header_lines = 0, .stop_at_text_line = false, .capacity = capacity};
  std::optional<int> n;
  if (columns.size() == 2) {
    n = read_result_columns(file, how, {{column[0], points.x}, {column[1], points.value1}});
  } else {
    n = read_result_columns(
        file, how, {{column[0], points.x}, {column[1], points.value1}, {column[2], points.value2}});
  }
  if (!n) return std::nullopt;
  points.n = *n;
  return points;
}

}  // namespace

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || c == '\'' || c == '"' || u < 0x20 || u == 0x7f;
  });
}

std::optional<std::string_view> refused_file_name_field(const ParamList& list,
                                                        bool with_charge_file) {
  if (with_charge_file && !is_plain_file_name(list.charge_file.view())) return "charge_file";
  if (!is_plain_file_name(list.iv_result_name.view())) return "iv_result_name";
  if (!is_plain_file_name(list.px_result_name.view())) return "px_result_name";
  if (!is_plain_file_name(list.cx_result_name.view())) return "cx_result_name";
  return std::nullopt;
}

std::string pnp_result_file_name(std::string_view base_name, int k) {
  return std::string(base_name) + "." + std::to_string(k);
}

void change_e_to_d(std::string& line) {
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == 'e' || c == 'E'; }, 'd');
}

std::optional<FileError> save_pnp_param(const ModelState& s, const std::string& name, int k,
                                        bool iv_mode) {
  const ParamList& l = s.list(k);
  std::string text;
  std::string line = std::to_string(l.pnp_int1) + " ";
  append_exponents(line, {l.pore_radius, l.pore_length, l.pnp_real1, l.pnp_real2});
  append_d_line(text, line + "\n");

  append_exponents(text, {l.pnp_real3, l.pnp_real4});  // kept with its e
  text += '\n';

  line.clear();
  append_exponents(line, {l.ion1_internal_conc, l.ion2_internal_conc});  // M
  append_d_line(text, line + "\n");
  line.clear();
  append_exponents(line, {l.ion1_external_conc, l.ion2_external_conc});  // M
  append_d_line(text, line + "\n");

  line.clear();
  if (iv_mode) {
    append_exponents(line, {l.initial_voltage, l.final_voltage, l.voltage_step});  // V
  } else {
    // Equal ends and a step of 1.0 ask the solver for the profiles at that one voltage.
    append_exponents(line, {l.initial_voltage, l.initial_voltage});
    line += " 1.0e0";
  }
  append_d_line(text, line + "\n");

  line.clear();
  line += numtext::le(l.pnp_real5);
  line += " " + std::to_string(l.pnp_int2) + "\n";
  append_d_line(text, line);

  text += std::to_string(l.num_charge_points) + " '" + l.charge_file.str() + "'\n";
  text += "'" + pnp_result_file_name(l.iv_result_name.view(), k) + "' '" +
          pnp_result_file_name(l.px_result_name.view(), k) + "' '" +
          pnp_result_file_name(l.cx_result_name.view(), k) + "'\n";
  return write_text_file(name, text);
}

std::optional<ResultPoints> read_pnp_iv_results(const std::string& file) {
  return read_pnp_columns(file, kMaxSimulatedPoints, {1, 2});
}

std::optional<ResultPoints> read_pnp_flux_results(const std::string& file) {
  auto points = read_pnp_columns(file, kMaxSimulatedPoints, {1, 4, 5});
  if (points) {
    for (int i = 0; i < points->n; ++i) {
      const auto j = static_cast<std::size_t>(i);
      points->value1[j] /= 1000000;  // ions/s to million ions/s
      points->value2[j] /= 1000000;
    }
  }
  return points;
}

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
