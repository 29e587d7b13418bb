// Numbers on one line of a solver input file: comma- or blank-separated fields, fixed-point
// or exponent form, with exponent letter E or D (0.10000D+26).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::barrier {

// One field as a finite number, or nothing when the field is not one.
std::optional<double> parse_number(std::string_view field);

// The numbers of a line, or the reason the line holds something else: a field that is no
// number ("field 2 is not a number: \"abc\"") or an empty field between two commas.
struct NumberLine {
  std::vector<double> numbers;
  std::string error;  // empty when every field is a number
};
NumberLine parse_number_line(std::string_view line);

}  // namespace kv::barrier
