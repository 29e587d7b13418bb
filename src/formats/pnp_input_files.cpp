// Writing and reading of run.k and of the charge-profile file.
#include "formats/pnp_input_files.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "formats/number_text.h"
#include "formats/pnp_setting_limits.h"

namespace kv::pnp {
namespace {

// Above this size a file cannot be a run file or a charge profile of at most 500 points.
constexpr std::size_t kMaxInputBytes = 1u << 20;

// Gives nothing only for a directory or a file that cannot be opened. An empty file gives an empty
// string, which the callers then refuse for its missing lines or points, and content beyond
// kMaxInputBytes is cut off without an error.
std::optional<std::string> read_whole_file(const std::string& path) {
  std::error_code ignored;
  // On some platforms a directory opens as a stream and fails only on reading, which would look
  // like an empty file. A path that does not exist gives false here and fails at the open below.
  if (std::filesystem::is_directory(path, ignored)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Read in blocks: a buffer of the largest size, zero-filled up front, cost more than the
  // solve of a small run.
  std::string content;
  char block[16384];
  while (content.size() < kMaxInputBytes) {
    in.read(block, sizeof block);
    const auto got = static_cast<std::size_t>(in.gcount());
    // Keeps the content from growing past the limit if the block size is changed. With the present
    // sizes, 64 full blocks of 16384 bytes meet 1048576 exactly.
    content.append(block, std::min(got, kMaxInputBytes - content.size()));
    // A short block means the end of the file or a read error; either way the content so far is
    // returned.
    if (got < sizeof block) break;
  }
  return content;
}

// The first `limit` lines of a text, without their line ends (LF or CR LF).
std::vector<std::string> lines_of(std::string_view text, std::size_t limit) {
  // Empty lines are kept, so that index + 1 is the line number in the file: "a\n\nb" gives "a", ""
  // and "b". A line end at the very end of the text adds no further empty line.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size() && lines.size() < limit) {
    std::size_t end = text.find('\n', start);
    // A last line without a line end still counts; start then becomes size + 1, which ends the
    // loop.
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::string where(const std::string& path, int line) {
  return path + " line " + std::to_string(line) + ": ";
}

// Splits a line into tokens separated by blanks, tabs or commas.
std::vector<std::string> tokens_of(const std::string& line) {
  // Separators in a row count as one, so "1, 2" and "1,,2" both give two tokens, and a line of
  // blanks gives none.
  std::vector<std::string> tokens;
  std::string token;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == ',') {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) tokens.push_back(token);
  return tokens;
}

std::vector<double> numbers_of(const std::vector<std::string>& tokens, std::size_t expected,
                               const std::string& path, int line, const std::string& what) {
  // The count is checked before any conversion, so the caller may index the result up to expected
  // - 1 without a further check.
  if (tokens.size() != expected) {
    throw InputError(where(path, line) + "expected " + std::to_string(expected) + " numbers (" +
                     what + "), found " + std::to_string(tokens.size()) + " fields");
  }
  std::vector<double> values(expected);
  for (std::size_t i = 0; i < expected; ++i) {
    if (!parse_number(tokens[i], values[i])) {
      throw InputError(where(path, line) + "'" + tokens[i] + "' is not a number (" + what + ")");
    }
  }
  return values;
}

long whole_number(const std::string& token, const std::string& path, int line,
                  const std::string& what) {
  // The token is read as a double, so "400", "400.0" and "4.0d2" all give 400, while "2.5" is
  // refused.
  double value = 0.0;
  // The bound of 2e9 lies below 2147483647, so the cast to long below cannot overflow even where
  // long has 32 bits.
  if (!parse_number(token, value) || value != std::floor(value) || std::abs(value) > 2e9) {
    throw InputError(where(path, line) + "'" + token + "' is not a whole number (" + what + ")");
  }
  return static_cast<long>(value);
}

// Reads the quoted names of a line ('ivfile.1' 'pxfile.1' ...), starting at `pos`.
std::vector<std::string> quoted_names(const std::string& text, std::size_t pos,
                                      const std::string& path, int line) {
  // Each pass takes one name and goes on after its closing quote. There is no escape for a quote
  // inside a name: the next quote always ends it.
  std::vector<std::string> names;
  while (true) {
    pos = text.find_first_not_of(" \t", pos);
    if (pos == std::string::npos) break;
    // Only blanks and tabs may stand between names; a comma, which tokens_of takes as a separator,
    // is refused here.
    if (text[pos] != '\'') {
      throw InputError(where(path, line) + "expected a file name in single quotes at '" +
                       text.substr(pos) + "'");
    }
    const std::size_t end = text.find('\'', pos + 1);
    if (end == std::string::npos) {
      throw InputError(where(path, line) + "file name without its closing quote");
    }
    names.push_back(text.substr(pos + 1, end - pos - 1));
    if (names.back().empty()) throw InputError(where(path, line) + "empty file name ''");
    pos = end + 1;
  }
  return names;
}

// A value outside the range of any real pore or experiment.
void check_range(double value, double low, double high, const std::string& path, int line,
                 const std::string& what) {
  // Both ends are included: with limits of -10 and 10, a value of exactly 10 passes.
  if (value >= low && value <= high) return;
  // snprintf cuts a text that is too long instead of writing past the buffer.
  char text[160];
  std::snprintf(text, sizeof text, "%s %g is outside %g .. %g", what.c_str(), value, low, high);
  throw InputError(where(path, line) + text);
}

// A solver setting: 0 takes the default; otherwise it lies within its range (a low bound of 0
// is open).
void check_setting(double value, SettingRange range, const std::string& path, int line,
                   const std::string& what) {
  // With the range 0 .. 1e-3, a value of 1e-3 passes and -1e-5 is refused; with 1 .. 200, exactly
  // 1 passes and 0.5 is refused. Zero itself is let through by the next line in both cases.
  const bool above_low = range.low == 0.0 ? value > 0.0 : value >= range.low;
  if (value == 0.0 || (above_low && value <= range.high)) return;
  char text[200];
  std::snprintf(text, sizeof text, "%s %g is neither 0 (the default) nor within %g .. %g",
                what.c_str(), value, range.low, range.high);
  throw InputError(where(path, line) + text);
}

// Result files are written into the working directory and nowhere else.
void check_result_name(const std::string& name, const std::string& path, int line) {
  // Both kinds of slash are refused on every platform, so a run file is judged the same wherever
  // it is read.
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
    throw InputError(where(path, line) + "result file name '" + name +
                     "' must not contain a directory");
  }
}

// Values as %le writes them, separated by blanks.
std::string exponents(std::initializer_list<double> values) {
  std::string text;
  for (const double v : values) {
    if (!text.empty()) text += ' ';
    text += numtext::le(v);
  }
  return text;
}

// A run-file line with d for the exponent letter, ended.
std::string with_d(std::string line) {
  // The whole line is changed, not just its exponents, so only lines made of numbers may be
  // passed, never one with a file name.
  change_e_to_d(line);
  return line + '\n';
}

}  // namespace

// On failure `value` keeps what it held, so callers must look at the result before using it.
bool parse_number(const std::string& token, double& value) {
  const auto number = numtext::read_number(token, {.exponent_d = true, .refuse_underflow = true});
  if (number) value = *number;
  return number.has_value();
}

void change_e_to_d(std::string& line) {
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == 'e' || c == 'E'; }, 'd');
}

