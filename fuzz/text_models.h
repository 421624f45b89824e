#pragma once
// The template and settings readers' rules written out the plain way,
// straight from the file formats, so that a fuzz target can hold the real
// readers against them.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <regex>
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

// Blank-separated (blank or tab) words with where each starts.
inline std::vector<std::pair<std::size_t, std::string_view>> Words(std::string_view text) {
  std::vector<std::pair<std::size_t, std::string_view>> words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    words.emplace_back(start, text.substr(start, i - start));
  }
  return words;
}

inline bool IsRuleWord(std::string_view word) {
  return word.starts_with("counter=") || word.starts_with("checksum=");
}

// A word of the tail that may not begin among the data bytes, and ends a
// line's data words without a gap: a rule, or a trigger's word.
inline bool IsTailKeyWord(std::string_view word) {
  return IsRuleWord(word) || word.starts_with("on=") || word.starts_with("absent=") ||
         word.starts_with("delay=") || word.starts_with("follow=");
}

// The rules of a frame line's tail, field by field as the words give them.
struct Rules {
  bool Counter = false;
  unsigned CounterByte = 0, Start = 0, Width = 0, Min = 0, Max = 0, Step = 1;
  bool Checksum = false;
  unsigned ChecksumByte = 0;
  std::string Alg;
  bool HasId = false;
  unsigned Id = 0;
};

// A decimal number of the rule words: 0 to 255.
inline std::optional<unsigned> Small(const std::string& digits) {
  unsigned long value = 0;
  for (char c : digits) {
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255) return std::nullopt;
  }
  return static_cast<unsigned>(value);
}

// Every word that starts with "counter=" or "checksum=" must be one rule
// of its form, each kind at most once; other words are comments.
inline std::optional<Rules> RulesOf(std::string_view tail) {
  static const std::regex counter("counter=([0-9]+)\\.([0-9]+)/([0-9]+)(?::([0-9]+)-([0-9]+))?(?:\\+([0-9]+))?");
  static const std::regex checksum(
      "checksum=([0-9]+):(xor|sum|crc8|crc8h2f|crc16ccitt|crc32p4)(?:@([0-9A-Fa-f]{4}))?");
  Rules rules;
  for (const auto& [at, w] : Words(tail)) {
    const std::string word(w);
    std::smatch m;
    if (word.starts_with("counter=")) {
      if (rules.Counter || !std::regex_match(word, m, counter)) return std::nullopt;
      std::optional<unsigned> n[6];
      for (int i = 0; i < 6; ++i) n[i] = m[i + 1].matched ? Small(m[i + 1].str()) : std::optional<unsigned>(0);
      if (!std::all_of(std::begin(n), std::end(n), [](const auto& v) { return v.has_value(); })) return std::nullopt;
      rules.Counter = true;
      rules.CounterByte = *n[0];
      rules.Start = *n[1];
      rules.Width = *n[2];
      rules.Min = m[4].matched ? *n[3] : 0;
      rules.Max = m[5].matched ? *n[4] : (rules.Width >= 8 ? 255 : (1u << rules.Width) - 1);
      rules.Step = m[6].matched ? *n[5] : 1;
    } else if (word.starts_with("checksum=")) {
      if (rules.Checksum || !std::regex_match(word, m, checksum)) return std::nullopt;
      const std::optional<unsigned> byte = Small(m[1].str());
      if (!byte) return std::nullopt;
      rules.Checksum = true;
      rules.ChecksumByte = *byte;
      rules.Alg = m[2].str();
      rules.HasId = m[3].matched;
      rules.Id = rules.HasId ? static_cast<unsigned>(std::stoul(m[3].str(), nullptr, 16)) : 0;
    }
  }
  return rules;
}

// The rules fit a frame of `length` data bytes.
inline bool Fit(const Rules& r, std::size_t length) {
  if (r.Counter) {
    const bool field = r.Width >= 1 && r.Width <= 8 && r.Start + r.Width <= 8 && r.CounterByte < length;
    const unsigned top = (1u << std::min(r.Width, 8u)) - 1;
    if (!field || r.Min > r.Max || r.Max > top || r.Max == r.Min || r.Step < 1 || r.Step > r.Max - r.Min)
      return false;
  }
  // crc16ccitt fills two bytes, crc32p4 four, and takes no data identifier.
  const unsigned width = r.Alg == "crc16ccitt" ? 2 : r.Alg == "crc32p4" ? 4 : 1;
  if (r.Checksum && (r.ChecksumByte + width > length ||
                     (r.Counter && r.CounterByte >= r.ChecksumByte && r.CounterByte < r.ChecksumByte + width) ||
                     (r.Alg == "crc32p4" && r.HasId)))
    return false;
  return true;
}

