#include "frame_line.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "frame_rule_words.h"
#include "hex_parse.h"
#include "quoted_text.h"
#include "text_lines.h"
#include "trigger_words.h"

namespace {

constexpr std::size_t kFrameLineMin = 18;
constexpr std::size_t kDataField = 16;  // where a classic line's data bytes start
constexpr std::size_t kKindField = 7;   // where an FD line's kind word starts
constexpr std::string_view kNoData = "--";
constexpr std::string_view kOnMark = "ON";

std::string NotHexText(std::string_view what, std::string_view field) {
  return "the " + std::string(what) + " " + QuotedText(field) + " is not a hexadecimal number";
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsBlankLine(std::string_view line) { return std::all_of(line.begin(), line.end(), IsBlank); }

bool IsHexPair(std::string_view word) { return word.size() == 2 && IsHexDigits(word); }

uint8_t HexPair(std::string_view word) {
  return static_cast<uint8_t>(HexDigitValue(word[0]) << 4 | HexDigitValue(word[1]));
}

// --- Classic lines: by character position, as readers of the format
// without FD read them.

// A word of the tail (a rule, a trigger) that ends a frame line's data
// bytes without two blanks before it.
bool IsTailKeyWord(std::string_view word) { return IsRuleWord(word) || IsTriggerWord(word); }

// A rule word that starts among the first 39 characters: readers of the
// format take its letters a to f for data digits.
std::string RuleInHead(std::string_view line) {
  for (const TTailWord& word : TailWords(line.substr(kDataField)))
    if (kDataField + word.At < kFrameLineHead && IsTailKeyWord(word.Text))
      return std::string(IsRuleWord(word.Text) ? "the rule " : "the word ") + QuotedText(word.Text) +
             " begins before the 40th character, where the data bytes are read; rules go after it";
  return "";
}

std::string ReadClassicLine(std::string_view line, TTemplateFrame& frame) {
  const std::string_view head = line.substr(0, kFrameLineHead);
  const std::string_view id = head.substr(kKindField, 8);
  if (!IsHexDigits(id)) return NotHexText("identifier", id);
  if (std::string error = RuleInHead(line); !error.empty()) return error;
  const std::string_view tail = line.substr(head.size());
  TFrameRules rules;
  if (std::string error = ReadRuleWords(tail, rules); !error.empty()) return error;
  uint8_t data[kMaxClassicLength] = {};
  const uint8_t length = ParseHexBytes(head.substr(kDataField), data);
  if (std::string error = ValidateRules(rules, length); !error.empty()) return error;
  frame.CanId = ParseHex8(id);
  std::fill(std::begin(frame.Data), std::end(frame.Data), 0);
  std::copy(std::begin(data), std::end(data), frame.Data);
  frame.Length = length;
  frame.Rules = rules;
  frame.Tail = std::string(tail);
  frame.Fd = frame.Brs = false;
  return "";
}

std::string ClassicHead(const TTemplateFrame& frame) {
  char text[kFrameLineHead + 1];
  int n = std::snprintf(text, sizeof text, "%c %04X %08X", frame.Enabled ? '1' : '0',
                        static_cast<unsigned>(std::min<uint32_t>(frame.Period, 0xFFFF)),
                        static_cast<unsigned>(frame.CanId));
  const uint8_t length = std::min(frame.Length, kMaxClassicLength);
  for (uint8_t i = 0; i < length; ++i)
    n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), " %02X", frame.Data[i]);
  return std::string(text, static_cast<std::size_t>(n)) + (length == 0 ? " --" : "");
}

// --- Lines read by words: FD frames and frames sent on a trigger, whose
// ON mark or kind word stands where a classic line has its identifier, so
// that readers without FD or triggers refuse the line.

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// The word at `at`, up to the next blank; nullopt when the line ends in it.
std::optional<std::string_view> WordAt(std::string_view line, std::size_t at, std::size_t& end) {
  end = at;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  if (end == line.size()) return std::nullopt;
  return line.substr(at, end - at);
}

// What stands at character 8 of a line read by words: the ON mark of a
// frame sent on a trigger, then "FD" or "FD+BRS" (either case), each
// followed by a blank; nullopt for a classic line read by position.
struct TWordForm {
  bool On = false;
  bool Fd = false;
  bool Brs = false;
  std::size_t IdAt = 0;  // where the identifier's word may begin
};

