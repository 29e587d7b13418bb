// Number text of the file formats, independent of the desktop locale: the printf conversions
// the files are written with (%le, %lf), the scanf-style reading of their numbers, and the
// reading of a whole field as one number, which every reader of a file format uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::numtext {

// As printf("%le"): exponent form with six digits after the point, e.g. 2.960000e+02.
std::string le(double value);
// As printf("%lf"): fixed form with six digits after the point, e.g. -0.099900.
std::string lf(double value);
// The shortest text that reads back as exactly the same float.
std::string shortest(float value);

bool is_space(char c);
std::size_t skip_space(std::string_view text, std::size_t pos);

// A number at `pos` after optional white space, read as scanf reads %le / %f / %d.
struct Scan {
  std::size_t end = 0;     // position after the number
  bool converted = false;  // the text held a number
  bool in_range = false;   // ... and its value is finite and fits the type
};
Scan scan_double(std::string_view text, std::size_t pos, double& value);
Scan scan_float(std::string_view text, std::size_t pos, float& value);
Scan scan_int32(std::string_view text, std::size_t pos, std::int32_t& value);

// How a whole field may spell a number. Every form takes fixed or exponent notation and an
// optional sign ('+' only before a digit or a point), and refuses infinities, NaN, text after
// the number and values beyond the range of a double.
struct NumberForm {
  bool exponent_d = false;  // d or D may stand for the exponent letter, as Fortran writes it
  // A value that underflows into the subnormal range (below 2.2e-308 and not exactly
  // representable) is refused as out of range, as the C library's strtod reports it.
  bool refuse_underflow = false;
};

// The number the whole of `field` spells, or nothing when it spells none.
std::optional<double> read_number(std::string_view field, NumberForm form = {});

}  // namespace kv::numtext
