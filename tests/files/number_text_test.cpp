/*
 * Checks the number parsers, which give no value for a text they refuse, and the messages that
 * quote such a text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "number_text.h"

namespace {

// Blanks may lead but not follow. One past either limit, such as 2147483648, is refused and does
// not wrap round to a negative number.
TEST(NumberText, WholeNumbersTakeBlanksSignAndDecimalDigitsOnly) {
  const std::pair<std::string, std::optional<int32_t>> cases[] = {
      {"0", 0},
      {"500000", 500000},
      {"  42", 42},
      {"-1", -1},
      {"+7", 7},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {"12 ", std::nullopt},
      {"\t5", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"$10", std::nullopt},
      {"0x10", std::nullopt},
      {"- 1", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseWholeNumber(text), value) << '"' << text << '"';
}

// Looser than whole numbers: blanks on both sides, fractions and exponents pass. The value
// decides, so 0E5 is false and -1 is true.
TEST(NumberText, TruthValuesAreNumbersAndTrueWhenNotZero) {
  const std::pair<std::string, std::optional<bool>> cases[] = {
      {"-1", true},       {"1", true},       {"0", false},      {"0.0", false},   {"0.5", true},
      {"1e3", true},      {"0E5", false},    {" -1 ", true},    {".5", true},     {"5.", true},
      {"2.5e-3", true},   {"", std::nullopt}, {"x", std::nullopt}, {"TRUE", std::nullopt}, {"1e", std::nullopt},
      {"e5", std::nullopt}, {".", std::nullopt}, {"1,5", std::nullopt}, {"- 1", std::nullopt}, {"1 1", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseTruthValue(text), value) << '"' << text << '"';
}

// Empty text still gets its quotes, so the message shows that nothing was there.
TEST(NumberText, MessagesQuoteTheLine) {
  EXPECT_EQ(NotAnIntegerText("abc"), "'abc' is not a valid integer value.");
  EXPECT_EQ(NotABooleanText(""), "'' is not a valid boolean value.");
}

}  // namespace
