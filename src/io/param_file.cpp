#include "io/param_file.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "io/number_text.h"
#include "io/text_file.h"
#include "io/value_limits.h"

namespace kv {
namespace {

constexpr std::string_view kTag = "KESTREVANE";
constexpr std::size_t kTagWordLength = 11;   // the first word is read up to 11 characters
constexpr std::size_t kNameLineLength = 28;  // characters of a name line that count
constexpr std::size_t kFileNameLength = 29;  // characters of a list file name that count
constexpr int kPnpLimitRows = 8;
constexpr int kBarrierLimitRows = 9;

// ---- Writing ----

class ParamWriter {
 public:
  void text(std::string_view line) { out_ += line; }
  // A name is one line: a line break inside it would shift every later line of the file.
  void name(const NameText& name) {
    const std::string_view text = textio::up_to_nul(name.view());
    out_ += text.substr(0, text.find_first_of("\r\n"));
    out_ += '\n';
  }
  void numbers(std::initializer_list<double> values) {
    bool first = true;
    for (double v : values) {
      if (!first) out_ += ' ';
      out_ += numtext::le(v);
      first = false;
    }
    out_ += '\n';
  }
  void integer(long value) {
    out_ += std::to_string(value);
    out_ += '\n';
  }
  const std::string& content() const { return out_; }

