// Reading and cross-checking the three input files, computing the curve and writing the
// result file of the barrier solver.
#include "s3noftv2/barrier_files.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string_view>
#include <system_error>

#include "io/text_file.h"
#include "runs/run_request.h"
#include "s3noftv2/number_fields.h"

namespace kv::barrier {
namespace {

// Limits beyond any real channel or experiment; values outside them are refused on reading.
constexpr double kMaxEnergy_kT = 1000.0;  // barriers of 500 kT shut an ion out
// The fault messages for positions, valences, voltages and concentrations spell out their limits
// as text, so a changed value here needs its message changed too. The energy message is built from
// its constant.
constexpr double kMaxPosition = 10.0;     // electrical distances are fractions of the field
constexpr double kMaxValence = 10.0;
constexpr double kMaxVoltage_mV = 10000.0;
constexpr double kMaxConcentration_mM = 100000.0;
// The data files hold concentrations in mM, the parameter list in M.
constexpr double kMillimolarPerMolar = 1000.0;

// An empty file is not an error at this level: it has no lines and an empty `error`, and the first
// line asked of it is then reported as missing.
struct TextFile {
  std::vector<std::string> lines;  // without their line ends
  std::string error;               // why the file could not be read, empty when it was
};

TextFile lines_of(std::string_view text);

// Reads the whole file before splitting it, so that a failure part-way gives an error and never a
// shortened list of lines. Failures are returned in `error`, not thrown.
TextFile read_lines(const std::filesystem::path& path) {
  TextFile file;
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (!stream) {
    file.error = std::string("cannot open: ") + std::strerror(errno);
    return file;
  }
  std::string text;
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, count);
  const bool failed = std::ferror(stream) != 0;
  // Saved before fclose, which may set errno itself and so replace the reason for the failed read.
  const int read_errno = errno;
  std::fclose(stream);
  if (failed) {
    file.error = std::string("cannot read: ") + std::strerror(read_errno);
    return file;
  }
  return lines_of(text);
}

// A final line end does not start another line: "a\nb\n" and "a\nb" both give two lines, while
// "a\n\n" gives "a" and an empty line. Only '\n' divides lines; a carriage return stays in the
// text handed to parse_number_line.
TextFile lines_of(std::string_view text) {
  TextFile file;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    file.lines.emplace_back(text.substr(start, end - start));
    // For a last line without a line end, `end` is the size of the text, so `start` moves past it
    // and the loop stops.
    start = end + 1;
  }
  return file;
}

// A fault or the numbers of one line, which must hold `count` numbers (any count >= 1 when
// count is 0).
struct LineNumbers {
  // Filled only when `fault` is empty, so callers test the fault before they index the numbers.
  std::vector<double> numbers;
  std::optional<InputFault> fault;
};

// `index` counts from 0 and the reported line number from 1. `content` describes the expected line
// and is used only in messages; where it names a number of fields, it has to be kept in step with
// `count`.
LineNumbers numbers_on_line(const char* file_name, const TextFile& file, std::size_t index,
                            std::size_t count, const char* content) {
  LineNumbers result;
  const int line_number = static_cast<int>(index) + 1;
  // A line past the end becomes a fault here, which is why read_constants can ask for its seven
  // lines without looking at the length of the file.
  if (index >= file.lines.size()) {
    result.fault = InputFault{file_name, line_number,
                              std::string("missing (expected ") + content + "); the file has " +
                                  std::to_string(file.lines.size()) + " lines"};
    return result;
  }
  NumberLine parsed = parse_number_line(file.lines[index]);
  if (!parsed.error.empty()) {
    result.fault = InputFault{file_name, line_number, parsed.error + " (expected " + content + ")"};
    return result;
  }
  const bool count_ok = count == 0 ? !parsed.numbers.empty() : parsed.numbers.size() == count;
  if (!count_ok) {
    result.fault = InputFault{
        file_name, line_number,
        "holds " + std::to_string(parsed.numbers.size()) + " numbers, expected " + content};
    return result;
  }
  result.numbers = std::move(parsed.numbers);
  return result;
}

