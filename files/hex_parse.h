#pragma once
// The hexadecimal fields of a template's frame lines.

#include <cstdint>
#include <string_view>

// Value of a hex digit of either case, or -1.
int HexDigitValue(char c);

// True when text is not empty and every character is a hex digit (either
// case).  The loader refuses period and identifier fields that fail this,
// so that no frame goes out with a period or identifier nobody wrote.
bool IsHexDigits(std::string_view text);

// The last eight characters of text, padded in front with '0', read as an
// unsigned 32-bit hex number.  Callers check the field with IsHexDigits
// first; any other character counts as 0 here.
uint32_t ParseHex8(std::string_view text);

// Bytes from the stream of hex digits in text: every other character is
// dropped, digits pair up in order (first digit high), a single digit left
// at the end is dropped, pairs after the most-th (eight unless told) are
// dropped.  Stores the bytes from data[0] on and returns their count (0 to
// most); data beyond the count is left as it was.
uint8_t ParseHexBytes(std::string_view text, uint8_t* data, uint8_t most = 8);
