#include "io/param_file.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "io/number_text.h"
#include "io/param_fields.h"
#include "io/mixture_block.h"
#include "io/text_file.h"
#include "io/value_rules.h"

namespace kv {
namespace {

constexpr std::size_t kTagWordLength = 11;   // the first word is read up to 11 characters
constexpr std::size_t kNameLineLength = 28;  // characters of a name line that count
constexpr std::size_t kFileNameLength = 29;  // characters of a list file name that count

// The value of a field of the table: `list` is 0 in the fixed part, where `i` counts the values
// of a repeated field; in a list block it is the list number and `i` is 0.
FieldValue value_of(const ParamField& field, ParamFileValues& values, int list, int i) {
  return field.value(values, list + i);
}

// ---- Writing ----

void append_name(std::string& out, const NameText& name) {
  // A name is one line: a line break inside it would shift every later line of the file.
  const std::string_view text = textio::up_to_nul(name.view());
  out += text.substr(0, text.find_first_of("\r\n"));
  out += '\n';
}

void write_fields(std::string& out, std::span<const ParamField> fields, ParamFileValues& values,
                  int list) {
  for (const ParamField& f : fields) {
    switch (f.kind) {
      case FieldKind::Tag:
      case FieldKind::Header:
        out += f.key;
        out += '\n';
        break;
      case FieldKind::ListHeader: {
        const std::size_t mark = f.key.find("%d");
        out += f.key.substr(0, mark);
        out += std::to_string(list);
        out += f.key.substr(mark + 2);
        out += '\n';
        break;
      }
      case FieldKind::Number:
        for (int i = 0; i < f.count; ++i) {
          out += numtext::le(*std::get<double*>(value_of(f, values, list, i)));
          out += f.ends_line || i + 1 < f.count ? '\n' : ' ';
        }
        break;
      case FieldKind::Integer:
      case FieldKind::BlockSide:
        out += std::to_string(*std::get<std::int32_t*>(value_of(f, values, list, 0)));
        out += '\n';
        break;
      case FieldKind::Name:
      case FieldKind::FileName:
        append_name(out, *std::get<NameText*>(value_of(f, values, list, 0)));
        break;
    }
  }
}

std::string param_file_text(const ModelState& s) {
  ParamFileValues values = param_file_values(s);
  std::string out;
  write_fields(out, param_fixed_part(), values, 0);
  for (int n = 1; n <= kNumParamLists; ++n) write_fields(out, param_list_block(), values, n);
  append_species_block(out, values.lists);
  return out;
}

// ---- Reading ----

// What reading found besides the values: each number read (for the range checks), the first
// number that is not finite, where the text ends too early, and the text in number fields that
// old files may hold and the reader passes over. Offsets count from the start of the file.
class ReadNotes {
 public:
  struct Number {
    std::size_t offset;
    std::string_view key;
    double value;
  };

  void number(std::size_t offset, std::string_view key, double value) {
    numbers_.push_back({offset, key, value});
  }
  void nonfinite(std::size_t offset, std::string_view key, std::string_view text) {
    if (!nonfinite_) nonfinite_ = {offset, std::string(key) + " " + std::string(text)};
  }
  void ends_early(std::size_t offset, std::string what) {
    if (!cut_) cut_ = {offset, std::move(what)};
  }
  void passed_over(std::size_t offset, std::string text) {
    warnings_.emplace_back(offset, std::move(text));
  }

  // "line N: FIELD nan is not a finite number", "line N: the file ends before ...", or "line
  // N: FIELD VALUE lies outside LOW .. HIGH" for the first value beyond its rule's file range.
  std::optional<std::string> fault(std::string_view content) const;
  // The passed-over text as warnings naming the file, the line and the field.
  void add_warnings(std::string_view content, const std::string& path, Messages& messages) const;