// icons.dat: energies of ion 1, energies of ion 2, positions, valences, two lines of fixed
// values the model does not use, and the number of voltage points.
std::optional<InputFault> read_constants(const TextFile& file, BarrierModel& model,
                                         int& point_count) {
  static const char* const contents[7] = {"3: outer barrier, well, inner barrier of ion 1 (kT)",
                                          "3: outer barrier, well, inner barrier of ion 2 (kT)",
                                          "3: positions of outer barrier, well, inner barrier",
                                          "3: valences of ions 1, 2, 3",
                                          "numbers only",
                                          "numbers only",
                                          "1: the number of voltage points"};
  static const std::size_t counts[7] = {3, 3, 3, 3, 0, 0, 1};
  std::vector<double> values[7];
  for (std::size_t i = 0; i < 7; ++i) {
    LineNumbers line = numbers_on_line(kConstantsFile, file, i, counts[i], contents[i]);
    if (line.fault) return line.fault;
    values[i] = std::move(line.numbers);
  }
  // The limits themselves are allowed: an energy of exactly 1000 or -1000 kT passes.
  const auto outside = [](const std::vector<double>& line, double limit) {
    return std::any_of(line.begin(), line.end(), [limit](double v) { return std::abs(v) > limit; });
  };
  for (std::size_t i : {0u, 1u}) {
    if (outside(values[i], kMaxEnergy_kT)) {
      return InputFault{kConstantsFile, static_cast<int>(i) + 1,
                        "an energy lies outside -" + std::to_string(int(kMaxEnergy_kT)) + " .. " +
                            std::to_string(int(kMaxEnergy_kT)) + " kT"};
    }
  }
  if (outside(values[2], kMaxPosition)) {
    return InputFault{kConstantsFile, 3, "a position lies outside -10 .. 10"};
  }
  if (outside(values[3], kMaxValence)) {
    return InputFault{kConstantsFile, 4, "a valence lies outside -10 .. 10"};
  }
  // The lines as the barrier state they were written from, mapped as a run maps it.
  BarrierParams state;
  state.barrier_ga1 = values[0][0], state.barrier_ga2 = values[0][1];
  state.barrier_ga3 = values[0][2];
  state.barrier_gb1 = values[1][0], state.barrier_gb2 = values[1][1];
  state.barrier_gb3 = values[1][2];
  state.barrier_dd2 = values[2][0], state.barrier_dd3 = values[2][1];
  state.barrier_dd4 = values[2][2];
  state.barrier_valence1 = values[3][0], state.barrier_valence2 = values[3][1];
  state.barrier_valence3 = values[3][2];
  model = barrier_model_of(state, kTemperature);
  const double count = values[6][0];
  // Range and wholeness are tested on the double, before the cast, because converting a value too
  // large for int is undefined. A count of 0 is accepted; read_voltages then reads no lines.
  if (count < 0.0 || count > 1e6 || count != std::floor(count)) {
    return InputFault{kConstantsFile, 7,
                      "the number of voltage points is not a whole number "
                      "from 0 to 1000000"};
  }
  point_count = static_cast<int>(count);
  return std::nullopt;
}

// thedat.dat: one line per voltage: mV, 0.0, external ion 1, external ion 2, internal ion 1,
// internal ion 2 (mM). Only the first point_count lines are read.
std::optional<InputFault> read_voltages(const TextFile& file, int point_count,
                                        std::vector<VoltagePoint>& points) {
  for (int i = 0; i < point_count; ++i) {
    // Tested here and not left to numbers_on_line, so that the message can say which file
    // announced the missing points.
    if (static_cast<std::size_t>(i) >= file.lines.size()) {
      return InputFault{kVoltageFile, i + 1,
                        "missing: " + std::string(kConstantsFile) + " announces " +
                            std::to_string(point_count) + " voltage points, the file holds " +
                            std::to_string(file.lines.size()) + " lines"};
    }
    LineNumbers line =
        numbers_on_line(kVoltageFile, file, i, 6, "6: voltage (mV), 0.0, four concentrations (mM)");
    if (line.fault) return line.fault;
    const std::vector<double>& v = line.numbers;
    // Of the six fields, the second must be a number, but its value is not looked at.
    if (std::abs(v[0]) > kMaxVoltage_mV) {
      return InputFault{kVoltageFile, i + 1, "the voltage lies outside -10000 .. 10000 mV"};
    }
    // `field` counts from 0 and the message from 1: a negative v[2], the external concentration of
    // ion 1, is reported as field 3.
    for (int field = 2; field < 6; ++field) {
      if (v[field] < 0.0) {
        return InputFault{kVoltageFile, i + 1,
                          "concentration in field " + std::to_string(field + 1) + " is negative"};
      }
      if (v[field] > kMaxConcentration_mM) {
        return InputFault{
            kVoltageFile, i + 1,
            "concentration in field " + std::to_string(field + 1) + " is above 100000 mM"};
      }
    }
    // The baths (mM) as the parameter list (M) they were written from.
    ParamList baths;
    // 150 mM in the file becomes 0.15 M in the list, from which barrier_solutions makes the
    // concentrations of this voltage.
    baths.ion1_external_conc = v[2] / kMillimolarPerMolar;
    baths.ion2_external_conc = v[3] / kMillimolarPerMolar;
    baths.ion1_internal_conc = v[4] / kMillimolarPerMolar;
    baths.ion2_internal_conc = v[5] / kMillimolarPerMolar;
    // Points are added in line order without gaps, so points[i] always comes from line i + 1.
    // check_concentrations and compute_curve rely on this to name the line in their messages.
    points.push_back(VoltagePoint{v[0], barrier_solutions(baths)});
  }
  return std::nullopt;
}

