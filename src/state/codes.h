// Codes of the active model, the side of Woodhull block and the curve types.
#pragma once

#include <cstdint>

namespace kv {

// The model the main panel runs; the numbers are the model codes of the main panel's chooser.
enum class ModelKind : std::int32_t { Woodhull = 1, Barrier = 2, Pnp = 3, Ghk = 4 };

inline constexpr int model_code(ModelKind model) { return static_cast<int>(model); }
// The model of a chooser code; codes outside 1..4 take the nearest model.
inline constexpr ModelKind model_from_code(int code) {
  return static_cast<ModelKind>(code < 1 ? 1 : code > 4 ? 4 : code);
}

inline constexpr int INTERNAL_BLOCK = 0;
inline constexpr int EXTERNAL_BLOCK = 1;
inline constexpr int PERMEANT_BLOCK = 2;

// Simulated and previous curve types (DATATYPE, LASTDATATYPE).
inline constexpr std::uint8_t CURVE_NONE = 0;
inline constexpr std::uint8_t CURVE_WOODHULL = 1;  // x, current, blocked_current
inline constexpr std::uint8_t CURVE_CURRENT = 2;   // x, current
inline constexpr std::uint8_t CURVE_FLUX2 = 3;     // x, flux1, flux2
inline constexpr std::uint8_t CURVE_FLUX3 = 4;     // x, flux1, flux2, flux3

// Measured curve types (RAWDATATYPE), chosen by the file header.
inline constexpr std::uint8_t RAW_NONE = 0;
inline constexpr std::uint8_t RAW_WOOD = 1;
inline constexpr std::uint8_t RAW_MVPA = 2;
inline constexpr std::uint8_t RAW_FLX3 = 3;
inline constexpr std::uint8_t RAW_FLX4 = 4;
inline constexpr std::uint8_t RAW_MULTWOOD = 5;

}  // namespace kv