// The order of lines and fields must match read_run_text, which finds each value by its place
// alone. The settings are written as they stand, including a 0 that asks for a default.
std::string run_file_text(const RunFile& run, bool single_voltage) {
  std::string text = with_d(std::to_string(run.grid_intervals) + " " +
                            exponents({run.pore_radius, run.pore_length, run.cation_diffusion_cm2_s,
                                       run.anion_diffusion_cm2_s}));
  text += exponents({run.relative_permittivity, run.temperature_K}) + "\n";  // kept with its e
  text += with_d(exponents({run.ion1_internal_conc, run.ion2_internal_conc}));
  text += with_d(exponents({run.ion1_external_conc, run.ion2_external_conc}));
  if (single_voltage) {
    // The step also passes through with_d and is written as 1.0d0. For an initial voltage of 0.1
    // the line reads "1.000000d-01 1.000000d-01 1.0d0".
    text += with_d(exponents({run.initial_voltage, run.initial_voltage}) + " 1.0e0");
  } else {
    text += with_d(exponents({run.initial_voltage, run.final_voltage, run.voltage_step}));
  }
  text +=
      with_d(numtext::le(run.newton_tolerance) + " " + std::to_string(run.max_newton_iterations));
  // This line and the next do not go through with_d, which would turn the name "profile.k" into
  // "profild.k". The names must hold no single quote, since quoted_names would end them there.
  text += std::to_string(run.num_charge_points) + " '" + run.charge_file + "'\n";
  text += "'" + run.iv_file + "' '" + run.px_file + "' '" + run.cx_file + "'\n";
  return text;
}