 private:
  std::vector<Number> numbers_;
  std::optional<std::pair<std::size_t, std::string>> nonfinite_;
  std::optional<std::pair<std::size_t, std::string>> cut_;
  std::vector<std::pair<std::size_t, std::string>> warnings_;
};

std::size_t line_of(std::string_view content, std::size_t offset) {
  offset = std::min(offset, content.size());
  return 1 + static_cast<std::size_t>(std::count(content.begin(), content.begin() + offset, '\n'));
}

std::string line_text(std::string_view content, std::size_t offset) {
  return "line " + std::to_string(line_of(content, offset)) + ": ";
}

std::optional<std::string> ReadNotes::fault(std::string_view content) const {
  if (nonfinite_) {
    return line_text(content, nonfinite_->first) + nonfinite_->second + " is not a finite number";
  }
  if (cut_) {
    return line_text(content, cut_->first) + "the file ends before " + cut_->second +
           " (a truncated file)";
  }
  for (const Number& n : numbers_) {
    const ValueRule* rule = value_rule(n.key);
    if (!rule || !rule->file_range) continue;
    const ValueRange& r = *rule->file_range;
    if (n.value >= r.low && n.value <= r.high) continue;
    return line_text(content, n.offset) + std::string(n.key) + " " + numtext::le(n.value) +
           " lies outside " + numtext::le(r.low) + " .. " + numtext::le(r.high);
  }
  return std::nullopt;
}

void ReadNotes::add_warnings(std::string_view content, const std::string& path,
                             Messages& messages) const {
  constexpr std::size_t kMostWarnings = 10;
  for (std::size_t i = 0; i < warnings_.size() && i < kMostWarnings; ++i) {
    const auto& [offset, text] = warnings_[i];
    messages.warning("warning: " + path + " " + line_text(content, offset) + text + "\n");
  }
  if (warnings_.size() > kMostWarnings) {
    messages.warning("warning: " + path + ": " + std::to_string(warnings_.size() - kMostWarnings) +
                     " more fields hold text that is not read as a number\n");
  }
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Number text that the reader of old files passes over: a field that holds no number keeps its
// value, and text after a number is not read.
std::string no_number(std::string_view key, std::string_view text, std::string kept) {
  return std::string(key) + ": " +
         (text.empty() ? std::string("the line holds no number")
                       : quoted(text) + " is not a number") +
         "; the field keeps its value " + kept;
}
std::string text_after_number(std::string_view key, std::string_view rest) {
  return std::string(key) + ": the text " + quoted(rest) + " after the number is not read";
}

bool is_block_side(std::int32_t side) {
  return side == INTERNAL_BLOCK || side == EXTERNAL_BLOCK || side == PERMEANT_BLOCK;
}

// One number at `from` of `text` (a token or a line) into the field; `offset` is where `text`
// stands in the file. Returns where the number ends, or nothing when the text holds none.
std::optional<std::size_t> read_number_field(const ParamField& f, FieldValue value,
                                             std::string_view text, std::size_t from,
                                             std::size_t offset, ReadNotes& notes) {
  const std::size_t start = numtext::skip_space(text, from);
  const std::string_view word = text.substr(start, text.find_first_of(" \t\r\n", start) - start);
  if (double* const* held = std::get_if<double*>(&value)) {
    double* number = *held;
    const numtext::Scan scan = numtext::scan_double(text, from, *number);
    if (!scan.converted) {
      notes.passed_over(offset + start, no_number(f.key, word, numtext::le(*number)));
      return std::nullopt;
    }
    if (scan.in_range) {
      notes.number(offset + start, f.key, *number);
    } else {
      notes.nonfinite(offset + start, f.key, text.substr(start, scan.end - start));
    }
    return scan.end;
  }
  std::int32_t* whole = std::get<std::int32_t*>(value);
  std::int32_t read = *whole;
  const numtext::Scan scan = numtext::scan_int32(text, from, read);
  if (!scan.converted) {
    notes.passed_over(offset + start, no_number(f.key, word, std::to_string(*whole)));
    return std::nullopt;
  }
  if (!scan.in_range) {
    notes.passed_over(offset + start, std::string(f.key) + ": " + quoted(word) +
                                          " does not fit a whole-number field; the field keeps "
                                          "its value " +
                                          std::to_string(*whole));
  } else if (f.kind == FieldKind::BlockSide && !is_block_side(read)) {
    notes.passed_over(offset + start, std::string(f.key) + ": " + std::to_string(read) +
                                          " is not a block side (0, 1 or 2); the field keeps "
                                          "its value " +
                                          std::to_string(*whole));
  } else {
    *whole = read;
  }
  return scan.end;
}

// The fixed part: numbers as white-space-separated tokens, names as whole lines, one header
// line between sections. A token that is no number leaves its field as it was; a '[' where a
// number should stand is the next header, and the rest of the section keeps its values.
class FixedPartReader {
 public:
  FixedPartReader(textio::Cursor& cursor, ReadNotes& notes) : c_(cursor), notes_(notes) {}

  void read(ParamFileValues& values) {
    FieldKind previous = FieldKind::Tag;
    // The tag line has been read; the first header follows it.
    for (const ParamField& f : param_fixed_part().subspan(1)) {
      switch (f.kind) {
        case FieldKind::Header:
          if (previous == FieldKind::Tag) {
            c_.skip_line();
          } else {
            next_section();
          }
          break;
        case FieldKind::Name:
          // A name line follows the line that holds the last number read.
          if (previous != FieldKind::Header && previous != FieldKind::Name && !at_header_) {
            c_.skip_line();
          }
          name_line(*std::get<NameText*>(value_of(f, values, 0, 0)));
          break;
        default:
          for (int i = 0; i < f.count; ++i) number(f, value_of(f, values, 0, i));
          break;
      }
      previous = f.kind;
    }
    if (!at_header_) c_.skip_line();
  }

 private:
  void number(const ParamField& f, FieldValue value) {
    if (const auto token = next_token()) {
      const auto offset = static_cast<std::size_t>(token->data() - c_.text().data());
      const auto end = read_number_field(f, value, *token, 0, offset, notes_);
      if (end && *end < token->size()) {
        notes_.passed_over(offset + *end, text_after_number(f.key, token->substr(*end)));
      }
    } else if (c_.at_end()) {
      notes_.ends_early(c_.position(), "the end of its fixed part");
    }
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
  ReadNotes& notes_;
  bool at_header_ = false;
};

// A list block: 22 lines, each holding its value (the voltage line its three) at its start. A
// line missing at the end of the file, or whose value does not parse, leaves its field as it
// was.
void read_list_block(ParamFileValues& values, textio::Cursor& c, int n, ReadNotes& notes) {
  const std::span<const ParamField> fields = param_list_block();
  for (std::size_t i = 0; i < fields.size();) {
    const std::size_t line_start = c.position();
    const std::optional<std::string_view> line = c.line();
    if (!line) {
      notes.ends_early(line_start, "the end of the block of list " + std::to_string(n));
      return;
    }
    const ParamField& first = fields[i];
    if (first.kind == FieldKind::ListHeader) {  // its list number is not used
      ++i;
      continue;
    }
    if (first.kind == FieldKind::FileName) {
      textio::Cursor words(*line);
      NameText& name = *std::get<NameText*>(value_of(first, values, n, 0));
      name = textio::up_to_nul(words.word()).substr(0, kFileNameLength);
      if (name.empty()) name = first.empty_default;
      ++i;
      continue;
    }
    // The numbers of one line.
    std::optional<std::size_t> pos = 0;
    bool is_last_of_line = false;
    for (; !is_last_of_line; ++i) {
      is_last_of_line = fields[i].ends_line;
      if (pos)
        pos = read_number_field(fields[i], value_of(fields[i], values, n, 0), *line, *pos,
                                line_start, notes);
    }
    if (pos) {
      const std::size_t rest = numtext::skip_space(*line, *pos);
      if (rest < line->size()) {
        notes.passed_over(line_start + rest,
                          text_after_number(fields[i - 1].key, line->substr(rest)));
      }
    }
  }
  ParamList& l = values.lists[static_cast<std::size_t>(n)];
  if (l.voltage_step == 0.0) l.voltage_step = 1.0;
}

bool has_tag(textio::Cursor& c) {
  const std::string_view tag = param_fixed_part().front().key;
  const std::string_view word = c.word().substr(0, kTagWordLength);
  return word.substr(0, tag.size()) == tag;
}

}  // namespace

std::string parameter_file_text(const ModelState& state) { return param_file_text(state); }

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
    result.reason = "it does not begin with the tag " + std::string(param_fixed_part().front().key);
    return result;
  }
  c.skip_line();  // rest of the tag line
  // Read into the file's values alone, so that a refused file leaves the working state as it
  // was; a field the file does not give keeps the state's value.
  ParamFileValues values = param_file_values(state);
  ReadNotes notes;
  FixedPartReader(c, notes).read(values);

