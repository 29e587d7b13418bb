// Text from other programs' files made UTF-8: well-formed sequences kept, every other byte
// read as Latin-1.
#include "formats/utf8_text.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Converts a table of byte strings and checks each exact output, that it is valid UTF-8, and that
// is_utf8 accepts an input exactly when conversion leaves it unchanged. A stray byte becomes the
// two-byte form of the code point with its value, so B5 gives C2 B5.
TEST(Utf8Text, KeepsUtf8AndReadsOtherBytesAsLatin1) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  // Some literals are split because a hex escape takes every hex digit that follows: "\xB5A" would
  // be one escape, not a byte and a letter.
  const Case cases[] = {
      {"plain ASCII", "pA", "pA"},
      {"UTF-8 micro sign kept",
       "\xC2\xB5"
       "A",
       "\xC2\xB5"
       "A"},
      {"Greek mu kept", "\xCE\xBCV", "\xCE\xBCV"},
      {"8-bit micro sign",
       "\xB5"
       "A",
       "\xC2\xB5"
       "A"},
      {"Latin-1 file name", "cell\xE9.abf", "cell\xC3\xA9.abf"},
      {"overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"sequence cut at the end", "x\xE2\x82", "x\xC3\xA2\xC2\x82"},
      {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
      {"four-byte emoji kept", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_text(c.in), c.out) << c.what;
    EXPECT_TRUE(is_utf8(utf8_text(c.in))) << c.what;
    EXPECT_EQ(is_utf8(c.in), c.in == c.out) << c.what;
  }
}

}  // namespace
}  // namespace kv
