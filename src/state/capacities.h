// Fixed capacities of every store in the model state.
#pragma once

namespace kv {

inline constexpr int kMaxSimulatedPoints = 500;  // simulated and previous curves
inline constexpr int kMaxDataPoints = 10240;     // measured curve
inline constexpr int kNumParamLists = 9;         // parameter lists 1..9
inline constexpr int kMaxChargePoints = 500;     // pore-wall charge profile
inline constexpr int kFitTableSize = 20;         // minimiser tables, rows and columns
inline constexpr int kMaxFitParameters = 17;     // kFitTableSize less the sums and trial columns
inline constexpr int kMaxFitPoints = 500;        // points of the Woodhull fit

}  // namespace kv
