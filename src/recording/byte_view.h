// Bounds-checked little-endian reading of a binary file held in memory: every read past the
// end becomes a RecordingError naming the field, never an out-of-range access.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "recording/recording.h"

namespace kv::rec {

class ByteView {
 public:
  ByteView(std::string_view bytes, std::string path) : bytes_(bytes), path_(std::move(path)) {}

  std::size_t size() const { return bytes_.size(); }
  const std::string& path() const { return path_; }
  std::string_view bytes() const { return bytes_; }

  // Fails unless [offset, offset + length) lies inside the file.
  void require(std::uint64_t offset, std::uint64_t length, std::string_view what) const;

  std::uint16_t u16(std::uint64_t offset, std::string_view what) const {
    return static_cast<std::uint16_t>(unsigned_at(offset, 2, what));
  }
  std::int16_t i16(std::uint64_t offset, std::string_view what) const {
    return static_cast<std::int16_t>(u16(offset, what));
  }
  std::uint32_t u32(std::uint64_t offset, std::string_view what) const {
    return static_cast<std::uint32_t>(unsigned_at(offset, 4, what));
  }
  std::int32_t i32(std::uint64_t offset, std::string_view what) const {
    return static_cast<std::int32_t>(u32(offset, what));
  }
  std::int64_t i64(std::uint64_t offset, std::string_view what) const {
    return static_cast<std::int64_t>(unsigned_at(offset, 8, what));
  }
  float f32(std::uint64_t offset, std::string_view what) const {
    return std::bit_cast<float>(u32(offset, what));
  }
  // A fixed-width text field with trailing blanks and NULs removed.
  std::string text(std::uint64_t offset, std::uint64_t length, std::string_view what) const;

 private:
  std::uint64_t unsigned_at(std::uint64_t offset, int length, std::string_view what) const;

  std::string_view bytes_;
  std::string path_;
};

// Little-endian sample decoding without bounds checks, for loops the caller has checked.
inline std::int16_t load_i16(const char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(
      static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8)));
}
inline float load_f32(const char* p) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(p[k]);
  return std::bit_cast<float>(v);
}

}  // namespace kv::rec
