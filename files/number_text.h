#pragma once
// The number conversions of the template and settings lines, with the
// messages the operator sees when a line does not convert.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A decimal whole number: leading blanks skipped, an optional sign, then
// decimal digits and nothing else, within the signed 32-bit range.
std::optional<int32_t> ParseWholeNumber(std::string_view text);

// Decimal digits alone (no sign, no blanks, at most nine), a value from 0
// to top; nullopt for anything else.
std::optional<uint32_t> ParseDecimal(std::string_view text, uint32_t top);

// A truth value: a decimal number (leading and trailing blanks, a sign, a
// fraction after '.', an exponent allowed); true when it is not zero.
std::optional<bool> ParseTruthValue(std::string_view text);

// "'<text>' is not a valid integer value."
std::string NotAnIntegerText(std::string_view text);

// "'<text>' is not a valid boolean value."
std::string NotABooleanText(std::string_view text);

// "1 frame", "3 frames": a count and its noun in the number it takes.
std::string CountText(uint64_t count, std::string_view one, std::string_view many);
