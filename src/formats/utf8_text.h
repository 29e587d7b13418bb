// Text from files written by other programs, made fit for UTF-8 output (JSON, messages):
// acquisition programs store units and names in an 8-bit code page ("\xB5" for µ).
#pragma once

#include <string>
#include <string_view>

namespace kv {

// The text with every well-formed UTF-8 sequence kept and every other byte taken as a Latin-1
// character and encoded in UTF-8, so that "\xB5A" becomes "µA".
std::string utf8_text(std::string_view bytes);

// True when the text is well-formed UTF-8 throughout.
bool is_utf8(std::string_view bytes);

}  // namespace kv
