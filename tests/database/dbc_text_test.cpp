// The text of a DBC file: UTF-8 where it is valid UTF-8, otherwise
// Windows-1252 converted, every byte kept; texts shown on one line.

#include <gtest/gtest.h>

#include <string>

#include "dbc_text.h"

namespace {

TEST(DbcText, ValidUtf8IsTakenAsItIs) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"plain", true},
      {"\xC2\xB0" "C", true},                     // degree sign
      {"\xE2\x82\xAC", true},                     // euro sign
      {"\xF0\x9F\x9A\x97", true},                 // four bytes
      {"\xB0" "C", false},                        // Windows-1252's degree sign
      {"\xC0\xAF", false},                        // overlong
      {"\xED\xA0\x80", false},                    // a surrogate
      {"\xF4\x90\x80\x80", false},                // beyond U+10FFFF
      {"\xE2\x82", false},                        // cut short
      {"\xC3\x28", false},                        // no continuation
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(DbcText, Windows1252BecomesUtf8WithoutLosingAByte) {
  EXPECT_EQ(Cp1252ToUtf8("\xB0" "C \x80 \xE4\xF6\xFC\xDF \x84x\x93 \x96"),
            "\u00b0C \u20ac \u00e4\u00f6\u00fc\u00df \u201ex\u201c \u2013");
  // The five bytes Windows-1252 leaves undefined become the control
  // characters of their number, as Windows converts them.
  EXPECT_EQ(Cp1252ToUtf8("\x81\x8D\x8F\x90\x9D"), "\u0081\u008d\u008f\u0090\u009d");
  EXPECT_EQ(Cp1252ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));

  const TDbcText cp = DbcTextOf("\xB0" "C");
  EXPECT_TRUE(cp.FromCp1252);
  EXPECT_EQ(cp.Utf8, "\u00b0C");
  const TDbcText utf = DbcTextOf("\xEF\xBB\xBF\xC2\xB0" "C");
  EXPECT_FALSE(utf.FromCp1252);
  EXPECT_EQ(utf.Utf8, "\u00b0C");
}

}  // namespace
