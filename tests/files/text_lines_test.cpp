/*
 * Checks how text is split into lines under two sets of line breaks and joined again with CR LF. A
 * break ends a line and opens no empty one after it, so "a\r\n" gives one line and "\n\n" gives
 * two empty ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_lines.h"

namespace {

TEST(TextLines, LinesEndAtCrLfOrCrLf) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
      {"\n\n", {"", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"\xFF\x80\x01", {"\xFF\x80\x01"}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(SplitLines(text), lines);
}

TEST(TextLines, WhereOnlyLfOrCrLfEndALineALoneCrStays) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {"COM1\r\n0\r\n", {"COM1", "0"}},
      {"COM1\n0", {"COM1", "0"}},
      {"CO\rM1\r\n0", {"CO\rM1", "0"}},
      {"a\r\r\nb", {"a\r", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"a\r", {"a\r"}},
  };
  // In "a\r\r\nb" only the second CR belongs to the break, so the first stays in the line as
  // "a\r".
  for (const auto& [text, lines] : cases) EXPECT_EQ(SplitLines(text, TLineBreaks::LfOrCrLf), lines) << text;
}

TEST(TextLines, EveryLineIsWrittenWithCrLf) {
  EXPECT_EQ(JoinLines({"a", "", "\xE9"}), "a\r\n\r\n\xE9\r\n");
  EXPECT_EQ(JoinLines({}), "");
}

}  // namespace
