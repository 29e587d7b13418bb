// Unit names as acquisition files write them, turned into the system's pA and mV.
#pragma once

#include <optional>
#include <string>

namespace kv::rec {

// Multiplier to picoamperes for a current unit (fA .. A), nothing for any other unit.
std::optional<double> to_picoamperes(const std::string& unit);

// Multiplier to millivolts for a voltage unit (uV, mV, V), nothing for any other unit.
std::optional<double> to_millivolts(const std::string& unit);

// The largest magnitude a signal or command level in this unit may have: 10 V, 1 mA, and 1e9
// in a unit that is neither. Anything beyond is a damaged file, not a measurement.
double level_limit(const std::string& unit);

}  // namespace kv::rec