 private:
  std::string out_;
};

void write_list_block(ParamWriter& w, const ModelState& s, int n) {
  const ParamList& l = s.list(n);
  w.text("[ Parameters(" + std::to_string(n) + ") ]\n");
  w.integer(s.use_paramlist[static_cast<std::size_t>(n)]);
  w.integer(l.pnp_int1);
  for (double v :
       {l.pore_radius, l.pore_length, l.pnp_real1, l.pnp_real2, l.pnp_real3, l.pnp_real4,
        l.ion1_internal_conc, l.ion2_internal_conc, l.ion1_external_conc, l.ion2_external_conc}) {
    w.numbers({v});
  }
  w.numbers({l.initial_voltage, l.final_voltage, l.voltage_step});
  w.numbers({l.pnp_real5});
  w.integer(l.pnp_int2);
  w.integer(l.num_charge_points);
  w.name(l.charge_file);
  w.name(l.fit_iv_file);
  w.name(l.iv_result_name);
  w.name(l.px_result_name);
  w.name(l.cx_result_name);
}

std::string param_file_text(const ModelState& s) {
  ParamWriter w;
  w.text("KESTREVANE\n");
  w.text("[ PNP Fit limits ]\n");
  for (int k = 1; k <= kPnpLimitRows; ++k) {
    for (double v : s.fitlimits_pnp[static_cast<std::size_t>(k)]) w.numbers({v});
  }
  w.text("[ Barrier Fit limits ]\n");
  for (int k = 1; k <= kBarrierLimitRows; ++k) {
    for (double v : s.fitlimits_barrier[static_cast<std::size_t>(k)]) w.numbers({v});
  }
  w.text("[ Woodhull Fit limits ]\n");
  w.numbers({s.woodhull_zdelta_min, s.woodhull_zdelta_max});
  w.numbers({s.woodhull_z_min, s.woodhull_z_max});
  w.numbers({s.woodhull_delta_min, s.woodhull_delta_max});
  w.numbers({s.woodhull_kdzero_min, s.woodhull_kdzero_max});
  w.numbers({s.woodhull_kdzero2_min, s.woodhull_kdzero2_max});
  w.numbers({s.woodhull_scale_min, s.woodhull_scale_max});
  w.text("[ PNP Step Values ]\n");
  w.numbers({s.step_baseline});
  w.numbers({s.step_startx1, s.step_endx1, s.step_height1});
  w.numbers({s.step_startx2, s.step_endx2, s.step_height2});
  w.numbers({s.step_startx3, s.step_endx3, s.step_height3});
  w.text("[ GHK Model Parameters ]\n");
  w.name(s.GHK_ion1_name);
  for (double v : {s.GHK_ion1_valence, s.GHK_ion1_permeability, s.GHK_ion1_internal_conc,
                   s.GHK_ion1_external_conc}) {
    w.numbers({v});
  }
  w.name(s.GHK_ion2_name);
  for (double v : {s.GHK_ion2_valence, s.GHK_ion2_permeability, s.GHK_ion2_internal_conc,
                   s.GHK_ion2_external_conc}) {
    w.numbers({v});
  }
  w.name(s.GHK_ion3_name);
  for (double v : {s.GHK_ion3_valence, s.GHK_ion3_permeability, s.GHK_ion3_internal_conc,
                   s.GHK_ion3_external_conc, s.GHK_num_channels}) {
    w.numbers({v});
  }
  w.text("[ Woodhull Model Parameters ]\n");
  w.name(s.woodhull_permeant_ion_name);
  w.name(s.woodhull_block_ion_name);
  w.numbers({s.woodhull_z});
  w.numbers({s.woodhull_delta});
  w.numbers({s.kdzero, s.kdzero2});
  w.numbers({s.woodhull_num_channels});
  w.numbers({s.woodhull_internal_conc});
  w.numbers({s.woodhull_external_conc});
  w.integer(s.woodhull_internal_external);
  w.numbers({s.woodhull_internal_permeant_conc});
  w.numbers({s.woodhull_external_permeant_conc});
  w.numbers({s.woodhull_barrier_ga1, s.woodhull_barrier_ga2, s.woodhull_barrier_ga3});
  w.numbers({s.woodhull_barrier_dd2, s.woodhull_barrier_dd3, s.woodhull_barrier_dd4});
  w.text("[ Barrier Model Parameters ]\n");
  w.name(s.ion1_name);
  w.name(s.ion2_name);
  w.name(s.ion3_name);
  w.numbers({s.barrier_ga1, s.barrier_ga2, s.barrier_ga3});
  w.numbers({s.barrier_gb1, s.barrier_gb2, s.barrier_gb3});
  w.numbers({s.barrier_dd2, s.barrier_dd3, s.barrier_dd4});
  w.numbers({s.barrier_valence1, s.barrier_valence2, s.barrier_valence3});
  for (int n = 1; n <= kNumParamLists; ++n) write_list_block(w, s, n);
  return w.content();
}

// ---- Reading ----

// The fixed part: numbers as white-space-separated tokens, names as whole lines, one header
// line between sections. A token that is no number leaves its variable as it was; a '[' where
// a number should stand is the next header, and the rest of the section keeps its values.
// Where in the text each number was read: field address to offset of its token or line.
using ReadPositions = std::unordered_map<const double*, std::size_t>;

// What makes a file unusable beyond a value out of range: a number that is not finite or
// overflows (nan, inf, 1e999), or an end of the text before the file is complete.
struct ReadFaults {
  std::optional<std::pair<std::size_t, std::string>> first_nonfinite;  // offset, the text
  const double* nonfinite_field = nullptr;
  std::optional<std::pair<std::size_t, std::string>> cut;  // offset, what the file lacks

  void nonfinite(std::size_t offset, std::string_view text, const double* field) {
    if (!first_nonfinite) {
      first_nonfinite = {offset, std::string(text)};
      nonfinite_field = field;
    }
  }
  void ends_early(std::size_t offset, std::string what) {
    if (!cut) cut = {offset, std::move(what)};
  }
};

class FixedPartReader {
 public:
  FixedPartReader(textio::Cursor& cursor, ReadPositions& positions, ReadFaults& faults)
      : c_(cursor), positions_(positions), faults_(faults) {}