// The concentrations as %lf wrote them twice from the same value agree to its last digit.
bool agrees(double a, double b) {
  // %lf prints six decimals, so one unit in the last digit is 1e-6, and 1.5e-6 lets through one
  // unit but not two. At 100 mM the relative term adds 1e-7: 100.000001 agrees with 100, but
  // 100.000002 does not, as 2e-6 is above 1.6e-6. The relative term covers rounding in large
  // values, including that of the conversion to M and back.
  return std::abs(a - b) <= 1.5e-6 + 1e-9 * std::max(std::abs(a), std::abs(b));
}

// oithe.dat: for every point a line for the outside (side 1) and one for the inside (side 2):
// index, side, 0.00, ion-1 and ion-2 concentration (mM), 1.0. It repeats what thedat.dat
// holds; the model uses thedat.dat, and a disagreement becomes a warning.
std::optional<InputFault> check_concentrations(const TextFile& file,
                                               const std::vector<VoltagePoint>& points,
                                               std::vector<std::string>& warnings) {
  int disagreeing = 0;
  std::string first_disagreement;
  // The division drops an unpaired last line: 5 lines hold 2 pairs, and the fifth is not examined.
  const std::size_t pairs_held = file.lines.size() / 2;
  for (std::size_t i = 0; i < points.size() && i < pairs_held; ++i) {
    for (std::size_t side = 1; side <= 2; ++side) {
      const std::size_t index = 2 * i + side - 1;
      LineNumbers line =
          numbers_on_line(kConcentrationFile, file, index, 6,
                          "6: point index, side, 0.00, two concentrations (mM), 1.0");
      if (line.fault) return line.fault;
      const std::vector<double>& v = line.numbers;
      const Solutions& s = points[i].solutions;
      const double ion1 = side == 1 ? s.ion1_external_mM : s.ion1_internal_mM;
      const double ion2 = side == 1 ? s.ion2_external_mM : s.ion2_internal_mM;
      // Index and side are compared exactly, since both are small whole numbers. They catch lines
      // in the wrong order even where the concentrations happen to be equal.
      const bool same = v[0] == static_cast<double>(i + 1) && v[1] == static_cast<double>(side) &&
                        agrees(v[3], ion1) && agrees(v[4], ion2);
      if (same) continue;
      // Only the first disagreement is worded in full; the later ones are just counted, so a file
      // from another run gives a few warnings and not one for every line.
      if (++disagreeing == 1) {
        char text[320];
        std::snprintf(text, sizeof text,
                      "%s line %zu: point %g side %g with %g and %g mM disagrees with %s line "
                      "%zu (point %zu side %zu with %g and %g mM)",
                      kConcentrationFile, index + 1, v[0], v[1], v[3], v[4], kVoltageFile, i + 1,
                      i + 1, side, ion1, ion2);
        first_disagreement = text;
      }
    }
  }
  if (disagreeing > 0) {
    warnings.push_back(first_disagreement);
    if (disagreeing > 1) {
      warnings.push_back(std::to_string(disagreeing) + " lines of " + kConcentrationFile +
                         " disagree with " + kVoltageFile);
    }
  }
  // Too few pairs is a warning because the values are not needed for the model. Pairs beyond the
  // last voltage point are ignored without one.
  if (pairs_held < points.size()) {
    warnings.push_back(std::string(kConcentrationFile) + " holds " + std::to_string(pairs_held) +
                       " pairs of lines for " + std::to_string(points.size()) + " voltage points");
  }
  if (disagreeing > 0 || pairs_held < points.size()) {
    warnings.push_back(std::string("the concentrations of ") + kVoltageFile + " are used");
  }
  return std::nullopt;
}

// Clearing the input keeps the rule that a reading holds either an input or a fault; run_s3noftv2
// tests only `input` to tell which.
void fail(InputReading& reading, InputFault fault) {
  reading.input.reset();
  reading.fault = std::move(fault);
}

}  // namespace

std::string InputFault::message() const {
  if (line <= 0) return file + ": " + what;
  return file + " line " + std::to_string(line) + ": " + what;
}