// The exponents keep their e, which parse_number reads as well as d. Positions that differ only
// beyond the sixth decimal of the exponent form come out equal, which read_charge_text accepts.
std::string charge_file_text(std::span<const ChargePoint> points) {
  std::string text;
  for (const ChargePoint& p : points) {
    text += numtext::le(p.position) + ' ' + numtext::le(p.charge) + '\n';
  }
  return text;
}

RunFile read_run_file(const std::string& path) {
  const auto content = read_whole_file(path);
  if (!content) throw InputError("cannot open run file " + path);
  return read_run_text(*content, path);
}

RunFile read_run_text(std::string_view content, const std::string& path) {
  // Lines after the eighth are not looked at.
  std::vector<std::string> lines = lines_of(content, 8);
  if (lines.size() < 8) {
    throw InputError(where(path, static_cast<int>(lines.size()) + 1) +
                     "missing: the run file holds " + std::to_string(lines.size()) +
                     " of its 8 lines");
  }

  RunFile run;
  {
    const auto tokens = tokens_of(lines[0]);
    // The fields are counted here because the first is read apart from the others; numbers_of
    // would see only the remaining four.
    if (tokens.size() != 5) {
      throw InputError(where(path, 1) + "expected 5 fields (grid intervals, radius, length, " +
                       "two diffusion coefficients), found " + std::to_string(tokens.size()));
    }
    run.grid_intervals = whole_number(tokens[0], path, 1, "grid intervals");
    const auto v = numbers_of({tokens.begin() + 1, tokens.end()}, 4, path, 1,
                              "radius, length, diffusion coefficients");
    run.pore_radius = v[0];
    run.pore_length = v[1];
    run.cation_diffusion_cm2_s = v[2];
    run.anion_diffusion_cm2_s = v[3];
    // Tested before the ranges so that zero and negative sizes get their own message; sizes above
    // 0 but under kMinPoreSize_A are left to check_range.
    if (run.pore_radius <= 0.0 || run.pore_length <= 0.0) {
      throw InputError(where(path, 1) + "pore radius and length must be above 0 Å");
    }
    check_range(run.pore_radius, kMinPoreSize_A, kMaxPoreRadius_A, path, 1, "pore radius (Å)");
    check_range(run.pore_length, kMinPoreSize_A, kMaxPoreLength_A, path, 1, "pore length (Å)");
    // A 0 passes and stays 0 in the result: no default is filled in here, so whoever uses the
    // RunFile has to do it.
    check_setting(run.cation_diffusion_cm2_s, kDiffusionRange_cm2_s, path, 1,
                  "cation diffusion coefficient (cm2/s)");
    check_setting(run.anion_diffusion_cm2_s, kDiffusionRange_cm2_s, path, 1,
                  "anion diffusion coefficient (cm2/s)");
    check_setting(static_cast<double>(run.grid_intervals), kGridIntervalsRange, path, 1,
                  "grid intervals");
  }
  {
    const auto v = numbers_of(tokens_of(lines[1]), 2, path, 2, "dielectric constant, temperature");
    run.relative_permittivity = v[0];
    run.temperature_K = v[1];
    check_setting(run.relative_permittivity, kPermittivityRange, path, 2, "dielectric constant");
    check_setting(run.temperature_K, kTemperatureRange_K, path, 2, "temperature (K)");
  }
  for (int line : {3, 4}) {
    const auto v =
        numbers_of(tokens_of(lines[line - 1]), 2, path, line, "cation and anion concentrations");
    if (v[0] < 0.0 || v[1] < 0.0) {
      throw InputError(where(path, line) + "a concentration is below 0 M");
    }
    check_range(v[0], 0.0, kMaxConcentration_M, path, line, "cation concentration (M)");
    check_range(v[1], 0.0, kMaxConcentration_M, path, line, "anion concentration (M)");
    if (line == 3) {
      run.ion1_internal_conc = v[0];
      run.ion2_internal_conc = v[1];
    } else {
      run.ion1_external_conc = v[0];
      run.ion2_external_conc = v[1];
    }
  }
  {
    const auto v = numbers_of(tokens_of(lines[4]), 3, path, 5, "initial, final voltage, step");
    run.initial_voltage = v[0];
    run.final_voltage = v[1];
    run.voltage_step = v[2];
    check_range(run.initial_voltage, -kMaxVoltage_V, kMaxVoltage_V, path, 5, "initial voltage (V)");
    check_range(run.final_voltage, -kMaxVoltage_V, kMaxVoltage_V, path, 5, "final voltage (V)");
    // The step may be as large as the widest ramp, from -10 V to 10 V, which is 20 V. It may have
    // either sign.
    check_range(run.voltage_step, -2 * kMaxVoltage_V, 2 * kMaxVoltage_V, path, 5,
                "voltage step (V)");
  }
  {
    const auto tokens = tokens_of(lines[5]);
    if (tokens.size() != 2) {
      throw InputError(where(path, 6) + "expected 2 fields (tolerance, iterations), found " +
                       std::to_string(tokens.size()));
    }
    run.newton_tolerance = numbers_of({tokens[0]}, 1, path, 6, "tolerance")[0];
    run.max_newton_iterations = whole_number(tokens[1], path, 6, "iterations");
    check_setting(run.newton_tolerance, kToleranceRange, path, 6, "tolerance");
    check_setting(static_cast<double>(run.max_newton_iterations), kNewtonIterationsRange, path, 6,
                  "Newton iterations");
  }
  {
    const std::string& line = lines[6];
    const std::size_t quote = line.find('\'');
    // Without a quote, substr takes the whole line; the test for npos in the next condition then
    // refuses it, before `quote` is used as a start position.
    const auto count = tokens_of(line.substr(0, quote));
    if (count.size() != 1 || quote == std::string::npos) {
      throw InputError(where(path, 7) + "expected a count and a quoted charge file name");
    }
    run.num_charge_points = whole_number(count[0], path, 7, "charge points");
    const auto names = quoted_names(line, quote, path, 7);
    if (names.size() != 1) throw InputError(where(path, 7) + "expected one charge file name");
    run.charge_file = names[0];
  }
  {
    const auto names = quoted_names(lines[7], 0, path, 8);
    if (names.size() != 3) {
      throw InputError(where(path, 8) + "expected 3 quoted result file names, found " +
                       std::to_string(names.size()));
    }
    for (const auto& name : names) check_result_name(name, path, 8);
    // A result written over the run file or the charge profile would destroy the run's input.
    const std::string run_name = std::filesystem::path(path).filename().string();
    // Normalised so that "./profile.k" is recognised as "profile.k". Result names hold no
    // directory, so a charge file that lies in another directory matches none of them.
    const std::string charge_name =
        std::filesystem::path(run.charge_file).lexically_normal().string();
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == run_name || names[i] == charge_name) {
        throw InputError(where(path, 8) + "result file name '" + names[i] +
                         "' would overwrite the run's own " +
                         (names[i] == run_name ? "run file" : "charge file"));
      }
      // Comparing with the earlier names only covers each pair once.
      for (std::size_t j = 0; j < i; ++j) {
        if (names[i] == names[j]) {
          throw InputError(where(path, 8) + "result file name '" + names[i] + "' is given twice");
        }
      }
    }
    run.iv_file = names[0];
    run.px_file = names[1];
    run.cx_file = names[2];
  }
  return run;
}

