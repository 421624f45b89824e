#include "frame_fields.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "frame_rule_words.h"
#include "hex_parse.h"

namespace {

constexpr uint32_t kExtendedBit = 0x80000000u;
constexpr uint32_t kMaxStandardId = 0x7FF;
constexpr uint32_t kMaxExtendedId = 0x1FFFFFFF;
constexpr int64_t kMaxPeriod = 0xFFFF;

std::string Hex(uint32_t value, int digits) {
  char text[9];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string ReadId(const std::string& text, bool extended, uint32_t& id) {
  const std::vector<std::string> words = Words(text);
  if (words.size() != 1 || !IsHexDigits(words[0]) || words[0].size() > 8)
    return "The identifier \"" + text + "\" is not a hexadecimal number of up to 8 digits.";
  id = ParseHex8(words[0]);
  if (extended && id > kMaxExtendedId)
    return "The identifier " + Hex(id, 1) + " does not fit into 29 bits: it goes up to 1FFFFFFF.";
  if (!extended && id > kMaxStandardId)
    return "An 11-bit identifier goes up to 7FF; " + Hex(id, 1) + " needs the 29-bit box.";
  return "";
}

std::string ReadData(const std::string& text, TFrameContent& frame) {
  const std::vector<std::string> words = Words(text);
  std::string digits;
  for (const std::string& word : words) {
    if (words.size() == 1 && word == "--") break;  // the template's way of writing no data
    if (!IsHexDigits(word) || word.size() % 2 != 0)
      return "The data bytes \"" + text + "\" are not pairs of hexadecimal digits such as 11 22 33.";
    digits += word;
  }
  const std::size_t count = digits.size() / 2;
  if (!frame.Fd && count > kMaxClassicLength)
    return "\"" + text + "\" is " + std::to_string(count) +
           " data bytes; a classic frame holds at most 8 (a CAN FD frame up to 64).";
  if (frame.Fd && !IsFdLength(static_cast<unsigned>(count)))
    return "\"" + text + "\" is " + std::to_string(count) +
           " data bytes, no length a CAN FD frame can have (0 to 8, 12, 16, 20, 24, 32, 48 or 64).";
  frame.Length = ParseHexBytes(digits, frame.Data, kMaxFdLength);
  return "";
}

std::string ReadRules(const std::string& text, TFrameContent& frame) {
  // Comments belong in the template file; in the field every word is a rule.
  for (const TTailWord& word : TailWords(text))
    if (!IsRuleWord(word.Text))
      return "Rules: \"" + std::string(word.Text) +
             "\" is not a rule such as counter=1.0/4:0-14 or checksum=0:crc8h2f@1234.";
  std::string error = ReadRuleWords(text, frame.Rules);
  if (error.empty()) error = ValidateRules(frame.Rules, frame.Length);
  return error.empty() ? "" : "Rules: " + error + ".";
}

}  // namespace

TFrameFields FieldsOf(const TFrameContent& frame) {
  TFrameFields fields;
  fields.Extended = (frame.CanId & kExtendedBit) != 0;
  fields.Id = Hex(frame.CanId & ~kExtendedBit, fields.Extended ? 8 : 3);
  fields.Period = frame.Period;
  const uint8_t length = std::min(frame.Length, frame.Fd ? kMaxFdLength : kMaxClassicLength);
  for (uint8_t i = 0; i < length; ++i) fields.Data += (i ? " " : "") + Hex(frame.Data[i], 2);
  fields.Rules = RuleWords(frame.Rules);
  fields.Fd = frame.Fd;
  fields.Brs = frame.Fd && frame.Brs;
  return fields;
}

TFrameFromFields FrameFromFields(const TFrameFields& fields) {
  TFrameFromFields result;
  TFrameContent& frame = result.Frame;
  frame.Fd = fields.Fd;
  frame.Brs = fields.Fd && fields.Brs;
  uint32_t id = 0;
  result.Error = ReadId(fields.Id, fields.Extended, id);
  if (result.Error.empty() && (fields.Period < 0 || fields.Period > kMaxPeriod))
    result.Error = "The period " + std::to_string(fields.Period) + " ms is not 0 to 65535 ms.";
  if (result.Error.empty()) result.Error = ReadData(fields.Data, frame);
  if (result.Error.empty()) result.Error = ReadRules(fields.Rules, frame);
  if (!result.Error.empty()) return {TFrameContent{}, result.Error};
  frame.CanId = fields.Extended ? id | kExtendedBit : id;
  frame.Period = static_cast<uint32_t>(fields.Period);
  return result;
}

TFrameContent WithDataByte(TFrameContent frame, int index, uint8_t value) {
  if (index < 0 || index > 7) return frame;
  for (int i = frame.Length; i < index; ++i) frame.Data[i] = 0;
  frame.Data[index] = value;
  if (index >= frame.Length) frame.Length = static_cast<uint8_t>(index + 1);
  if (frame.Fd) frame.Length = FdLengthAtLeast(frame.Length);
  return frame;
}

TFrameContent WithoutLastByte(TFrameContent frame) {
  if (frame.Length == 0) return frame;
  uint8_t shorter = static_cast<uint8_t>(frame.Length - 1);
  if (frame.Fd)
    while (!IsFdLength(shorter)) --shorter;
  std::fill(frame.Data + shorter, frame.Data + frame.Length, 0);
  frame.Length = shorter;
  return frame;
}

std::string FrameHint(const TFrameContent& frame) {
  std::string hint = "Period: " + std::to_string(frame.Period) + " ms";
  if (frame.Rules.Any()) hint += "\nRules: " + RuleWords(frame.Rules);
  return hint;
}
