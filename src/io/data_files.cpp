/*
 * Reads measured curves from text into the measured store, and writes measured and simulated
 * curves out as text. An import loads the file into memory, takes the curve type from the header,
 * classifies each line, checks its values against physical limits and stores the points one by
 * one. Points enter the store while reading goes on, so the count and flags set at the end decide
 * whether they form a curve. The type fixes the column layout for reading and writing alike, and
 * both sides must agree on it. Files carry volts and the store millivolts, so voltages are
 * converted on the way in and out.
 */
#include "io/data_files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "io/number_text.h"
#include "io/text_file.h"
#include "io/value_limits.h"

namespace kv {
namespace {

constexpr int kMinimumPoints = kMinimumMeasuredPoints;
constexpr double kMillivoltsPerVolt = 1000.0;
constexpr std::size_t kMaxColumns = 7;  // voltage, up to four values and two SDs

using LineValues = std::array<float, kMaxColumns>;

// Columns of a data line, voltage included, for each measured curve type.
int column_count(std::uint8_t type) {
  switch (type) {
    case RAW_WOOD:
      return 3;
    case RAW_MVPA:
      return 2;
    // Both flux types have the voltage and three fluxes; export_iv_curve fills the third with 0.0
    // for a two-ion curve.
    case RAW_FLX3:
    case RAW_FLX4:
      return 4;
    case RAW_MULTWOOD:
      return 5;
    default:
      return 0;
  }
}

// SD columns follow the type's own: one for the current, and one for the blocked current where
// the type has it.
int sd_column_count(std::uint8_t type) {
  switch (type) {
    case RAW_MVPA:
      return 1;
    case RAW_WOOD:
    case RAW_MULTWOOD:
      return 2;
    default:
      return 0;
  }
}

// The header's second word "SD" announces the SD columns ("MVPA SD", "WOODHULL SD"); readers
// that compare only the header's first word read such a file as before.
bool header_announces_sd(std::string_view header) {
  // The first word ends at a blank or tab, so a one-word header has no second word and announces
  // nothing.
  const std::size_t word_end = header.find_first_of(" \t");
  if (word_end == std::string_view::npos) return false;
  const std::size_t begin = header.find_first_not_of(" \t", word_end);
  if (begin == std::string_view::npos) return false;
  // A carriage return also ends the word, so "MVPA SD\r" from a file with CRLF line ends still
  // matches, while "MVPA SDX" does not.
  std::size_t end = header.find_first_of(" \t\r", begin);
  if (end == std::string_view::npos) end = header.size();
  return header.substr(begin, end - begin) == "SD";
}

std::uint8_t header_type(std::string_view header) {
  // Only the beginning is compared, so "WOODHULL" counts as WOOD. "MULTWOOD" does not begin with
  // "WOOD", so the order of these tests does not matter. A header with a leading blank matches
  // none of them.
  if (header.starts_with("WOOD")) return RAW_WOOD;
  if (header.starts_with("MVPA")) return RAW_MVPA;
  if (header.starts_with("FLX3")) return RAW_FLX3;
  if (header.starts_with("FLX4")) return RAW_FLX4;
  if (header.starts_with("MULTWOOD")) return RAW_MULTWOOD;
  return RAW_NONE;
}

enum class LineKind {
  Blank,      // nothing but white space: passed over
  NoNumber,   // the line does not begin with a number: the data end here
  Partial,    // fewer usable values than the type needs: passed over
  NotFinite,  // every value there, but one is nan, inf or beyond single precision: left out
  Point,
};

// Scans "%f, %f, ...": a comma right after each number, any white space after the comma.
// `converted_out` receives the number of values converted.
LineKind scan_data_line(std::string_view line, int columns, LineValues& values,
                        int* converted_out = nullptr) {
  if (numtext::skip_space(line, 0) == line.size()) return LineKind::Blank;
  std::size_t pos = 0;
  int converted = 0;
  bool all_finite = true;
  for (int k = 0; k < columns; ++k) {
    if (k > 0) {
      // The comma must touch the number before it: "0.1, 2" gives two values, but "0.1 , 2" stops
      // after one.
      if (pos >= line.size() || line[pos] != ',') break;
      ++pos;
    }
    const numtext::Scan scan = numtext::scan_float(line, pos, values[static_cast<std::size_t>(k)]);
    if (!scan.converted) break;
    // A number out of range still counts as converted and the scan goes on, so the line ends up as
    // NotFinite and not as Partial.
    all_finite = all_finite && scan.in_range;
    pos = scan.end;
    ++converted;
  }
  if (converted_out != nullptr) *converted_out = converted;
  // The order of these tests matters: a line that is too short is Partial even if one of its
  // values is nan. Text after the last wanted column is not looked at, so "0.1, 2, 9" is a point
  // when two columns are asked for.
  if (converted == 0) return LineKind::NoNumber;
  if (converted < columns) return LineKind::Partial;
  if (!all_finite) return LineKind::NotFinite;
  return LineKind::Point;
}

std::string number_text(double value) {
  // "%g" gives six significant digits and at most 13 characters, as in "-1.23457e+308", so the
  // buffer has room to spare.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

// The first value of a point beyond the physical limits of its column, described; nothing
// when every value is within them. Fluxes have no limit of their own.
std::optional<std::string> beyond_limits(std::uint8_t type, const LineValues& v) {
  struct Limit {
    const char* column;
    double low, high;
    const char* unit;
  };
  const Limit voltage{"voltage", -kMaxVoltage_V, kMaxVoltage_V, "V"};
  const Limit current{"current", -kMaxCurrent_pA, kMaxCurrent_pA, "pA"};
  const Limit blocked{"blocked current", -kMaxCurrent_pA, kMaxCurrent_pA, "pA"};
  const Limit internal{"internal blocker concentration", 0.0, kMaxConcentration_M, "M"};
  const Limit external{"external blocker concentration", 0.0, kMaxConcentration_M, "M"};
  // The limits stand in the order of the file's columns, because index k picks both the limit and
  // the value v[k], and the message reports it as column k + 1. The flux types keep just the
  // voltage limit.
  std::vector<Limit> limits = {voltage};
  if (type == RAW_MVPA) limits = {voltage, current};
  if (type == RAW_WOOD) limits = {voltage, current, blocked};
  if (type == RAW_MULTWOOD) limits = {voltage, current, blocked, internal, external};
  for (std::size_t k = 0; k < limits.size(); ++k) {
    const Limit& l = limits[k];
    // The test asks whether the value is inside, bounds included, so a NaN would fail it and be
    // reported instead of slipping through.
    if (v[k] >= l.low && v[k] <= l.high) continue;
    return "the " + std::string(l.column) + " " + number_text(v[k]) + " " + l.unit + " (column " +
           std::to_string(k + 1) + ") lies outside " + number_text(l.low) + " to " +
           number_text(l.high) + " " + l.unit;
  }
  return std::nullopt;
}

// Files hold volts; the store holds millivolts in single precision.
float millivolts(float volts) {
  // Multiplying in double rounds to single precision only once: the float nearest 0.1 V becomes
  // exactly 100 mV. volts_reading_back_as relies on this same rounding.
  return static_cast<float>(static_cast<double>(volts) * kMillivoltsPerVolt);
}

void store_point(MeasuredStore& s, std::uint8_t type, std::size_t n, const LineValues& v) {
  // Fills only the columns the type has; the other arrays keep what an earlier curve left there.
  // The index n must be below the store's capacity, which the loop in import_iv_text ensures.
  s.data_voltage[n] = millivolts(v[0]);
  switch (type) {
    case RAW_WOOD:
      s.data_current[n] = v[1];
      s.data_blocked_current[n] = v[2];
      break;
    case RAW_MVPA:
      s.data_current[n] = v[1];
      break;
    case RAW_FLX3:
    case RAW_FLX4:
      s.data_flux1[n] = v[1];
      s.data_flux2[n] = v[2];
      s.data_flux3[n] = v[3];
      break;
    case RAW_MULTWOOD:
      s.data_current[n] = v[1];
      s.data_blocked_current[n] = v[2];
      s.data_conc_internal[n] = v[3];
      s.data_conc_external[n] = v[4];
      break;
    default:
      break;
  }
}

std::string bracketed(std::string_view message, const std::string& path) {
  return std::string(message) + " [" + path + "]. \n";
}

// The float of volts whose reading (volts x 1000 in single precision) gives back these
// millivolts, where one exists; otherwise the nearest.
float volts_reading_back_as(float target_mV) {
  const float nearest = static_cast<float>(static_cast<double>(target_mV) / kMillivoltsPerVolt);
  // Exact comparison is intended here: the aim is to get the very same float back, not a close
  // one.
  if (millivolts(nearest) == target_mV) return nearest;
  float below = nearest, above = nearest;
  // Rounding after the division can land a float or so beside the one wanted, so up to four
  // neighbours on each side are tried, nearest first.
  for (int step = 0; step < 4; ++step) {
    below = std::nextafter(below, -std::numeric_limits<float>::infinity());
    if (millivolts(below) == target_mV) return below;
    above = std::nextafter(above, std::numeric_limits<float>::infinity());
    if (millivolts(above) == target_mV) return above;
  }
  return nearest;
}

}  // namespace

ImportOutcome import_iv_curve(ModelState& state, const std::string& path) {
  const std::optional<std::string> content = textio::read_file(path);
  // An unreadable file returns before the store is touched, so the curve held so far stays and
  // is_store_read remains false.
  if (!content) {
    ImportOutcome outcome;
    outcome.messages.console(bracketed("Error Reading Raw Data IV curve", path));
    return outcome;
  }
  ImportOutcome outcome = import_iv_text(state, *content, path);
  // Content that fills the read limit is taken as cut off. The check is skipped when the point
  // limit was already reported, so the user gets one message about it. The shift by 20 turns bytes
  // into MB.
  if (!outcome.is_truncated && content->size() >= textio::kMaxFileBytes) {
    outcome.is_truncated = true;
    outcome.messages.console(path + ": only the first " +
                             std::to_string(textio::kMaxFileBytes >> 20) +
                             " MB of the file were read\n");
  }
  return outcome;
}

namespace {

// The line number of the first point after the cursor, counting on from `line_number`;
// nothing when no line after it is a point. Text after the last point (a note, a table
// footer) ends a curve; text with points after it is a damaged or mixed file.
std::optional<std::size_t> next_point_line(textio::Cursor c, int columns,
                                           std::size_t line_number) {
  // The cursor was passed by value, so looking ahead does not move the caller's own position in
  // the text.
  LineValues values{};
  while (const std::optional<std::string_view> line = c.line()) {
    ++line_number;
    if (scan_data_line(*line, columns, values) == LineKind::Point) return line_number;
  }
  return std::nullopt;
}

std::string quoted_line(std::string_view line) {
  constexpr std::size_t kShown = 40;
  // The line is cut to 40 characters for the message, and the ending is chosen by the full length:
  // a line of 60 characters shows its first 40 followed by "...".
  std::string text(line.substr(0, kShown));
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return "\"" + text + (line.size() > kShown ? "...\"" : "\"");
}

}  // namespace

ImportOutcome import_iv_text(ModelState& s, std::string_view content, const std::string& path) {
  ImportOutcome outcome;
  textio::Cursor c(content);
  // The whole first line is the header, however long; only its beginning names the type.
  const std::string_view header = c.line().value_or(std::string_view{});
  const std::uint8_t type = header_type(header);
  // An unknown header leaves the store as it was. Past this point the old curve is given up, even
  // when the new one turns out to be unusable.
  if (type == RAW_NONE) {
    outcome.messages.console("Error in read_parameters: Wrong filetype\n\r");
    return outcome;
  }

  const int columns = column_count(type);
  const int sd_columns = header_announces_sd(header) ? sd_column_count(type) : 0;
  // Cleared here and set again with each stored point, so a file with a good header but no points
  // leaves no type behind.
  s.RAWDATATYPE = RAW_NONE;
  std::size_t n = 0;
  std::size_t points_without_sd = 0;
  LineValues values{};
  std::size_t line_number = 1;
  std::size_t not_finite = 0, first_not_finite = 0;
  std::size_t partial = 0, first_partial = 0;
  // A refusal is held back until the notes on skipped lines are out; only then does it discard the
  // points.
  std::optional<std::string> refusal;
  while (n < static_cast<std::size_t>(kMaxDataPoints)) {
    const std::optional<std::string_view> line = c.line();
    if (!line) break;
    ++line_number;
    int converted = 0;
    // The first scan asks for the SD columns too, and `converted` keeps its count. The second scan
    // below does not update it, which is how has_sd can later tell that SDs were missing.
    LineKind kind = scan_data_line(*line, columns + sd_columns, values, &converted);
    // The SD columns may be missing on a line; the type's own columns must be there.
    if (kind == LineKind::Partial && sd_columns > 0 && converted >= columns)
      kind = scan_data_line(*line, columns, values);
    if (kind == LineKind::NoNumber) {
      // The look-ahead asks for the type's own columns only, so a later point without SDs also
      // counts as a point. Finding none makes this line plain closing text, and the points read so
      // far stand.
      if (const auto next = next_point_line(c, columns, line_number)) {
        refusal = path + ": line " + std::to_string(line_number) + ": " + quoted_line(*line) +
                  " is not a point, yet points follow it (line " + std::to_string(*next) +
                  "); the curve is not read\n";
      }
      break;
    }
    // The increment runs only for a line of this kind, and the test on the old count keeps the
    // number of the first such line. The next statement does the same for values that are not
    // finite.
    if (kind == LineKind::Partial && partial++ == 0) first_partial = line_number;
    if (kind == LineKind::NotFinite && not_finite++ == 0) first_not_finite = line_number;
    if (kind != LineKind::Point) continue;
    // A finite value beyond its limit refuses the whole curve, unlike a nan or a short line, which
    // costs only that line.
    if (std::optional<std::string> fault = beyond_limits(type, values)) {
      refusal = path + ": line " + std::to_string(line_number) + ": " + *fault +
                "; the curve is not read\n";
      break;
    }
    store_point(s, type, n, values);
    if (sd_columns > 0) {
      // The SDs are taken only when the line gives them all. For a WOOD curve with SDs, "0.1, 5,
      // 3, 0.2" has four of five values, so both SDs are stored as 0 and the 0.2 is dropped.
      const bool has_sd = converted >= columns + sd_columns;
      const auto sd = [&](int k) {
        const float v = has_sd ? values[static_cast<std::size_t>(columns + k)] : 0.0f;
        // Zero stands for "no standard deviation", so a negative one is stored as 0 too and
        // counted in points_without_sd.
        return std::isfinite(v) && v > 0.0f ? v : 0.0f;
      };
      s.data_current_sd[n] = sd(0);
      s.data_blocked_current_sd[n] = sd_columns > 1 ? sd(1) : 0.0f;
      if (s.data_current_sd[n] == 0.0f || (sd_columns > 1 && s.data_blocked_current_sd[n] == 0.0f))
        ++points_without_sd;
    }
    s.RAWDATATYPE = type;
    ++n;
  }
  // Without announced SDs the SD arrays are not written and may hold older values; this flag tells
  // whether they belong to the curve.
  s.RAWDATASD = sd_columns > 0 ? 1 : 0;
  if (sd_columns > 0 && points_without_sd > 0) {
    outcome.messages.console(path + ": " + std::to_string(points_without_sd) +
                             " points have no standard deviation above 0 (sd weights refuse "
                             "such a curve)\n");
  }

  if (n == static_cast<std::size_t>(kMaxDataPoints)) {
    // Points beyond the capacity of the store are left out; the user is told so.
    LineValues rest{};
    // The loop above stopped at capacity without looking further, so the rest is searched for one
    // more point. Blank or unusable lines alone do not make the file truncated.
    while (const std::optional<std::string_view> line = c.line()) {
      const LineKind kind = scan_data_line(*line, columns, rest);
      if (kind == LineKind::NoNumber) break;
      if (kind == LineKind::Point) {
        outcome.is_truncated = true;
        outcome.messages.console(path + ": only the first " + std::to_string(kMaxDataPoints) +
                                 " points were read; the file holds more\n");
        break;
      }
    }
  }
  if (not_finite > 0) {
    outcome.messages.console(path + ": " + std::to_string(not_finite) +
                             (not_finite == 1 ? " line holds" : " lines hold") +
                             " a value that is not a finite number (nan, inf or beyond single "
                             "precision) and " +
                             (not_finite == 1 ? "was" : "were") + " left out, the first at line " +
                             std::to_string(first_not_finite) + "\n");
  }
  if (partial > 0) {
    outcome.messages.console(path + ": " + std::to_string(partial) +
                             (partial == 1 ? " line gives" : " lines give") +
                             " fewer values than the curve's columns and " +
                             (partial == 1 ? "was" : "were") + " left out, the first at line " +
                             std::to_string(first_partial) + "\n");
  }
  if (refusal) {
    outcome.messages.console(*refusal);
    // Setting the count to 0 sends a refused curve through the same failure branch as one with too
    // few points.
    n = 0;
  }
  if (n >= static_cast<std::size_t>(kMinimumPoints)) {
    s.RAWDATAIV = 1;
    s.num_data_points = static_cast<std::int32_t>(n);
    s.data_filename = path;
  } else {
    // The points already stored stay in the arrays, but a count of 0 hides them. A file with four
    // points ends here, as five are needed.
    s.RAWDATAIV = 0;
    s.num_data_points = 0;
    outcome.messages.console("Read Failed");
    s.data_filename = "\n";
  }
  // Set on failure as well, because the store's former curve is gone and the file name shown has
  // to follow.
  outcome.is_store_read = true;
  return outcome;
}

FileWriteOutcome export_iv_curve(const ModelState& s, const std::string& path, int /*list*/) {
  FileWriteOutcome outcome;
  const char* header = nullptr;
  // Each header begins with a prefix that header_type knows, so an exported curve can be imported
  // as a measured one.
  switch (s.DATATYPE) {
    case CURVE_WOODHULL:
      header = "WOODHULL\n";
      break;
    case CURVE_CURRENT:
      header = "MVPA\n";
      break;
    case CURVE_FLUX2:
      header = "FLX3\n";
      break;
    case CURVE_FLUX3:
      header = "FLX4\n";
      break;
    default:
      outcome.messages.console(bracketed("No simulated IV curve to export", path));
      outcome.error = "no simulated curve to export to " + path;
      // Returning before any write leaves a file already at this path untouched.
      return outcome;
  }

  std::string text = header;
  // The clamp keeps a count outside the arrays' range from indexing past them; a count of 0 gives
  // a file with the header alone.
  const std::size_t points =
      static_cast<std::size_t>(std::clamp(s.num_simulated_pts, 0, kMaxSimulatedPoints));
  for (std::size_t i = 0; i < points; ++i) {
    text += numtext::lf(s.x[i] / kMillivoltsPerVolt);
    switch (s.DATATYPE) {
      case CURVE_WOODHULL:
        text += ", " + numtext::lf(s.current[i]) + ", " + numtext::lf(s.blocked_current[i]);
        break;
      case CURVE_CURRENT:
        text += ", " + numtext::lf(s.current[i]);
        break;
      case CURVE_FLUX2:
        // The constant third flux gives the line the four columns an FLX3 import requires; without
        // it each line would be passed over as Partial.
        text += ", " + numtext::lf(s.flux1[i]) + ", " + numtext::lf(s.flux2[i]) + ", 0.0";
        break;
      // Only CURVE_FLUX3 gets here, since the header switch has returned for types it does not
      // know.
      default:
        text += ", " + numtext::lf(s.flux1[i]) + ", " + numtext::lf(s.flux2[i]) + ", " +
                numtext::lf(s.flux3[i]);
        break;
    }
    text += '\n';
  }
  std::string reason;
  outcome.is_written = textio::write_file(path, text, &reason);
  if (outcome.is_written) return outcome;
  outcome.messages.console(bracketed("Error Writing Data IV Curve", path));
  outcome.error = textio::write_failure("curve file", path, reason);
  return outcome;
}

FileWriteOutcome write_measured_curve(const ModelState& s, const std::string& path,
                                      std::string_view header_note) {
  FileWriteOutcome outcome;
  const int points = std::clamp(s.num_data_points, 0, kMaxDataPoints);
  // The flux types have no SD columns, so for them the flag in the store is ignored and the header
  // stays one word.
  const bool with_sd = s.RAWDATASD != 0 && sd_column_count(s.RAWDATATYPE) > 0;
  const char* header = nullptr;
  switch (s.RAWDATATYPE) {
    case RAW_WOOD:
      header = with_sd ? "WOODHULL SD\n" : "WOODHULL\n";
      break;
    case RAW_MVPA:
      header = with_sd ? "MVPA SD\n" : "MVPA\n";
      break;
    case RAW_FLX3:
      header = "FLX3\n";
      break;
    case RAW_FLX4:
      header = "FLX4\n";
      break;
    case RAW_MULTWOOD:
      header = with_sd ? "MULTWOOD SD\n" : "MULTWOOD\n";
      break;
    default:
      break;
  }
  if (header == nullptr || points == 0) {
    outcome.messages.console(bracketed("No measured IV curve to write", path));
    outcome.error = "no measured curve to write to " + path;
    return outcome;
  }

  std::string text = header;
  if (!header_note.empty()) {
    // The header's own newline is taken off so that the note stays on the first line, which
    // import_iv_text treats as header however long it is.
    text.pop_back();
    // The "#" stands as a word of its own, so for "MVPA # SD removed" the second word is "#" and
    // the note cannot announce SD columns by accident.
    text += " # ";
    // Line breaks in the note become blanks; otherwise its second line would be read as data and
    // could end or refuse the curve.
    for (const char c : header_note) text += c == '\n' || c == '\r' ? ' ' : c;
    text += '\n';
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(points); ++i) {
    const auto value = [](float v) { return ", " + numtext::shortest(v); };
    // Dividing by 1000 alone could shift a voltage by one float at each round of writing and
    // reading, so a value that reads back unchanged is looked for.
    text += numtext::shortest(volts_reading_back_as(s.data_voltage[i]));
    switch (s.RAWDATATYPE) {
      case RAW_WOOD:
        text += value(s.data_current[i]) + value(s.data_blocked_current[i]);
        break;
      case RAW_MVPA:
        text += value(s.data_current[i]);
        break;
      case RAW_FLX3:
      case RAW_FLX4:
        text += value(s.data_flux1[i]) + value(s.data_flux2[i]) + value(s.data_flux3[i]);
        break;
      // Only RAW_MULTWOOD is left here; a type without a header has already returned.
      default:
        text += value(s.data_current[i]) + value(s.data_blocked_current[i]) +
                value(s.data_conc_internal[i]) + value(s.data_conc_external[i]);
        break;
    }
    // The SDs follow the type's own columns, current before blocked current, as import_iv_text
    // expects. An SD of 0 reads back as 0 and so still means none.
    if (with_sd) {
      text += value(s.data_current_sd[i]);
      if (sd_column_count(s.RAWDATATYPE) > 1) text += value(s.data_blocked_current_sd[i]);
    }
    text += '\n';
  }
  std::string reason;
  outcome.is_written = textio::write_file(path, text, &reason);
  if (outcome.is_written) return outcome;
  outcome.messages.console(bracketed("Error Writing Data IV Curve", path));
  outcome.error = textio::write_failure("curve file", path, reason);
  return outcome;
}

}  // namespace kv
