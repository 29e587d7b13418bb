// A text field of fixed capacity: holds at most Capacity-1 characters and truncates
// anything longer, so a long name can never run over into neighbouring data.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

template <std::size_t Capacity>
class FixedText {
  static_assert(Capacity >= 1);

 public:
  static constexpr std::size_t capacity = Capacity;
  static constexpr std::size_t max_length = Capacity - 1;

  constexpr FixedText() = default;
  constexpr FixedText(std::string_view text) { assign(text); }  // NOLINT: implicit by design

  constexpr void assign(std::string_view text) {
    length_ = std::min(text.size(), max_length);
    std::copy_n(text.data(), length_, chars_.data());
    chars_[length_] = '\0';
  }
  constexpr FixedText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }

  constexpr std::string_view view() const { return {chars_.data(), length_}; }
  std::string str() const { return std::string(view()); }
  const char* c_str() const { return chars_.data(); }
  constexpr std::size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }

  friend constexpr bool operator==(const FixedText& a, const FixedText& b) {
    return a.view() == b.view();
  }
  friend constexpr bool operator==(const FixedText& a, std::string_view b) { return a.view() == b; }

 private:
  std::array<char, Capacity> chars_{};
  std::size_t length_ = 0;
};

// Names of ions and list file names: 30 characters, i.e. 29 and a terminator.
using NameText = FixedText<30>;
// Paths of files chosen or read; room for a full path on any desktop system.
using PathText = FixedText<4096>;

}  // namespace kv
