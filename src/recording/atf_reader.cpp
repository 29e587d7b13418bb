// ATF: a text export of sweeps. Line 1 "ATF <version>", line 2 the number of header records
// and of data columns, the quoted "key=value" records, a line of quoted column titles such as
// "Trace #3 (pA)", then rows of numbers separated by tabs or commas.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "formats/number_text.h"
#include "formats/utf8_text.h"
#include "recording/recording_file.h"
#include "recording/units.h"

namespace kv::rec {
namespace {

constexpr long kMaxHeaderRecords = 1000;
constexpr long kMaxColumns = 100000;

class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    ++number_;
    return true;
  }
  long number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  long number_ = 0;
};

bool is_separator(char c) { return c == '\t' || c == ',' || c == ' '; }

// The fields of a line: quoted texts (quotes removed) or bare words, between separators.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_separator(line[i])) ++i;
    if (i >= line.size()) break;
    if (line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? line.size() : close;
      out.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      std::size_t end = i;
      while (end < line.size() && !is_separator(line[end])) ++end;
      out.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return out;
}

// Data fields are split at tabs or commas only; a blank there is an empty cell.
// A cell may carry blanks around its number, and a '+' before its sign ("+-2.5").
bool parse_number(std::string_view s, double& value) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '+') return false;
  }
  const auto number = numtext::read_number(s);
  if (number) value = *number;
  return number.has_value();
}

long parse_count(std::string_view s, const std::string& path, const char* what, long limit) {
  long value = -1;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size() || value < 0 || value > limit) {
    fail(path, std::string("line 2 gives an impossible number of ") + what + " (\"" +
                   std::string(s) + "\")");
  }
  return value;
}

// "Trace #3 (pA)" -> "pA"; a title without parentheses has no unit.
std::string unit_of(std::string_view title) {
  const std::size_t open = title.rfind('(');
  const std::size_t close = title.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
  return std::string(title.substr(open + 1, close - open - 1));
}

double milliseconds_per(const std::string& time_unit) {
  if (time_unit == "ms") return 1.0;
  if (time_unit == "us" || time_unit == "\xC2\xB5s" || time_unit == "\xCE\xBCs") return 1e-3;
  return 1000.0;  // seconds, the usual time column
}

}  // namespace

