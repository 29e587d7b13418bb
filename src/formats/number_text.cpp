// Writing and reading the numbers of the file formats, in the C locale whatever the desktop's.
#include "formats/number_text.h"

#include <locale.h>  // newlocale, strtod_l

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace kv::numtext {
namespace {

template <typename T, typename... Format>
std::string to_text(T value, Format... format) {
  std::array<char, 400> buffer{};  // room for the longest fixed-form double
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format...);
  return std::string(buffer.data(), result.ptr);
}

// from_chars takes no leading '+', which scanf accepts.
template <typename T>
Scan scan_number(std::string_view text, std::size_t pos, T& value) {
  Scan scan;
  std::size_t i = skip_space(text, pos);
  bool negative_allowed = true;
  if (i < text.size() && text[i] == '+') {
    ++i;
    negative_allowed = false;
  }
  if (i >= text.size() || (!negative_allowed && text[i] == '-')) return scan;
  T parsed{};
  const char* first = text.data() + i;
  const auto result = std::from_chars(first, text.data() + text.size(), parsed);
  if (result.ec == std::errc::invalid_argument) return scan;
  scan.end = static_cast<std::size_t>(result.ptr - text.data());
  scan.converted = true;
  if (result.ec == std::errc::result_out_of_range) return scan;
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(parsed)) return scan;
  }
  scan.in_range = true;
  value = parsed;
  return scan;
}

}  // namespace

std::string le(double value) { return to_text(value, std::chars_format::scientific, 6); }
std::string lf(double value) { return to_text(value, std::chars_format::fixed, 6); }
std::string shortest(float value) { return to_text(value); }

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::size_t skip_space(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_space(text[pos])) ++pos;
  return pos;
}

Scan scan_double(std::string_view text, std::size_t pos, double& value) {
  return scan_number(text, pos, value);
}
Scan scan_float(std::string_view text, std::size_t pos, float& value) {
  return scan_number(text, pos, value);
}
Scan scan_int32(std::string_view text, std::size_t pos, std::int32_t& value) {
  return scan_number(text, pos, value);
}

std::optional<double> read_number(std::string_view field, NumberForm form) {
  // from_chars takes no '+' on the mantissa; a second sign after it stays and is refused.
  if (field.size() > 1 && field[0] == '+' && field[1] != '+' && field[1] != '-') {
    field.remove_prefix(1);
  }
  std::string text(field);
  if (form.exponent_d) {
    for (char& c : text) {
      if (c == 'd' || c == 'D') c = 'e';
    }
  }
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [stop, status] = std::from_chars(text.data(), end, value);
  if (status != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  if (form.refuse_underflow && std::fpclassify(value) == FP_SUBNORMAL) {
    // Only an inexact subnormal is an underflow; the C locale's strtod tells the two apart.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    errno = 0;
    strtod_l(text.c_str(), nullptr, c_locale);
    if (errno == ERANGE) return std::nullopt;
  }
  return value;
}

}  // namespace kv::numtext
