// The value rules: for every field with a rule, the range a model run accepts and the range
// beyond which a parameter file is damaged or mistyped rather than measured. The parameter-file
// reader, the desktop's checks before a run and the command line all take their ranges here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv {

// What a model run accepts of a value.
enum class RunRange : std::uint8_t {
  Any,          // any finite value
  Positive,     // > 0
  NonNegative,  // >= 0
  Fraction,     // 0 .. 1 of the membrane field or of the pore length
  Voltage,      // -1 .. 1 V
};

struct ValueRange {
  double low = 0.0, high = 0.0;  // both included
};

struct ValueRule {
  std::string_view field;  // the field's name, as the parameter file and the code call it
  RunRange run = RunRange::Any;
  // A parameter file holding a value outside this range is refused as damaged.
  std::optional<ValueRange> file_range;
};

std::span<const ValueRule> value_rules();

// The rule of a field; nothing for a field without one.
const ValueRule* value_rule(std::string_view field);

// The range a run accepts of the field's value, in words ("greater than 0"), when it refuses
// this value; nothing when it accepts it (or the field has no rule). A run also refuses what a
// parameter file may not hold, so that the values of a run can be saved and read again.
std::optional<std::string> run_refusal(std::string_view field, double value);

}  // namespace kv
