// Unit names as acquisition files write them, turned into the system's pA and mV.
#pragma once

#include <optional>
#include <string>

namespace kv::rec {

// Multiplier to picoamperes for a current unit (fA .. A), nothing for any other unit.
std::optional<double> to_picoamperes(const std::string& unit);

// Multiplier to millivolts for a voltage unit (uV, mV, V), nothing for any other unit.
std::optional<double> to_millivolts(const std::string& unit);

}  // namespace kv::rec
