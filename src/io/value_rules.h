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
  Within,       // within the rule's bounds
  DefaultOr,    // 0, the solver's default, or within the rule's bounds
};

struct ValueRange {
  double low = 0.0, high = 0.0;  // both included
};

struct ValueRule {
  std::string_view field;  // the field's name, as the parameter file and the code call it
  RunRange run = RunRange::Any;
  // A parameter file holding a value outside this range is refused as damaged.
  std::optional<ValueRange> file_range;
  // The bounds of Within and DefaultOr; a low bound of 0 is open (the value must exceed it).
  ValueRange bounds{};
};

std::span<const ValueRule> value_rules();

// The rule of a field; nothing for a field without one.
const ValueRule* value_rule(std::string_view field);

// The range a run accepts of the field's value, in words ("greater than 0"), when it refuses
// this value; nothing when it accepts it (or the field has no rule). A run also refuses what a
// parameter file may not hold, so that the values of a run can be saved and read again.
std::optional<std::string> run_refusal(std::string_view field, double value);

// The refusal of a value as one sentence naming the field ("temperature_K is nan; it must be
// from 1 to 1000"); nothing when the value is accepted. Every front end (command-line options,
// Python arguments) checks one value of a field here.
std::optional<std::string> value_refusal(std::string_view field, double value);

// The refusal of fit limits LOW,HIGH of a field: each limit must be a value a run accepts.
std::optional<std::string> limits_refusal(std::string_view field, double low, double high);

}  // namespace kv
