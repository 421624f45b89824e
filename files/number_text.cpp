#include "number_text.h"

#include <algorithm>
#include <charconv>

#include "quoted_text.h"

#include <limits>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks(std::string_view& text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
}

bool TakeSign(std::string_view& text) {
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
  const bool negative = text.front() == '-';
  text.remove_prefix(1);
  return negative;
}

// Takes a run of digits from the front; true when any of them is not '0'.
bool TakeDigits(std::string_view& text, std::size_t& count) {
  bool nonZero = false;
  count = 0;
  while (count < text.size() && IsDigit(text[count])) nonZero |= text[count++] != '0';
  text.remove_prefix(count);
  return nonZero;
}

}  // namespace

std::optional<int32_t> ParseWholeNumber(std::string_view text) {
  SkipBlanks(text);
  const bool negative = TakeSign(text);
  if (text.empty()) return std::nullopt;
  // One beyond the positive limit is still in range when negative.
  const int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + (negative ? 1 : 0);
  int64_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

std::optional<uint32_t> ParseDecimal(std::string_view text, uint32_t top) {
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  uint32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value > top) return std::nullopt;
  return value;
}

std::optional<bool> ParseTruthValue(std::string_view text) {
  SkipBlanks(text);
  TakeSign(text);
  std::size_t whole = 0, fraction = 0;
  bool nonZero = TakeDigits(text, whole);
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    nonZero |= TakeDigits(text, fraction);
  }
  if (whole + fraction == 0) return std::nullopt;
  if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
    text.remove_prefix(1);
    TakeSign(text);
    std::size_t exponent = 0;
    TakeDigits(text, exponent);
    if (exponent == 0) return std::nullopt;
  }
  SkipBlanks(text);
  if (!text.empty()) return std::nullopt;
  // The exponent cannot turn a non-zero mantissa into zero or back.
  return nonZero;
}

std::string NotAnIntegerText(std::string_view text) {
  return "'" + EscapedText(text) + "' is not a valid integer value.";
}

std::string NotABooleanText(std::string_view text) {
  return "'" + EscapedText(text) + "' is not a valid boolean value.";
}

std::string CountText(uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}
