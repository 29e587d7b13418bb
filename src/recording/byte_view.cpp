/*
 * Every read passes through require before it touches a byte, so a bad offset ends in fail with
 * the field's name. Integers are then put together byte by byte, independent of the host's byte
 * order.
 */
#include "recording/byte_view.h"

#include <string>

#include "formats/utf8_text.h"

namespace kv::rec {

void ByteView::require(std::uint64_t offset, std::uint64_t length, std::string_view what) const {
  // Subtracting only once the offset is known to fit keeps a huge offset or length from wrapping
  // around and passing.
  if (offset > bytes_.size() || length > bytes_.size() - offset) {
    fail(path_, "the file is truncated or damaged: " + std::string(what) + " (bytes " +
                    std::to_string(offset) + " to " + std::to_string(offset + length) +
                    ") lies past its end at " + std::to_string(bytes_.size()) + " bytes");
  }
}

std::uint64_t ByteView::unsigned_at(std::uint64_t offset, int length, std::string_view what) const {
  require(offset, static_cast<std::uint64_t>(length), what);
  std::uint64_t value = 0;
  // Highest byte first: the stored bytes 34 12 give 0x12, then 0x1234.
  for (int k = length - 1; k >= 0; --k) {
    value = (value << 8) | static_cast<unsigned char>(bytes_[offset + static_cast<unsigned>(k)]);
  }
  return value;
}

std::string ByteView::text(std::uint64_t offset, std::uint64_t length,
                           std::string_view what) const {
  require(offset, length, what);
  std::string_view field = bytes_.substr(offset, length);
  field = field.substr(0, field.find('\0'));
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  return utf8_text(field);
}

}  // namespace kv::rec
