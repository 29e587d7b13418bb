// Physical limits of the values the files hold, wide enough for any real experiment: a value
// beyond them is a damaged or mistyped file, not a measurement.
#pragma once

namespace kv {

inline constexpr double kMaxConcentration_M = 100.0;
inline constexpr double kMaxVoltage_V = 10.0;
// 1 mA: beyond any current a voltage-clamped membrane carries (oocytes reach tens of µA).
inline constexpr double kMaxCurrent_pA = 1e9;

}  // namespace kv
