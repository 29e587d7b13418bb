// Splitting of input lines into fields and reading of each field as a number.
#include "s3noftv2/number_fields.h"

#include "formats/number_text.h"

namespace kv::barrier {
namespace {

// A carriage return counts as blank, so a line that kept one from a CRLF ending gives the same
// fields as one without it.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::optional<double> parse_number(std::string_view field) {
  return numtext::read_number(field, {.exponent_d = true});
}

// Walks the line once and stops at the first bad field. Numbers read before that field stay in the
// result, so callers must look at error before using them: "1, 2 3" gives three numbers, while
// "1,,2" gives error "empty field 2" with 1 still stored.
NumberLine parse_number_line(std::string_view line) {
  NumberLine result;
  std::size_t pos = 0;
  bool field_expected = false;  // after a comma, a field must follow
  while (true) {
    while (pos < line.size() && is_blank(line[pos])) ++pos;
    if (pos == line.size()) {
      // A blank line gets here with no numbers and no error.
      if (field_expected) result.error = "empty field after the last comma";
      return result;
    }
    if (line[pos] == ',') {
      // The empty test catches a leading comma, reported as field 1.
      if (field_expected || result.numbers.empty()) {
        result.error = "empty field " + std::to_string(result.numbers.size() + 1);
        return result;
      }
      field_expected = true;
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    while (pos < line.size() && !is_blank(line[pos]) && line[pos] != ',') ++pos;
    const std::string_view field = line.substr(start, pos - start);
    const auto value = parse_number(field);
    if (!value) {
      result.error = "field " + std::to_string(result.numbers.size() + 1) + " is not a number: \"" +
                     std::string(field) + "\"";
      return result;
    }
    result.numbers.push_back(*value);
    field_expected = false;
  }
}

}  // namespace kv::barrier