  void number(double& value) {
    if (const auto token = next_token()) {
      const auto offset = static_cast<std::size_t>(token->data() - c_.text().data());
      const numtext::Scan scan = numtext::scan_double(*token, 0, value);
      if (scan.in_range) {
        positions_[&value] = offset;
      } else if (scan.converted) {
        faults_.nonfinite(offset, *token, &value);
      }
    } else if (c_.at_end()) {
      faults_.ends_early(c_.position(), "the end of its fixed part");
    }
  }
  void integer(std::int32_t& value) {
    if (const auto token = next_token()) {
      numtext::scan_int32(*token, 0, value);
    }
  }
  void block_side(std::int32_t& side) {
    std::int32_t read = side;
    integer(read);
    if (read == INTERNAL_BLOCK || read == EXTERNAL_BLOCK || read == PERMEANT_BLOCK) side = read;
  }
  // A name line follows the line that holds the last number read.
  void name_after_numbers(NameText& name) {
    if (!at_header_) c_.skip_line();
    name_line(name);
  }
  void name_line(NameText& name) {
    if (at_header_) return;
    if (const auto line = c_.line()) name = textio::up_to_nul(*line).substr(0, kNameLineLength);
  }
  // Ends a section: the rest of its last line, blank lines, and the next header line.
  void next_section() {
    if (!at_header_) c_.skip_line();
    c_.skip_space();
    c_.skip_line();
    at_header_ = false;
  }
  void end_of_fixed_part() {
    if (!at_header_) c_.skip_line();
    at_header_ = false;
  }

 private:
  std::optional<std::string_view> next_token() {
    if (at_header_) return std::nullopt;
    c_.skip_space();
    if (c_.at_end()) return std::nullopt;
    if (c_.peek() == '[') {
      at_header_ = true;
      return std::nullopt;
    }
    return c_.word();
  }

