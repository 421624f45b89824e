#include "hex_parse.h"

#include <algorithm>

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsHexDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return HexDigitValue(c) >= 0; });
}

uint32_t ParseHex8(std::string_view text) {
  if (text.size() > 8) text.remove_prefix(text.size() - 8);
  uint32_t value = 0;
  for (char c : text) value = (value << 4) | static_cast<uint32_t>(std::max(HexDigitValue(c), 0));
  return value;
}

uint8_t ParseHexBytes(std::string_view text, uint8_t* data, uint8_t most) {
  uint8_t count = 0;
  int high = -1;
  for (char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
      continue;
    }
    data[count++] = static_cast<uint8_t>(high << 4 | digit);
    high = -1;
    if (count == most) break;
  }
  return count;
}