// One frame line of a template, as the file format describes it: the
// fields by position in the first 39 characters, the tail after them.
struct Frame {
  bool Enabled = false;
  std::string_view Period, Id, Data, Tail;
  bool RuleInHead = false;  // a rule or trigger word starts among the first 39 characters
  // A CAN FD line: "FD" or "FD+BRS" (either case) from character 8 to a
  // blank, then the identifier word and the data as words of two digits.
  bool Fd = false, Brs = false;
  // A frame sent on a trigger: "ON" (either case) from character 8 to a
  // blank, then an FD line's kind word or the identifier, read by words.
  bool On = false;
  bool FdSound = false;  // identifier and data words as the format wants them
  std::vector<uint8_t> FdData;
};

inline bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

inline std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

inline bool IsFdLength(std::size_t n) {
  return n <= 8 || n == 12 || n == 16 || n == 20 || n == 24 || n == 32 || n == 48 || n == 64;
}

// The words after an FD line's kind word: the identifier, the data words,
// then "--" or two blanks (or a tab, or a rule word) before the tail.
inline void ReadFdWords(std::string_view rest, Frame& frame) {
  const auto words = Words(rest);
  if (words.empty() || words[0].second.size() != 8 || !AllHex(words[0].second)) return;
  frame.Id = words[0].second;
  const std::string_view after = rest.substr(words[0].first + 8);
  const auto data = Words(after);
  std::size_t i = 0, tailAt = 0;
  for (; i < data.size() && data[i].second.size() == 2 && AllHex(data[i].second); ++i) {
    frame.FdData.push_back(static_cast<uint8_t>(HexValue(data[i].second[0]) * 16 + HexValue(data[i].second[1])));
    tailAt = data[i].first + 2;
  }
  if (i < data.size()) {
    const std::size_t at = data[i].first;
    const bool gap = (at >= 1 && after[at - 1] == '\t') || (at >= 2 && IsBlankChar(after[at - 1]) && IsBlankChar(after[at - 2]));
    if (data[i].second == "--") tailAt = at + 2;
    else if (!IsTailKeyWord(data[i].second) && !gap) return;
  }
  if (!IsFdLength(frame.FdData.size()) || (!frame.Fd && frame.FdData.size() > 8)) return;
  frame.Tail = after.substr(tailAt);
  frame.FdSound = true;
}

inline std::optional<Frame> FrameOf(std::string_view line) {
  const std::string_view head = line.substr(0, std::min<std::size_t>(line.size(), 39));
  if (head.size() <= 17) return std::nullopt;
  std::size_t kindEnd = 7;
  while (kindEnd < line.size() && !IsBlankChar(line[kindEnd])) ++kindEnd;
  std::string kind = Upper(line.substr(7, kindEnd - 7));
  Frame frame;
  frame.Enabled = line[0] == '1';
  frame.Period = line.substr(2, 4);
  std::size_t wordsAt = 7;
  if (kindEnd < line.size() && kind == "ON") {
    frame.On = true;
    wordsAt = kindEnd;
    while (wordsAt < line.size() && IsBlankChar(line[wordsAt])) ++wordsAt;
    kindEnd = wordsAt;
    while (kindEnd < line.size() && !IsBlankChar(line[kindEnd])) ++kindEnd;
    kind = Upper(line.substr(wordsAt, kindEnd - wordsAt));
  }
  if (kindEnd < line.size() && (kind == "FD" || kind == "FD+BRS")) {
    frame.Fd = true;
    frame.Brs = kind == "FD+BRS";
    ReadFdWords(line.substr(kindEnd), frame);
    return frame;
  }
  if (frame.On) {
    ReadFdWords(line.substr(wordsAt), frame);
    return frame;
  }
  frame.Id = head.substr(7, 8);
  frame.Data = head.substr(16);
  frame.Tail = line.substr(head.size());
  for (const auto& [at, word] : Words(line.substr(16)))
    if (16 + at < 39 && IsTailKeyWord(word)) frame.RuleInHead = true;
  return frame;
}

// What the reader takes: plain hexadecimal period and identifier, no rule
// among the data, rules that read and fit.
inline bool Sound(const Frame& frame) {
  const std::optional<Rules> rules = RulesOf(frame.Tail);
  if (frame.Fd || frame.On) return AllHex(frame.Period) && frame.FdSound && rules && Fit(*rules, frame.FdData.size());
  return AllHex(frame.Period) && AllHex(frame.Id) && !frame.RuleInHead && rules &&
         Fit(*rules, HexBytes(frame.Data).size());
}

}  // namespace model
