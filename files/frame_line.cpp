#include "frame_line.h"

#include <algorithm>
#include <cstdio>

#include "frame_rule_words.h"
#include "hex_parse.h"
#include "text_lines.h"

namespace {

constexpr std::size_t kFrameLineMin = 18;
constexpr std::size_t kDataField = 16;  // where the data bytes start

std::string NotHexText(std::string_view what, std::string_view field) {
  return "the " + std::string(what) + " \"" + std::string(field) + "\" is not a hexadecimal number";
}

// A rule word that starts among the first 39 characters: readers of the
// format take its letters a to f for data digits.
std::string RuleInHead(std::string_view line) {
  for (const TTailWord& word : TailWords(line.substr(kDataField)))
    if (kDataField + word.At < kFrameLineHead && IsRuleWord(word.Text))
      return "the rule \"" + std::string(word.Text) +
             "\" begins before the 40th character, where the data bytes are read; rules go after it";
  return "";
}

std::string Head(const TTemplateFrame& frame) {
  char text[kFrameLineHead + 1];
  int n = std::snprintf(text, sizeof text, "%c %04X %08X", frame.Enabled ? '1' : '0',
                        static_cast<unsigned>(std::min<uint32_t>(frame.Period, 0xFFFF)),
                        static_cast<unsigned>(frame.CanId));
  const uint8_t length = std::min<uint8_t>(frame.Length, 8);
  for (uint8_t i = 0; i < length; ++i)
    n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), " %02X", frame.Data[i]);
  return std::string(text, static_cast<std::size_t>(n)) + (length == 0 ? " --" : "");
}

bool IsBlankLine(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

TFrameContent ContentOf(const TTemplateFrame& frame) {
  TFrameContent content;
  content.CanId = frame.CanId;
  content.Period = frame.Period;
  std::copy(std::begin(frame.Data), std::end(frame.Data), content.Data);
  content.Length = frame.Length;
  content.Rules = frame.Rules;
  return content;
}

TTemplateFrame FrameWith(const TFrameContent& content, bool enabled, std::string tail) {
  TTemplateFrame frame;
  frame.Enabled = enabled;
  frame.CanId = content.CanId;
  frame.Period = content.Period;
  std::copy(std::begin(content.Data), std::end(content.Data), frame.Data);
  frame.Length = content.Length;
  frame.Rules = content.Rules;
  frame.Tail = std::move(tail);
  return frame;
}

bool IsFrameLine(std::string_view line) { return line.size() >= kFrameLineMin; }

std::string ReadFrameLine(std::string_view line, TTemplateFrame& frame) {
  if (!IsFrameLine(line))
    return "\"" + std::string(line) + "\" is not a frame line such as 1 0064 00000100 11 22 33";
  const std::string_view head = line.substr(0, kFrameLineHead);
  const std::string_view period = head.substr(2, 4);
  const std::string_view id = head.substr(7, 8);
  if (!IsHexDigits(period)) return NotHexText("period", period);
  if (!IsHexDigits(id)) return NotHexText("identifier", id);
  if (std::string error = RuleInHead(line); !error.empty()) return error;
  const std::string_view tail = line.substr(head.size());
  TFrameRules rules;
  if (std::string error = ReadRuleWords(tail, rules); !error.empty()) return error;
  uint8_t data[8] = {};
  const uint8_t length = ParseHexBytes(head.substr(kDataField), data);
  if (std::string error = ValidateRules(rules, length); !error.empty()) return error;
  frame.Enabled = head[0] == '1';
  frame.Period = ParseHex8(period);
  frame.CanId = ParseHex8(id);
  std::copy(std::begin(data), std::end(data), frame.Data);
  frame.Length = length;
  frame.Rules = rules;
  frame.Tail = std::string(tail);
  return "";
}

std::string FrameLineText(const TTemplateFrame& frame) {
  std::string line = Head(frame);
  const std::string tail = RewriteRuleWords(frame.Tail, frame.Rules);
  if (tail.empty()) return line;
  line.resize(kFrameLineHead, ' ');
  return line + tail;
}

std::string FrameLinesText(const std::vector<TTemplateFrame>& frames) {
  std::string text;
  for (const TTemplateFrame& frame : frames) text += FrameLineText(frame) + "\n";
  return text;
}

TPastedFrames ReadPastedFrames(std::string_view text) {
  TPastedFrames pasted;
  const std::vector<std::string> lines = SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (IsBlankLine(line)) continue;
    TTemplateFrame frame;
    if (const std::string error = ReadFrameLine(line, frame); !error.empty()) {
      pasted.Frames.clear();
      pasted.Error = "Pasted line " + std::to_string(i + 1) + ": " + error + "; nothing was pasted.";
      return pasted;
    }
    frame.Line = static_cast<int>(i);
    pasted.Frames.push_back(std::move(frame));
  }
  return pasted;
}
