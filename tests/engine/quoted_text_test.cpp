#include <gtest/gtest.h>

#include <string>

#include "quoted_text.h"

namespace {

TEST(QuotedText, ControlCharactersAndBytesThatAreNoUtf8AreEscapedTheRestStays) {
  const struct {
    std::string text, escaped;
  } cases[] = {
      {"can0 123#11", "can0 123#11"},
      {"12\x1B]0;PWNED\x07\x1B[31mRED#11", "12\\x1B]0;PWNED\\x07\\x1B[31mRED#11"},
      {"line\r\nnext\tword", "line\\x0D\\x0Anext\\x09word"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"del\x7F", "del\\x7F"},
      {"\xC2\x9B" "31m", "\\xC2\\x9B31m"},          // CSI as a C1 control in UTF-8
      {"\x9B" "31m", "\\x9B31m"},                   // and as a lone byte
      {"K\xC3\xBChler 25 \xC2\xB0" "C \xE2\x82\xAC", "K\xC3\xBChler 25 \xC2\xB0" "C \xE2\x82\xAC"},  // UTF-8 stays
      {"K\xFChler", "K\\xFChler"},                  // Windows-1252 is no UTF-8
      {"\xE2\x82", "\\xE2\\x82"},                   // a sequence cut short
      {"\xC0\xAF", "\\xC0\\xAF"},                   // an overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},          // a surrogate
      {"C:\\path \\x1B", "C:\\path \\x1B"},         // a backslash stays
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapedText(c.text), c.escaped) << c.escaped;
    EXPECT_EQ(EscapedText(c.escaped), c.escaped) << "escaped twice: " << c.escaped;
  }
  EXPECT_EQ(QuotedText("a\x1B" "b"), "\"a\\x1Bb\"");
}

TEST(QuotedText, ALongTextIsCutAfterItsFirstCharacters) {
  const std::string line(100000, 'A');
  EXPECT_EQ(EscapedText(line), std::string(kQuotedMost, 'A') + "...");
  EXPECT_EQ(EscapedText(std::string(kQuotedMost, 'A')), std::string(kQuotedMost, 'A'));
  EXPECT_EQ(QuotedText("abcdef", 3), "\"abc...\"");
  // An escaped byte counts as one character, a UTF-8 character too; a cut
  // never splits either.
  EXPECT_EQ(EscapedText("\x1B\x1B\x1B\x1B", 2), "\\x1B\\x1B...");
  EXPECT_EQ(EscapedText("\xC3\xA4\xC3\xB6\xC3\xBC", 2), "\xC3\xA4\xC3\xB6...");
  // Megabytes of binary come out as one short line.
  std::string binary(1 << 20, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 131 + 7);
  const std::string shown = EscapedText(binary);
  EXPECT_LE(shown.size(), kQuotedMost * 4 + 3);
  for (const char c : shown) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(c);
}

}  // namespace