  textio::Cursor& c_;
  ReadPositions& positions_;
  ReadFaults& faults_;
  bool at_header_ = false;
};

void read_fixed_part(ModelState& s, textio::Cursor& c, ReadPositions& positions,
                     ReadFaults& faults) {
  FixedPartReader r(c, positions, faults);
  for (int k = 1; k <= kPnpLimitRows; ++k) {
    for (double& v : s.fitlimits_pnp[static_cast<std::size_t>(k)]) r.number(v);
  }
  r.next_section();
  for (int k = 1; k <= kBarrierLimitRows; ++k) {
    for (double& v : s.fitlimits_barrier[static_cast<std::size_t>(k)]) r.number(v);
  }
  r.next_section();
  for (double* v : {&s.woodhull_zdelta_min, &s.woodhull_zdelta_max, &s.woodhull_z_min,
                    &s.woodhull_z_max, &s.woodhull_delta_min, &s.woodhull_delta_max,
                    &s.woodhull_kdzero_min, &s.woodhull_kdzero_max, &s.woodhull_kdzero2_min,
                    &s.woodhull_kdzero2_max, &s.woodhull_scale_min, &s.woodhull_scale_max}) {
    r.number(*v);
  }
  r.next_section();
  for (double* v :
       {&s.step_baseline, &s.step_startx1, &s.step_endx1, &s.step_height1, &s.step_startx2,
        &s.step_endx2, &s.step_height2, &s.step_startx3, &s.step_endx3, &s.step_height3}) {
    r.number(*v);
  }
  r.next_section();
  r.name_line(s.GHK_ion1_name);
  for (double* v : {&s.GHK_ion1_valence, &s.GHK_ion1_permeability, &s.GHK_ion1_internal_conc,
                    &s.GHK_ion1_external_conc}) {
    r.number(*v);
  }
  r.name_after_numbers(s.GHK_ion2_name);
  for (double* v : {&s.GHK_ion2_valence, &s.GHK_ion2_permeability, &s.GHK_ion2_internal_conc,
                    &s.GHK_ion2_external_conc}) {
    r.number(*v);
  }
  r.name_after_numbers(s.GHK_ion3_name);
  for (double* v : {&s.GHK_ion3_valence, &s.GHK_ion3_permeability, &s.GHK_ion3_internal_conc,
                    &s.GHK_ion3_external_conc, &s.GHK_num_channels}) {
    r.number(*v);
  }
  r.next_section();
  r.name_line(s.woodhull_permeant_ion_name);
  r.name_line(s.woodhull_block_ion_name);
  for (double* v :
       {&s.woodhull_z, &s.woodhull_delta, &s.kdzero, &s.kdzero2, &s.woodhull_num_channels,
        &s.woodhull_internal_conc, &s.woodhull_external_conc}) {
    r.number(*v);
  }
  r.block_side(s.woodhull_internal_external);
  for (double* v : {&s.woodhull_internal_permeant_conc, &s.woodhull_external_permeant_conc,
                    &s.woodhull_barrier_ga1, &s.woodhull_barrier_ga2, &s.woodhull_barrier_ga3,
                    &s.woodhull_barrier_dd2, &s.woodhull_barrier_dd3, &s.woodhull_barrier_dd4}) {
    r.number(*v);
  }
  r.next_section();
  r.name_line(s.ion1_name);
  r.name_line(s.ion2_name);
  r.name_line(s.ion3_name);
  for (double* v : {&s.barrier_ga1, &s.barrier_ga2, &s.barrier_ga3, &s.barrier_gb1, &s.barrier_gb2,
                    &s.barrier_gb3, &s.barrier_dd2, &s.barrier_dd3, &s.barrier_dd4,
                    &s.barrier_valence1, &s.barrier_valence2, &s.barrier_valence3}) {
    r.number(*v);
  }
  r.end_of_fixed_part();
}

// A list block: 22 lines, each holding its value at its start. A line missing at the end of
// the file, or whose value does not parse, leaves its field as it was.
void read_list_block(ModelState& s, textio::Cursor& c, int n, ReadPositions& positions,
                     ReadFaults& faults) {
  ParamList& l = s.list(n);
  std::size_t line_start = 0;
  const auto next_line = [&c, &line_start, &faults, n]() {
    line_start = c.position();
    auto line = c.line();
    if (!line) faults.ends_early(line_start, "the end of the block of list " + std::to_string(n));
    return line;
  };
  const auto note_nonfinite = [&](const numtext::Scan& scan, std::string_view line,
                                  std::size_t from, const double* field) {
    if (scan.converted && !scan.in_range) {
      const std::size_t start = numtext::skip_space(line, from);
      faults.nonfinite(line_start + start, line.substr(start, scan.end - start), field);
    }
  };
  const auto read_int = [&](std::int32_t& field) {
    if (const auto line = next_line()) numtext::scan_int32(*line, 0, field);
  };
  const auto read_double = [&](double& field) {
    if (const auto line = next_line()) {
      const numtext::Scan scan = numtext::scan_double(*line, 0, field);
      if (scan.in_range) positions[&field] = line_start;
      note_nonfinite(scan, *line, 0, &field);
    }
  };
  const auto read_word = [&](NameText& field) {
    if (const auto line = next_line()) {
      textio::Cursor words(*line);
      field = textio::up_to_nul(words.word()).substr(0, kFileNameLength);
    }
  };

  next_line();  // header; its list number is not used
  read_int(s.use_paramlist[static_cast<std::size_t>(n)]);
  read_int(l.pnp_int1);
  for (double* v : {&l.pore_radius, &l.pore_length, &l.pnp_real1, &l.pnp_real2, &l.pnp_real3,
                    &l.pnp_real4, &l.ion1_internal_conc, &l.ion2_internal_conc,
                    &l.ion1_external_conc, &l.ion2_external_conc}) {
    read_double(*v);
  }
  if (const auto line = next_line()) {
    std::size_t pos = 0;
    for (double* v : {&l.initial_voltage, &l.final_voltage, &l.voltage_step}) {
      const numtext::Scan scan = numtext::scan_double(*line, pos, *v);
      if (!scan.converted) break;
      if (scan.in_range) positions[v] = line_start;
      note_nonfinite(scan, *line, pos, v);
      pos = scan.end;
    }
  }
  read_double(l.pnp_real5);
  read_int(l.pnp_int2);
  read_int(l.num_charge_points);
  read_word(l.charge_file);
  read_word(l.fit_iv_file);
  read_word(l.iv_result_name);
  read_word(l.px_result_name);
  read_word(l.cx_result_name);

  if (l.voltage_step == 0.0) l.voltage_step = 1.0;
  const auto default_name = [](NameText& field, std::string_view name) {
    if (field.empty()) field = name;
  };
  default_name(l.charge_file, "charge");
  default_name(l.fit_iv_file, "1c.iv");
  default_name(l.iv_result_name, "ivfile");
  default_name(l.px_result_name, "pxfile");
  default_name(l.cx_result_name, "cxfile");
}

// Physical limits of the values a parameter file may hold, wide enough for any real
// experiment: a value beyond them is a damaged or mistyped file.
struct ValueRange {
  const char* field;
  const double* value;
  double low, high;
};

constexpr double kMaxValence = 10.0;
constexpr double kMaxPoreRadius_A = 1e4;
constexpr double kMaxPoreLength_A = 1e5;
constexpr double kMaxStepCharge_e = 1e4;

std::vector<ValueRange> value_ranges(const ModelState& s) {
  const double c = kMaxConcentration_M, v = kMaxVoltage_V, z = kMaxValence;
  std::vector<ValueRange> ranges = {
      {"GHK_ion1_valence", &s.GHK_ion1_valence, -z, z},
      {"GHK_ion2_valence", &s.GHK_ion2_valence, -z, z},
      {"GHK_ion3_valence", &s.GHK_ion3_valence, -z, z},
      {"GHK_ion1_internal_conc", &s.GHK_ion1_internal_conc, 0, c},
      {"GHK_ion1_external_conc", &s.GHK_ion1_external_conc, 0, c},
      {"GHK_ion2_internal_conc", &s.GHK_ion2_internal_conc, 0, c},
      {"GHK_ion2_external_conc", &s.GHK_ion2_external_conc, 0, c},
      {"GHK_ion3_internal_conc", &s.GHK_ion3_internal_conc, 0, c},
      {"GHK_ion3_external_conc", &s.GHK_ion3_external_conc, 0, c},
      {"woodhull_z", &s.woodhull_z, -z, z},
      {"woodhull_internal_conc", &s.woodhull_internal_conc, 0, c},
      {"woodhull_external_conc", &s.woodhull_external_conc, 0, c},
      {"woodhull_internal_permeant_conc", &s.woodhull_internal_permeant_conc, 0, c},
      {"woodhull_external_permeant_conc", &s.woodhull_external_permeant_conc, 0, c},
      {"barrier_valence1", &s.barrier_valence1, -z, z},
      {"barrier_valence2", &s.barrier_valence2, -z, z},
      {"barrier_valence3", &s.barrier_valence3, -z, z},
      {"step_height1", &s.step_height1, -kMaxStepCharge_e, kMaxStepCharge_e},
      {"step_height2", &s.step_height2, -kMaxStepCharge_e, kMaxStepCharge_e},
      {"step_height3", &s.step_height3, -kMaxStepCharge_e, kMaxStepCharge_e},
      {"step_baseline", &s.step_baseline, -kMaxStepCharge_e, kMaxStepCharge_e},
  };
  for (int k = 1; k <= kNumParamLists; ++k) {
    const ParamList& l = s.list(k);
    for (const ValueRange r : {
             ValueRange{"pore_radius", &l.pore_radius, 0, kMaxPoreRadius_A},
             ValueRange{"pore_length", &l.pore_length, 0, kMaxPoreLength_A},
             ValueRange{"ion1_internal_conc", &l.ion1_internal_conc, 0, c},
             ValueRange{"ion2_internal_conc", &l.ion2_internal_conc, 0, c},
             ValueRange{"ion1_external_conc", &l.ion1_external_conc, 0, c},
             ValueRange{"ion2_external_conc", &l.ion2_external_conc, 0, c},
             ValueRange{"initial_voltage", &l.initial_voltage, -v, v},
             ValueRange{"final_voltage", &l.final_voltage, -v, v},
             ValueRange{"voltage_step", &l.voltage_step, -2 * v, 2 * v},
         }) {
      ranges.push_back(r);
    }
  }
  return ranges;
}

// "line N: FIELD VALUE lies outside LOW .. HIGH" for the first value read from the text that
// lies outside its range (in the order of the file), or nothing.
std::optional<std::string> out_of_range_value(const ModelState& s, const ReadPositions& positions,
                                              std::string_view content) {
  std::optional<std::pair<std::size_t, const ValueRange*>> first;
  const std::vector<ValueRange> ranges = value_ranges(s);
  for (const ValueRange& r : ranges) {
    const auto read = positions.find(r.value);
    if (read == positions.end()) continue;
    if (*r.value >= r.low && *r.value <= r.high) continue;
    if (!first || read->second < first->first) first = {read->second, &r};
  }
  if (!first) return std::nullopt;
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(
                                   content.begin(), content.begin() + first->first, '\n'));
  const ValueRange& r = *first->second;
  return "line " + std::to_string(line) + ": " + r.field + " " + numtext::le(*r.value) +
         " lies outside " + numtext::le(r.low) + " .. " + numtext::le(r.high);
}

std::size_t line_of(std::string_view content, std::size_t offset) {
  offset = std::min(offset, content.size());
  return 1 + static_cast<std::size_t>(std::count(content.begin(), content.begin() + offset, '\n'));
}

// "line N: FIELD nan is not a finite number" or "line N: the file ends before ...".
std::optional<std::string> read_fault(const ModelState& s, const ReadFaults& faults,
                                      std::string_view content) {
  if (faults.first_nonfinite) {
    const auto& [offset, text] = *faults.first_nonfinite;
    std::string field = "a number";
    for (const ValueRange& r : value_ranges(s)) {
      if (r.value == faults.nonfinite_field) field = r.field;
    }
    return "line " + std::to_string(line_of(content, offset)) + ": " + field + " " + text +
           " is not a finite number";
  }
  if (faults.cut) {
    return "line " + std::to_string(line_of(content, faults.cut->first)) +
           ": the file ends before " + faults.cut->second + " (a truncated file)";
  }
  return std::nullopt;
}

bool has_tag(textio::Cursor& c) {
  const std::string_view word = c.word().substr(0, kTagWordLength);
  return word.substr(0, kTag.size()) == kTag;
}

}  // namespace