  int n = 1;
  c.skip_space();
  if (c.at_end()) notes.ends_early(c.position(), "the block of list 1");
  while (!c.at_end()) {
    read_list_block(values, c, n, notes);
    ++n;
    if (n > kNumParamLists) break;
    c.skip_space();
  }
  notes.add_warnings(content, path, result.messages);
  // The lists read hold their two ions alone unless the species block after the ninth says more.
  for (int k = 1; k < n; ++k) values.lists[static_cast<std::size_t>(k)].pnp_species = {};
  std::optional<std::string> fault = notes.fault(content);
  if (!fault && n > kNumParamLists) fault = read_species_block(content, c.position(), values.lists);
  if (fault) {
    result.messages.console(path + " " + *fault + "; the file is not used\n");
    result.reason = *fault;
    return result;
  }
  if (n <= kNumParamLists) {
    // A file cut at a block boundary reads like a short file: whatever it held in use beyond
    // the last block is gone, and the reader cannot know, so it says what it did.
    result.messages.warning("warning: " + path + " holds the blocks of lists 1 to " +
                            std::to_string(n - 1) + " only: lists " + std::to_string(n) +
                            " to 9 are not in use (a file this program writes holds all nine)\n");
  }
  for (int k = n; k <= kNumParamLists; ++k) values.use_paramlist[static_cast<std::size_t>(k)] = 0;
  apply_param_file_values(values, state);
  state.current_parameter = first_used_fitlist(state);
  result.is_read = true;
  result.lists_read = n - 1;
  return result;
}

}  // namespace kv