std::vector<std::string> result_names(const std::string& path) {
  const auto content = read_whole_file(path);
  if (!content) return {};
  const std::vector<std::string> lines = lines_of(*content, 8);
  if (lines.size() < 8) return {};
  const std::string& text = lines[7];
  std::vector<std::string> names;
  try {
    names = quoted_names(text, 0, path, 8);
    for (const auto& name : names) check_result_name(name, path, 8);
  } catch (const InputError&) {
    return {};
  }
  if (names.size() != 3) return {};
  // A name that stands for the run file or the charge file is no result: it is kept.
  std::vector<std::string> inputs = {std::filesystem::path(path).filename().string()};
  try {
    const std::size_t quote = lines[6].find('\'');
    if (quote != std::string::npos) {
      for (const auto& name : quoted_names(lines[6], quote, path, 7)) {
        inputs.push_back(std::filesystem::path(name).lexically_normal().string());
      }
    }
  } catch (const InputError&) {
  }
  // Fewer than three names may remain, so the position of a name in the result does not tell which
  // of the three files it is.
  std::erase_if(names, [&inputs](const std::string& name) {
    return std::find(inputs.begin(), inputs.end(), name) != inputs.end();
  });
  return names;
}

std::vector<ChargePoint> read_charge_file(const std::string& path,
                                          std::vector<std::string>& notes) {
  const auto content = read_whole_file(path);
  if (!content) throw InputError("cannot open charge file " + path);
  return read_charge_text(*content, path, notes);
}

