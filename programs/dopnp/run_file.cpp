// Reading of run.k and of the charge-profile file.
#include "run_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kv::pnp {
namespace {

// Above this many intervals the grid would only cost memory and time without changing the result.
constexpr long kMaxGridIntervals = 100000;

// Every input fault is worded through this prefix, so the user can find the line; callers pass
// line numbers counted from 1.
std::string where(const std::string& path, int line) {
  return path + " line " + std::to_string(line) + ": ";
}

// Splits a line into tokens separated by blanks, tabs or commas.
std::vector<std::string> tokens_of(const std::string& line) {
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

// The field count is checked before any field is parsed, so a line that is too short or too long
// is reported as such and not as a bad number. On return the vector holds exactly `expected`
// finite values, which lets callers index it without a check.
std::vector<double> numbers_of(const std::vector<std::string>& tokens, std::size_t expected,
                               const std::string& path, int line, const std::string& what) {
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
  double value = 0.0;
  // The token is parsed as a floating-point number first, so "4e2" is accepted as 400 while
  // "400.5" is refused. The bound of 2e9 lies below 2^31 - 1, so the cast below fits even where
  // long has 32 bits.
  if (!parse_number(token, value) || value != std::floor(value) || std::abs(value) > 2e9) {
    throw InputError(where(path, line) + "'" + token + "' is not a whole number (" + what + ")");
  }
  return static_cast<long>(value);
}

// Reads the quoted names of a line ('ivfile.1' 'pxfile.1' ...), starting at `pos`.
std::vector<std::string> quoted_names(const std::string& text, std::size_t pos,
                                      const std::string& path, int line) {
  std::vector<std::string> names;
  while (true) {
    // Only blanks and tabs may stand between names; a comma, which tokens_of takes as a separator,
    // is refused here. Blanks inside the quotes belong to the name.
    pos = text.find_first_not_of(" \t", pos);
    if (pos == std::string::npos) break;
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
    // Continuing behind the closing quote keeps that quote from being taken as the opening one of
    // the next name.
    pos = end + 1;
  }
  return names;
}

// Result files are written into the working directory and nowhere else.
void check_result_name(const std::string& name, const std::string& path, int line) {
  // Both kinds of slash are refused on every platform. Only the three result names pass through
  // this check; the charge file may lie in another directory.
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
    throw InputError(where(path, line) + "result file name '" + name +
                     "' must not contain a directory");
  }
}

}  // namespace

