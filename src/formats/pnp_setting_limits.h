// The ranges of the PNP solver's settings, shared by the parameter file's value rules and the
// solver's own reading of its run file. A setting of exactly 0 takes the solver's default.
#pragma once

namespace kv::pnp {

struct SettingRange {
  double low = 0.0, high = 0.0;  // both included
};

// Beyond 100,000 intervals a finer grid changes no current but costs memory without bound.
inline constexpr SettingRange kGridIntervalsRange{0.0, 100000.0};  // below 10: the default 400
inline constexpr SettingRange kNewtonIterationsRange{1.0, 100000.0};
inline constexpr SettingRange kTemperatureRange_K{1.0, 1000.0};
// Free water gives about 2e-5 cm²/s; 1e-3 is fifty times that.
inline constexpr SettingRange kDiffusionRange_cm2_s{0.0, 1e-3};
inline constexpr SettingRange kPermittivityRange{1.0, 200.0};
inline constexpr SettingRange kToleranceRange{0.0, 0.1};

}  // namespace kv::pnp