std::vector<ChargePoint> read_charge_text(std::string_view content, const std::string& path,
                                          std::vector<std::string>& notes) {
  std::vector<ChargePoint> points;
  int line = 0;
  // No limit on lines is set here, because blank lines do not count as points; the limit on points
  // is applied inside the loop.
  for (const std::string& text : lines_of(content, std::numeric_limits<std::size_t>::max())) {
    // Counted before blank lines are skipped, so that messages give the line number in the file.
    ++line;
    const auto tokens = tokens_of(text);
    if (tokens.empty()) continue;
    // Tested after the skipping of blank lines, so that blank lines after a full profile cause no
    // note, and before the parsing, so that whatever follows the last point allowed is ignored and
    // not refused as faulty.
    if (points.size() == static_cast<std::size_t>(kMaxChargePoints)) {
      notes.push_back(where(path, line) + "the profile holds at most " +
                      std::to_string(kMaxChargePoints) + " points; the rest is ignored");
      break;
    }
    const auto v = numbers_of(tokens, 2, path, line, "position, charge");
    // Equal positions pass, so a sudden change of charge can be given as two points at one place.
    if (!points.empty() && v[0] < points.back().position) {
      throw InputError(where(path, line) + "position " + tokens[0] +
                       " lies before the previous one");
    }
    check_range(v[1], -kMaxWallCharge_e, kMaxWallCharge_e, path, line, "charge (e)");
    points.push_back({v[0], v[1]});
  }
  // Reached by an empty file and by one that holds only blank lines or separators; a returned
  // profile therefore has at least one point.
  if (points.empty()) throw InputError("charge file " + path + " holds no points");
  return points;
}

}  // namespace kv::pnp
