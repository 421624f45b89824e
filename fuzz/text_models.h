#pragma once
// The template and settings readers' rules written out the plain way,
// straight from the file formats, so that a fuzz target can hold the real
// readers against them.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace model {

inline int HexValue(char c) {
  static constexpr std::string_view kUpper = "0123456789ABCDEF";
  static constexpr std::string_view kLower = "0123456789abcdef";
  if (const auto p = kUpper.find(c); p != std::string_view::npos) return static_cast<int>(p);
  if (const auto p = kLower.find(c); p != std::string_view::npos) return static_cast<int>(p);
  return -1;
}

inline bool AllHex(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return HexValue(c) >= 0; });
}

// Eight characters after padding with '0' in front; a character that is no
// digit counts as 0.
inline uint32_t Hex8(std::string_view text) {
  std::string padded = std::string(8, '0') + std::string(text);
  padded = padded.substr(padded.size() - 8);
  uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value += uint64_t(std::max(HexValue(padded[i]), 0)) << (4 * (7 - i));
  return static_cast<uint32_t>(value);
}

inline std::vector<uint8_t> HexBytes(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (HexValue(c) >= 0) digits += c;
  std::vector<uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < digits.size() && bytes.size() < 8; i += 2)
    bytes.push_back(static_cast<uint8_t>(HexValue(digits[i]) * 16 + HexValue(digits[i + 1])));
  return bytes;
}

// Blanks, an optional sign, then only decimal digits, within int32_t.
inline std::optional<int32_t> WholeNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  if (text.size() > 10) return std::nullopt;
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

// The text with every line break as one LF and a break at the very end
// dropped: the lines of the text joined by LF.
inline std::string JoinedByLf(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// "<decimal number>.ini", the number without sign or leading zero.
inline bool IsTemplateFileName(std::string_view name) {
  if (!name.ends_with(".ini")) return false;
  name.remove_suffix(4);
  return !name.empty() && (name == "0" || name.front() != '0') &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One frame line of a template, as the file format describes it.
struct Frame {
  bool Enabled = false;
  std::string_view Period, Id, Data;
};

inline std::optional<Frame> FrameOf(std::string_view line) {
  line = line.substr(0, std::min<std::size_t>(line.size(), 39));
  if (line.size() <= 17) return std::nullopt;
  return Frame{line[0] == '1', line.substr(2, 4), line.substr(7, 8), line.substr(16)};
}

}  // namespace model
