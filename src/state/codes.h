// Codes of the active model, the side of Woodhull block and the curve types.
#pragma once

#include <cstdint>

namespace kv {

inline constexpr int WOODHULL_MODEL = 1;
inline constexpr int BARRIER_MODEL = 2;
inline constexpr int PNP_MODEL = 3;
inline constexpr int GHK_MODEL = 4;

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