// Accepts a token only when all of it is one finite decimal number. `value` may already be
// overwritten when false is returned, so callers must not use it then.
bool parse_number(const std::string& token, double& value) {
  if (token.empty()) return false;
  std::string text = token;
  for (char& c : text) {
    // Fortran writes double-precision exponents with a D, which strtod does not know: "1.5D-3" is
    // read as "1.5e-3".
    if (c == 'd' || c == 'D') c = 'e';
    // strtod would also take hexadecimal and named values; the files hold decimal numbers only.
    const bool allowed =
        (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
    if (!allowed) return false;
  }
  // strtod reports a range error through errno but never clears it, so a value left by an earlier
  // call would reject a good number. The end pointer catches leftovers such as the second sign in
  // "1-2".
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(value);
}

RunFile read_run_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw InputError("cannot open run file " + path);
  std::vector<std::string> lines;
  std::string text;
  // Stops after eight lines, so whatever follows them in the file is neither read nor checked. The
  // size test comes first so that no ninth line is fetched.
  while (lines.size() < 8 && std::getline(in, text)) {
    // getline leaves the carriage return of a CRLF file in place, and tokens_of would make it part
    // of the last number.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    lines.push_back(text);
  }
  if (lines.size() < 8) {
    throw InputError(where(path, static_cast<int>(lines.size()) + 1) +
                     "missing: the run file holds " + std::to_string(lines.size()) +
                     " of its 8 lines");
  }

  RunFile run;
  {
    const auto tokens = tokens_of(lines[0]);
    if (tokens.size() != 5) {
      throw InputError(where(path, 1) + "expected 5 fields (grid intervals, radius, length, " +
                       "two diffusion coefficients), found " + std::to_string(tokens.size()));
    }
    run.pnp_int1 = whole_number(tokens[0], path, 1, "grid intervals");
    // The first token has been taken as a whole number above; the other four are copied into a
    // list of their own so that numbers_of can check them together.
    const auto v = numbers_of({tokens.begin() + 1, tokens.end()}, 4, path, 1,
                              "radius, length, diffusion coefficients");
    run.pore_radius = v[0];
    run.pore_length = v[1];
    run.pnp_real1 = v[2];
    run.pnp_real2 = v[3];
    if (run.pore_radius <= 0.0 || run.pore_length <= 0.0) {
      throw InputError(where(path, 1) + "pore radius and length must be above 0 Å");
    }
    // Only the upper end is checked here; zero and negative counts pass on to the model setup.
    if (run.pnp_int1 > kMaxGridIntervals) {
      throw InputError(where(path, 1) + "more than " + std::to_string(kMaxGridIntervals) +
                       " grid intervals");
    }
  }
  {
    const auto v = numbers_of(tokens_of(lines[1]), 2, path, 2, "dielectric constant, temperature");
    run.pnp_real3 = v[0];
    run.pnp_real4 = v[1];
  }
  for (int line : {3, 4}) {
    const auto v =
        numbers_of(tokens_of(lines[line - 1]), 2, path, line, "cation and anion concentrations");
    if (v[0] < 0.0 || v[1] < 0.0) {
      throw InputError(where(path, line) + "a concentration is below 0 M");
    }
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
  }
  {
    const auto tokens = tokens_of(lines[5]);
    if (tokens.size() != 2) {
      throw InputError(where(path, 6) + "expected 2 fields (tolerance, iterations), found " +
                       std::to_string(tokens.size()));
    }
    run.pnp_real5 = numbers_of({tokens[0]}, 1, path, 6, "tolerance")[0];
    run.pnp_int2 = whole_number(tokens[1], path, 6, "iterations");
  }
  {
    const std::string& line = lines[6];
    const std::size_t quote = line.find('\'');
    // With no quote on the line, `quote` is npos and substr returns the whole line; the test below
    // then refuses it. For "12 'q.dat'" the count part is "12 " and the name is read from the
    // quote onwards.
    const auto count = tokens_of(line.substr(0, quote));
    if (count.size() != 1 || quote == std::string::npos) {
      throw InputError(where(path, 7) + "expected a count and a quoted charge file name");
    }
    // The announced count is only stored. run_dopnp compares it with the points actually read and
    // reports a difference without stopping.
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
    // Checked before any name is stored, because run_dopnp later overwrites or removes files under
    // these names.
    for (const auto& name : names) check_result_name(name, path, 8);
    run.iv_file = names[0];
    run.px_file = names[1];
    run.cx_file = names[2];
  }
  return run;
}

std::vector<std::string> result_names(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  for (int line = 1; line <= 8; ++line) {
    // This also covers a file that could not be opened, since the first getline then fails.
    if (!std::getline(in, text)) return {};
  }
  if (!text.empty() && text.back() == '\r') text.pop_back();
  try {
    auto names = quoted_names(text, 0, path, 8);
    for (const auto& name : names) check_result_name(name, path, 8);
    if (names.size() == 3) return names;
  } catch (const InputError&) {
  }
  return {};
}

std::vector<ChargePoint> read_charge_file(const std::string& path,
                                          std::vector<std::string>& notes) {
  std::ifstream in(path);
  if (!in) throw InputError("cannot open charge file " + path);
  std::vector<ChargePoint> points;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    // Blank lines are counted although they are skipped, so that the numbers in messages match the
    // file.
    ++line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const auto tokens = tokens_of(text);
    if (tokens.empty()) continue;
    // Tested before the line is parsed, so the surplus is cut off with a note even if it is
    // malformed. Trailing blank lines after a full profile cause no note, as they are skipped
    // above.
    if (points.size() == kMaxChargePoints) {
      notes.push_back(where(path, line) + "the profile holds at most " +
                      std::to_string(kMaxChargePoints) + " points; the rest is ignored");
      break;
    }
    const auto v = numbers_of(tokens, 2, path, line, "position, charge");
    // Positions may repeat but not go back; two points at the same position describe a step in the
    // charge.
    if (!points.empty() && v[0] < points.back().position) {
      throw InputError(where(path, line) + "position " + tokens[0] +
                       " lies before the previous one");
    }
    points.push_back({v[0], v[1]});
  }
  // The loop ends on a read error just as it does at the end of the file; without this test a
  // profile cut short by an error would be taken as complete.
  if (in.bad()) throw InputError(where(path, line + 1) + "read error");
  if (points.empty()) throw InputError("charge file " + path + " holds no points");
  return points;
}

}  // namespace kv::pnp