FileWriteOutcome save_param_file(const ModelState& state, const std::string& path) {
  FileWriteOutcome outcome;
  std::string reason;
  outcome.is_written = textio::write_file(path, param_file_text(state), &reason);
  if (outcome.is_written) return outcome;
  outcome.messages.console("Error opening file " + path +
                           " for parameters writing. Press enter to continue.\n");
  outcome.error = textio::write_failure("parameter file", path, reason);
  return outcome;
}

ParamFileRead load_param_file(ModelState& state, const std::string& path) {
  ParamFileRead result;
  const std::optional<std::string> content = textio::read_file(path, &result.reason);
  if (!content) return result;
  return load_param_text(state, *content, path);
}

ParamFileRead load_param_text(ModelState& state, std::string_view content,
                              const std::string& path) {
  ParamFileRead result;
  state.paramfilename = path;
  textio::Cursor c(content);
  if (!has_tag(c)) {
    result.messages.console("Error in read_parameters: Wrong filetype\n\r");
    result.reason = "it does not begin with the tag " + std::string(kTag);
    return result;
  }
  c.skip_line();  // rest of the tag line
  c.skip_line();  // "[ PNP Fit limits ]"
  // Read into a copy, so that a refused file leaves the working state as it was.
  auto read = std::make_unique<ModelState>(state);
  ReadPositions positions;
  ReadFaults faults;
  read_fixed_part(*read, c, positions, faults);

  int n = 1;
  c.skip_space();
  if (c.at_end()) faults.ends_early(c.position(), "the block of list 1");
  while (!c.at_end()) {
    read_list_block(*read, c, n, positions, faults);
    ++n;
    if (n > kNumParamLists) break;
    c.skip_space();
  }
  std::optional<std::string> fault = read_fault(*read, faults, content);
  if (!fault) fault = out_of_range_value(*read, positions, content);
  if (fault) {
    result.messages.console(path + " " + *fault + "; the file is not used\n");
    result.reason = *fault;
    return result;
  }
  read->paramfilename = path;
  state = *read;
  for (int k = n; k <= kNumParamLists; ++k) state.use_paramlist[static_cast<std::size_t>(k)] = 0;
  state.current_parameter = first_used_fitlist(state);
  result.is_read = true;
  result.lists_read = n - 1;
  return result;
}

}  // namespace kv