std::optional<TWordForm> WordFormOf(std::string_view line) {
  TWordForm form;
  std::size_t at = kKindField, end = 0;
  std::optional<std::string_view> word = WordAt(line, at, end);
  if (word && Upper(*word) == kOnMark) {
    form.On = true;
    at = end;
    while (at < line.size() && IsBlank(line[at])) ++at;
    word = WordAt(line, at, end);
  }
  const std::string kind = word ? Upper(*word) : "";
  if (kind == "FD" || kind == "FD+BRS") {
    form.Fd = true;
    form.Brs = kind == "FD+BRS";
    form.IdAt = end;
  } else if (form.On) {
    form.IdAt = at;
  } else {
    return std::nullopt;
  }
  return form;
}

// "the nearest are 8 and 12", "the nearest is 64".
std::string NearestFdLengths(unsigned count) {
  uint8_t below = 0;
  for (unsigned n = 0; n <= kMaxFdLength; ++n)
    if (IsFdLength(n) && n < count) below = static_cast<uint8_t>(n);
  if (count > kMaxFdLength) return "the nearest is 64";
  return "the nearest are " + std::to_string(below) + " and " + std::to_string(FdLengthAtLeast(count));
}

std::string FdLengthError(unsigned count) {
  if (count > kMaxFdLength)
    return "the FD frame has " + std::to_string(count) + " data bytes, more than the 64 a CAN FD frame holds";
  return "the FD frame's " + std::to_string(count) + " data bytes are no length a CAN FD frame can have (0 to 8, 12, "
         "16, 20, 24, 32, 48 or 64); " + NearestFdLengths(count);
}

// Two blanks (or a tab) part the data from the tail, so that a mistyped
// byte is refused rather than taken for a comment.
bool GapBefore(std::string_view text, std::size_t at) {
  if (at >= 1 && text[at - 1] == '\t') return true;
  return at >= 2 && IsBlank(text[at - 1]) && IsBlank(text[at - 2]);
}

// The data words after the identifier; where the tail begins in rest.
std::string ReadWordData(std::string_view rest, bool fd, TTemplateFrame& frame, std::size_t& tailAt) {
  const std::vector<TTailWord> words = TailWords(rest);
  unsigned count = 0;
  std::size_t i = 0;
  for (; i < words.size() && IsHexPair(words[i].Text); ++i, ++count)
    if (count < kMaxFdLength) frame.Data[count] = HexPair(words[i].Text);
  tailAt = i == 0 ? 0 : words[i - 1].At + 2;
  if (i < words.size()) {
    const TTailWord& word = words[i];
    if (word.Text == kNoData) {
      tailAt = word.At + kNoData.size();
    } else if (!IsTailKeyWord(word.Text) && !GapBefore(rest, word.At)) {
      return "the data byte " + QuotedText(word.Text) +
             " is not two hexadecimal digits (a comment goes after two blanks, or after --)";
    }
  }
  if (!fd && count > kMaxClassicLength)
    return "the frame has " + std::to_string(count) + " data bytes, more than the 8 a classic frame holds (FD before "
           "the identifier makes it a CAN FD frame)";
  if (!IsFdLength(count)) return FdLengthError(count);
  frame.Length = static_cast<uint8_t>(count);
  return "";
}

std::string ReadWordLine(std::string_view line, const TWordForm& form, TTemplateFrame& frame) {
  std::size_t at = form.IdAt;
  while (at < line.size() && IsBlank(line[at])) ++at;
  std::size_t idEnd = at;
  while (idEnd < line.size() && !IsBlank(line[idEnd])) ++idEnd;
  const std::string_view id = line.substr(at, idEnd - at);
  if (id.size() != 8 || !IsHexDigits(id)) return "the identifier " + QuotedText(id) + " is not 8 hexadecimal digits";
  TTemplateFrame read;
  std::size_t tailAt = 0;
  const std::string_view rest = line.substr(idEnd);
  if (std::string error = ReadWordData(rest, form.Fd, read, tailAt); !error.empty()) return error;
  const std::string_view tail = rest.substr(tailAt);
  TFrameRules rules;
  if (std::string error = ReadRuleWords(tail, rules); !error.empty()) return error;
  if (std::string error = ValidateRules(rules, read.Length); !error.empty()) return error;
  frame.CanId = ParseHex8(id);
  std::copy(std::begin(read.Data), std::end(read.Data), frame.Data);
  frame.Length = read.Length;
  frame.Rules = rules;
  frame.Tail = std::string(tail);
  frame.Fd = form.Fd;
  frame.Brs = form.Brs;
  return "";
}