Recording read_atf(std::string_view text, const std::string& path) {
  Recording rec;
  rec.path = path;
  Lines lines(text);
  std::string_view line;
  if (!lines.next(line) || !line.starts_with("ATF")) fail(path, "not an ATF file");
  const std::vector<std::string_view> signature = fields(line);
  rec.format = "ATF " + (signature.size() > 1 ? std::string(signature[1]) : std::string("?"));
  if (!lines.next(line)) fail(path, "the file ends after its first line");
  const std::vector<std::string_view> counts = fields(line);
  if (counts.size() < 2) fail(path, "line 2 must give the number of header records and columns");
  const long header_count = parse_count(counts[0], path, "header records", kMaxHeaderRecords);
  const long column_count = parse_count(counts[1], path, "columns", kMaxColumns);
  if (column_count < 2) fail(path, "an ATF recording needs a time column and a data column");

  std::vector<std::string> signals;
  for (long k = 0; k < header_count; ++k) {
    if (!lines.next(line)) fail(path, "the file ends inside its header records");
    const std::vector<std::string_view> items = fields(line);
    if (items.empty()) continue;
    const std::string_view record = items[0];
    const std::size_t equals = record.find('=');
    const std::string key = utf8_text(record.substr(0, equals));
    const std::string value = utf8_text(
        equals == std::string_view::npos ? std::string_view{} : record.substr(equals + 1));
    rec.header_records.emplace_back(key, value);
    if (key == "Signals") {
      for (std::size_t i = 1; i < items.size(); ++i) signals.push_back(utf8_text(items[i]));
    }
    if (key == "AcquisitionMode") rec.is_gap_free = value.find("Gap") != std::string::npos;
  }

  if (!lines.next(line)) fail(path, "the file ends before its column titles");
  const std::vector<std::string_view> titles = fields(line);
  if (static_cast<long>(titles.size()) != column_count) {
    fail(path, "line " + std::to_string(lines.number()) + " has " + std::to_string(titles.size()) +
                   " column titles, the header promises " + std::to_string(column_count));
  }
  const std::size_t data_columns = static_cast<std::size_t>(column_count) - 1;

  // Columns belong to channels by the "Signals" record, one name per data column; without it
  // every data column is a channel of its own.
  std::vector<int> channel_of(data_columns, 0);
  std::map<std::string, int> channel_index;
  for (std::size_t c = 0; c < data_columns; ++c) {
    const std::string name = signals.size() == data_columns ? signals[c] : utf8_text(titles[c + 1]);
    const auto [it, is_new] = channel_index.emplace(name, static_cast<int>(rec.channels.size()));
    if (is_new) rec.channels.push_back({name, utf8_text(unit_of(titles[c + 1]))});
    channel_of[c] = it->second;
  }
  const std::size_t channels = rec.channels.size();
  if (data_columns % channels != 0) {
    fail(path, "the channels do not have the same number of traces");
  }
  rec.sweep_count = static_cast<int>(data_columns / channels);
  std::vector<int> sweep_of(data_columns, 0);
  std::vector<int> seen(channels, 0);
  for (std::size_t c = 0; c < data_columns; ++c) {
    sweep_of[c] = seen[static_cast<std::size_t>(channel_of[c])]++;
    if (sweep_of[c] >= rec.sweep_count) {
      fail(path, "the channels do not have the same number of traces");
    }
  }

  // Rows are read into columns, then laid out sweep by sweep.
  std::vector<std::vector<float>> columns(data_columns);
  std::vector<double> limits(data_columns);
  for (std::size_t c = 0; c < data_columns; ++c) {
    limits[c] = level_limit(rec.channels[static_cast<std::size_t>(channel_of[c])].unit);
  }
  std::vector<double> times;
  while (lines.next(line)) {
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    std::size_t pos = 0;
    for (std::size_t c = 0; c <= data_columns; ++c) {
      std::size_t end = line.find_first_of("\t,", pos);
      if (end == std::string_view::npos) end = line.size();
      double value = 0.0;
      if (pos > line.size() || !parse_number(line.substr(pos, end - pos), value)) {
        fail(path, "line " + std::to_string(lines.number()) + ", column " + std::to_string(c + 1) +
                       ": not a number where one is expected");
      }
      if (c == 0) {
        times.push_back(value);
      } else {
        // A sample beyond what any amplifier gives would become an infinity or swamp every
        // mean it enters: the file is damaged, and the line is named.
        const std::string& unit = rec.channels[static_cast<std::size_t>(channel_of[c - 1])].unit;
        if (!(std::abs(value) <= limits[c - 1])) {
          char text[32];
          std::snprintf(text, sizeof text, "%g", value);
          fail(path, "line " + std::to_string(lines.number()) + ", column " +
                         std::to_string(c + 1) + ": the sample " + text + " " + unit +
                         " is beyond what a recording holds (at most " +
                         std::to_string(static_cast<long long>(limits[c - 1])) + " " + unit + ")");
        }
        columns[c - 1].push_back(static_cast<float>(value));
      }
      pos = end + 1;
    }
  }
  if (times.empty()) fail(path, "the file holds no data rows");
  // The sample interval comes from the time column, so a sweep needs two samples to have one.
  if (times.size() < 2)
    fail(path, "the file holds one data row; a sweep needs at least two samples");
  rec.samples_per_sweep = times.size();
  const double ms_per_unit = milliseconds_per(utf8_text(unit_of(titles[0])));
  rec.sample_interval_ms =
      (times.back() - times.front()) / static_cast<double>(times.size() - 1) * ms_per_unit;
  if (!(rec.sample_interval_ms > 0.0) || !std::isfinite(rec.sample_interval_ms)) {
    fail(path, "the time column does not increase by finite steps");
  }

  rec.samples.resize(static_cast<std::size_t>(rec.sweep_count) * channels * times.size());
  for (std::size_t c = 0; c < data_columns; ++c) {
    const std::size_t start = (static_cast<std::size_t>(sweep_of[c]) * channels +
                               static_cast<std::size_t>(channel_of[c])) *
                              times.size();
    std::copy(columns[c].begin(), columns[c].end(), rec.samples.begin() + static_cast<long>(start));
  }
  return rec;
}

}  // namespace kv::rec