namespace {

// The order matters: the constants give the number of voltage lines to read, and the voltage
// points are what the concentrations are checked against. The first fault ends the reading.
InputReading read_input_files(const TextFile& constants, const TextFile& voltages,
                              const TextFile& concentrations) {
  InputReading reading;
  // All three files must be readable, even the concentrations, which are only cross-checked. Doing
  // this first reports a file that cannot be opened by its reason and not as missing lines.
  for (const auto& [name, file] :
       {std::pair{kConstantsFile, &constants}, std::pair{kVoltageFile, &voltages},
        std::pair{kConcentrationFile, &concentrations}}) {
    if (!file->error.empty()) {
      fail(reading, InputFault{name, 0, file->error});
      return reading;
    }
  }
  BarrierInput input;
  int point_count = 0;
  if (auto fault = read_constants(constants, input.model, point_count)) {
    fail(reading, *fault);
    return reading;
  }
  if (auto fault = read_voltages(voltages, point_count, input.points)) {
    fail(reading, *fault);
    return reading;
  }
  if (auto fault = check_concentrations(concentrations, input.points, reading.warnings)) {
    fail(reading, *fault);
    return reading;
  }
  // The input is handed over only after the last check, so a caller never sees one filled in part.
  reading.input = std::move(input);
  return reading;
}

}  // namespace

InputReading read_barrier_input(const std::filesystem::path& directory) {
  return read_input_files(read_lines(directory / kConstantsFile),
                          read_lines(directory / kVoltageFile),
                          read_lines(directory / kConcentrationFile));
}

// The same reading as from a directory, for texts already in memory. Faults still carry the usual
// file names, and the check for unreadable files has nothing to report.
InputReading read_barrier_texts(std::string_view constants, std::string_view voltages,
                                std::string_view concentrations) {
  return read_input_files(lines_of(constants), lines_of(voltages), lines_of(concentrations));
}

Curve compute_curve(const BarrierInput& input) {
  BarrierCurve solved = solve_barrier_curve(input);
  Curve curve;
  curve.points = std::move(solved.points);
  if (solved.nonfinite_point) {
    curve.fault = InputFault{kVoltageFile, static_cast<int>(*solved.nonfinite_point) + 1,
                             "the model has no finite result at this voltage (energies, "
                             "valences or voltage out of physical range)"};
  }
  return curve;
}

std::string format_result_line(const CurvePoint& point) {
  // Adding 0.0 turns a negative zero into 0, so no "-0.000000e+00" appears.
  const SteadyState& s = point.state;
  char line[128];
  // The blank in "% e" keeps a column for the sign, so positive and negative values line up. A
  // value with a two-digit exponent, such as " 1.500000e+00", takes 13 characters, the width of
  // the headings in write_results.
  std::snprintf(line, sizeof line, "% e % e % e % e % e\n", point.voltage_mV + 0.0,
                s.occupancy + 0.0, s.net_current_pA + 0.0, s.ion1_current_pA + 0.0,
                s.ion2_current_pA + 0.0);
  return line;
}

// Returns an empty string on success and the message to show otherwise. The whole text is built in
// memory first and handed to write_file in one call.
std::string write_results(const std::filesystem::path& directory, const Curve& curve) {
  const std::filesystem::path final_path = directory / kResultFile;
  char header[128];
  std::snprintf(header, sizeof header, "two-ion 2-barrier 1-site model, T = %.2f K, %zu voltages\n",
                kTemperature, curve.points.size());
  std::string text = header;
  // The buffer is used again for the headings; the title line has already been copied into `text`.
  std::snprintf(header, sizeof header, "%-13s %-13s %-13s %-13s %s\n", " V (mV)", " occupancy",
                " I net (pA)", " I ion1 (pA)", " I ion2 (pA)");
  text += header;
  for (const CurvePoint& point : curve.points) text += format_result_line(point);
  std::string reason;
  if (textio::write_file(final_path.string(), text, &reason)) return {};
  return textio::write_failure("result file", final_path.string(), reason);
}

// Returns 0 when the result file was written and 1 for any fault in reading, solving or writing.
// Warnings alone do not change the status.
int run_s3noftv2(const std::filesystem::path& directory, std::ostream& err) {
  // An othe1.dat found after the run must come from this run.
  std::error_code ignored;
  // The error_code form does not throw, and an old result that does not exist is no error. It
  // stands before the reading so that each early return below leaves no older file behind,
  // provided the removal worked.
  std::filesystem::remove(directory / kResultFile, ignored);

  const InputReading reading = read_barrier_input(directory);
  for (const std::string& warning : reading.warnings) {
    err << "s3noftv2: warning: " << warning << '\n';
  }
  if (!reading.input) {
    err << "s3noftv2: " << reading.fault.message() << "; no results written\n";
    return 1;
  }
  const Curve curve = compute_curve(*reading.input);
  // One voltage without a finite result discards the whole curve, so a result file never holds
  // only some of the voltages.
  if (curve.fault) {
    err << "s3noftv2: " << curve.fault->message() << "; no results written\n";
    return 1;
  }
  if (const std::string failure = write_results(directory, curve); !failure.empty()) {
    err << "s3noftv2: " << failure << '\n';
    return 1;
  }
  return 0;
}

}  // namespace kv::barrier