// The tail's trigger words read, and the ON mark where, and only where,
// they make the frame wait for what it hears: a reader without triggers
// must refuse such a line rather than send the frame at its period.
std::string CheckTriggerWords(const TTemplateFrame& frame, bool onMark) {
  TTriggerWords words;
  if (std::string error = ReadTriggerWords(frame.Tail, words); !error.empty()) return error;
  if (words.Triggered() && !onMark)
    return "the frame has a trigger (" + TriggerWordsText({words.Trigger, std::nullopt, {}}) +
           ") but not the mark ON before its identifier (1 0000 ON 000001A0 ...), without which programs that know no "
           "triggers would send it at its period";
  if (onMark && !words.Triggered())
    return "the frame is marked ON, sent on a trigger, but has no on= or absent= word to say which";
  return "";
}

// The head of a line read by words: the ON mark, the FD kind, the
// identifier and every data byte ("--" for none).
std::string WordHead(const TTemplateFrame& frame, bool on) {
  char text[40];
  std::string head(text, static_cast<std::size_t>(std::snprintf(
                             text, sizeof text, "%c %04X %s%s%08X", frame.Enabled ? '1' : '0',
                             static_cast<unsigned>(std::min<uint32_t>(frame.Period, 0xFFFF)), on ? "ON " : "",
                             !frame.Fd ? "" : frame.Brs ? "FD+BRS " : "FD ", static_cast<unsigned>(frame.CanId))));
  const uint8_t length = std::min(frame.Length, frame.Fd ? kMaxFdLength : kMaxClassicLength);
  for (uint8_t i = 0; i < length; ++i) {
    std::snprintf(text, sizeof text, " %02X", frame.Data[i]);
    head += text;
  }
  return length == 0 ? head + " --" : head;
}

// The tail after two blanks; behind "--" where its first word would read
// as one more data byte.
std::string WordLineText(const TTemplateFrame& frame, bool on, const std::string& tail) {
  std::string line = WordHead(frame, on);
  const std::vector<TTailWord> words = TailWords(tail);
  if (words.empty()) return line + tail;
  if (frame.Length > 0 && IsHexPair(words[0].Text)) line += " --";
  if (GapBefore(tail, words[0].At)) return line + tail;
  return line + "  " + tail.substr(words[0].At);
}

bool TailTriggered(std::string_view tail) {
  TTriggerWords words;
  return ReadTriggerWords(tail, words).empty() && words.Triggered();
}

}  // namespace

TFrameContent ContentOf(const TTemplateFrame& frame) {
  TFrameContent content;
  content.CanId = frame.CanId;
  content.Period = frame.Period;
  std::copy(std::begin(frame.Data), std::end(frame.Data), content.Data);
  content.Length = frame.Length;
  content.Rules = frame.Rules;
  content.Fd = frame.Fd;
  content.Brs = frame.Fd && frame.Brs;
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
  frame.Fd = content.Fd;
  frame.Brs = content.Fd && content.Brs;
  frame.Tail = std::move(tail);
  return frame;
}

bool IsFrameLine(std::string_view line) { return line.size() >= kFrameLineMin; }

std::string ReadFrameLine(std::string_view line, TTemplateFrame& frame) {
  if (!IsFrameLine(line))
    return QuotedText(line) + " is not a frame line such as 1 0064 00000100 11 22 33";
  const std::string_view period = line.substr(2, 4);
  if (!IsHexDigits(period)) return NotHexText("period", period);
  const std::optional<TWordForm> form = WordFormOf(line);
  TTemplateFrame read;
  if (std::string error = form ? ReadWordLine(line, *form, read) : ReadClassicLine(line, read); !error.empty())
    return error;
  if (std::string error = CheckTriggerWords(read, form && form->On); !error.empty()) return error;
  read.Enabled = line[0] == '1';
  read.Period = ParseHex8(period);
  read.Line = frame.Line;
  frame = std::move(read);
  return "";
}

std::string FrameLineTail(std::string_view line) {
  TTemplateFrame frame;
  if (ReadFrameLine(line, frame).empty()) return frame.Tail;
  return line.size() > kFrameLineHead ? std::string(line.substr(kFrameLineHead)) : "";
}

std::string FrameLineText(const TTemplateFrame& frame) {
  const std::string tail = RewriteRuleWords(frame.Tail, frame.Rules);
  const bool on = TailTriggered(tail);
  if (frame.Fd || on) return WordLineText(frame, on, tail);
  std::string line = ClassicHead(frame);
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
