#include "trigger_words.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "database_binding.h"
#include "frame_rule_words.h"
#include "hex_parse.h"
#include "number_text.h"
#include "quoted_text.h"

namespace {

constexpr std::string_view kOnKey = "on=";
constexpr std::string_view kAbsentKey = "absent=";
constexpr std::string_view kDelayKey = "delay=";
constexpr std::string_view kFollowKey = "follow=";

constexpr uint32_t kLongestMs = 65535;
constexpr unsigned kLastByte = 63;

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// The name at the start of text (a C identifier, as DBC names are).
std::string_view LeadingName(std::string_view text) {
  if (text.empty() || !IsNameStart(text[0])) return {};
  std::size_t n = 1;
  while (n < text.size() && IsNameChar(text[n])) ++n;
  return text.substr(0, n);
}

bool IsName(std::string_view text) { return !text.empty() && LeadingName(text).size() == text.size(); }


std::optional<uint32_t> HexNumber(std::string_view text) {
  if (text.empty() || text.size() > 8 || !IsHexDigits(text)) return std::nullopt;
  return ParseHex8(text);
}

std::string Hex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
  return text;
}

struct TOpName {
  std::string_view Text;
  TCompare Op;
};
// Longest first, so that <= is not read as < followed by =.
constexpr TOpName kOps[] = {{"!=", TCompare::Ne}, {"<=", TCompare::Le}, {">=", TCompare::Ge}, {"==", TCompare::Eq},
                            {"=", TCompare::Eq},  {"<", TCompare::Lt},  {">", TCompare::Gt}};

std::string_view OpText(TCompare op) {
  for (const TOpName& o : kOps)
    if (o.Op == op && o.Text != "==") return o.Text;
  return "=";
}

// ID[/MASK], the rest after it in rest.
std::string ReadIdAndMask(std::string_view text, std::string_view what, TTriggerSpec& spec, std::string_view& rest) {
  rest = text;
  // The field up to one of `ends`, as a hexadecimal number.
  auto field = [&](std::string_view name, std::string_view ends, uint32_t& value) -> std::string {
    const std::string_view digits = rest.substr(0, std::min(rest.find_first_of(ends), rest.size()));
    rest.remove_prefix(digits.size());
    if (const std::optional<uint32_t> read = HexNumber(digits)) {
      value = *read;
      return "";
    }
    return "the " + std::string(what) + " " + QuotedText(text) + ": the " + std::string(name) + " " +
           QuotedText(digits) + " is not 1 to 8 hexadecimal digits";
  };
  if (std::string error = field("identifier", "/#:", spec.Id); !error.empty()) return error;
  if (!rest.starts_with('/')) return "";
  rest.remove_prefix(1);
  uint32_t mask = 0;
  if (std::string error = field("mask", "#:", mask); !error.empty()) return error;
  spec.Mask = mask;
  return "";
}

std::string ReadPattern(std::string_view text, std::string_view pattern, TTriggerSpec& spec) {
  if (pattern == "R" || pattern == "r") {
    spec.Remote = true;
    return "";
  }
  if (pattern.empty()) return "the trigger " + QuotedText(text) + ": no data pattern after #";
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern[i] == '.') {
      ++i;
      continue;
    }
    const std::string_view pair = pattern.substr(i, 2);
    if (spec.Pattern.size() == kMaxPattern)
      return "the trigger " + QuotedText(text) + ": a data pattern has at most 64 bytes, as a CAN FD frame";
    if (pair == "**") spec.Pattern.push_back(std::nullopt);
    else if (pair.size() == 2 && IsHexDigits(pair))
      spec.Pattern.push_back(static_cast<uint8_t>(HexDigitValue(pair[0]) << 4 | HexDigitValue(pair[1])));
    else
      return "the trigger " + QuotedText(text) + ": " + QuotedText(pair) + " in the data pattern is neither two hexadecimal "
             "digits nor ** (any byte)";
    i += 2;
  }
  return "";
}

std::string ReadCondition(std::string_view text, TTriggerSpec& spec) {
  const std::string_view form = " is not of the form MESSAGE.SIGNAL>=VALUE (=, !=, <, <=, >, >=)";
  std::string_view rest = text;
  const std::string_view message = LeadingName(rest);
  rest.remove_prefix(message.size());
  if (!rest.starts_with('.')) return "the trigger " + QuotedText(text) + std::string(form);
  rest.remove_prefix(1);
  const std::string_view signal = LeadingName(rest);
  rest.remove_prefix(signal.size());
  const auto op = std::find_if(std::begin(kOps), std::end(kOps), [&](const TOpName& o) { return rest.starts_with(o.Text); });
  if (signal.empty() || op == std::end(kOps)) return "the trigger " + QuotedText(text) + std::string(form);
  rest.remove_prefix(op->Text.size());
  if (rest.empty()) return "the trigger " + QuotedText(text) + ": no value after " + std::string(op->Text);
  spec.Form = TTriggerForm::Signal;
  spec.Message = std::string(message);
  spec.Signal = std::string(signal);
  spec.Op = op->Op;
  spec.Value = DecodedPath(rest);
  return "";
}

std::string ReadBytes(std::string_view text, std::string_view range, TFollowSpec& spec) {
  const std::size_t at = range.find('@');
  const std::string_view bytes = range.substr(0, at);
  const std::size_t dash = bytes.find('-');
  const std::optional<uint32_t> first = ParseDecimal(bytes.substr(0, dash), kLastByte);
  const std::optional<uint32_t> last = dash == std::string_view::npos ? first : ParseDecimal(bytes.substr(dash + 1), kLastByte);
  if (!first || !last || *last < *first)
    return "follow=" + EscapedText(text) + ": the bytes " + QuotedText(bytes) +
           " are not a byte or a range of bytes from 0 to 63 such as 2 or 0-3";
  spec.First = static_cast<uint8_t>(*first);
  spec.Last = static_cast<uint8_t>(*last);
  if (at == std::string_view::npos) return "";
  const std::optional<uint32_t> to = ParseDecimal(range.substr(at + 1), kLastByte);
  if (!to) return "follow=" + EscapedText(text) + ": after @ goes the byte (0 to 63) the bytes go to";
  spec.At = static_cast<uint8_t>(*to);
  return "";
}

}  // namespace

bool IsTriggerWord(std::string_view word) {
  return word.starts_with(kOnKey) || word.starts_with(kAbsentKey) || word.starts_with(kDelayKey) ||
         word.starts_with(kFollowKey);
}

std::string ReadTriggerSpec(std::string_view text, TTriggerSpec& spec) {
  spec = TTriggerSpec{};
  if (text.empty()) return "the trigger is empty: an identifier such as 7DF, or MESSAGE.SIGNAL=VALUE";
  const std::string_view name = LeadingName(text);
  if (!name.empty() && text.substr(name.size()).starts_with('.')) return ReadCondition(text, spec);
  std::string_view rest;
  if (std::string error = ReadIdAndMask(text, "trigger", spec, rest); !error.empty()) return error;
  spec.Form = TTriggerForm::Frame;
  if (rest.empty()) return "";
  if (!rest.starts_with('#'))
    return "the trigger " + QuotedText(text) + " is not of the form ID[/MASK][#PATTERN] such as 7DF/7FF#02.01.**";
  return ReadPattern(text, rest.substr(1), spec);
}

std::string ReadAbsenceSpec(std::string_view text, TTriggerSpec& spec) {
  spec = TTriggerSpec{};
  std::string_view rest;
  if (std::string error = ReadIdAndMask(text, "absence", spec, rest); !error.empty()) return error;
  const std::optional<uint32_t> ms = rest.starts_with(':') ? ParseDecimal(rest.substr(1), kLongestMs) : std::nullopt;
  if (!ms || *ms == 0)
    return "the absence " + QuotedText(text) + " is not of the form ID[/MASK]:MS, MS from 1 to 65535 milliseconds";
  spec.Form = TTriggerForm::Absent;
  spec.SilenceMs = *ms;
  return "";
}

std::string ReadDelayWord(std::string_view word, std::optional<uint16_t>& delay) {
  const std::optional<uint32_t> ms =
      word.starts_with(kDelayKey) ? ParseDecimal(word.substr(kDelayKey.size()), kLongestMs) : std::nullopt;
  if (!ms) return "the delay " + QuotedText(word) + " is not delay= and a number of milliseconds from 0 to 65535";
  delay = static_cast<uint16_t>(*ms);
  return "";
}

std::string TriggerSpecText(const TTriggerSpec& spec) {
  if (spec.Form == TTriggerForm::Signal)
    return spec.Message + "." + spec.Signal + std::string(OpText(spec.Op)) + EncodedPath(spec.Value);
  std::string text = Hex(spec.Id) + (spec.Mask ? "/" + Hex(*spec.Mask) : "");
  if (spec.Form == TTriggerForm::Absent) return text + ":" + std::to_string(spec.SilenceMs);
  if (spec.Remote) return text + "#R";
  if (spec.Pattern.empty()) return text;
  text += "#";
  for (const std::optional<uint8_t>& byte : spec.Pattern) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", byte ? *byte : 0);
    text += byte ? pair : "**";
  }
  return text;
}

std::string ReadFollowSpec(std::string_view text, TFollowSpec& spec) {
  spec = TFollowSpec{};
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view source = text.substr(0, colon);
    if (const std::optional<uint32_t> id = HexNumber(source)) spec.Id = *id;
    else if (IsName(source)) spec.Message = std::string(source);
    else
      return "follow=" + EscapedText(text) + ": " + QuotedText(source) +
             " is neither an identifier (1 to 8 hexadecimal digits) nor a message's name";
    return ReadBytes(text, text.substr(colon + 1), spec);
  }
  const std::size_t at = text.find('@');
  const std::string_view signal = text.substr(0, at);
  const std::size_t dot = signal.find('.');
  if (dot == std::string_view::npos || !IsName(signal.substr(0, dot)) || !IsName(signal.substr(dot + 1)) ||
      (at != std::string_view::npos && !IsName(text.substr(at + 1))))
    return "follow=" + EscapedText(text) + " is not of the form SOURCE:FIRST-LAST[@AT] or MESSAGE.SIGNAL[@SIGNAL]";
  spec.OfSignal = true;
  spec.Message = std::string(signal.substr(0, dot));
  spec.Signal = std::string(signal.substr(dot + 1));
  if (at != std::string_view::npos) spec.Into = std::string(text.substr(at + 1));
  return "";
}

std::string FollowSpecText(const TFollowSpec& spec) {
  if (spec.OfSignal) return spec.Message + "." + spec.Signal + (spec.Into.empty() ? "" : "@" + spec.Into);
  std::string text = (spec.Id ? Hex(*spec.Id) : spec.Message) + ":" + std::to_string(spec.First);
  if (spec.Last != spec.First) text += "-" + std::to_string(spec.Last);
  if (spec.At) text += "@" + std::to_string(*spec.At);
  return text;
}

std::string ReadTriggerWords(std::string_view tail, TTriggerWords& words) {
  words = TTriggerWords{};
  std::string_view delayWord;
  for (const TTailWord& w : TailWords(tail)) {
    const std::string_view word = w.Text;
    const bool on = word.starts_with(kOnKey), absent = word.starts_with(kAbsentKey);
    if ((on || absent) && words.Trigger.Form != TTriggerForm::None)
      return "a second trigger " + QuotedText(word) + ": a frame has one at most";
    std::string error;
    if (on) {
      error = ReadTriggerSpec(word.substr(kOnKey.size()), words.Trigger);
    } else if (absent) {
      error = ReadAbsenceSpec(word.substr(kAbsentKey.size()), words.Trigger);
    } else if (word.starts_with(kDelayKey)) {
      if (words.Delay) return "a second delay " + QuotedText(word) + ": a frame has one at most";
      delayWord = word;
      error = ReadDelayWord(word, words.Delay);
    } else if (word.starts_with(kFollowKey)) {
      if (words.Follows.size() == kMaxFollowWords)
        return "more than " + std::to_string(kMaxFollowWords) + " follow words: " + QuotedText(word) + " is one too many";
      TFollowSpec follow;
      error = ReadFollowSpec(word.substr(kFollowKey.size()), follow);
      words.Follows.push_back(follow);
    }
    if (!error.empty()) return error;
  }
  if (words.Delay && words.Trigger.Form != TTriggerForm::Frame && words.Trigger.Form != TTriggerForm::Signal)
    return "the delay " + QuotedText(delayWord) + " goes with an on= trigger, which this frame has not";
  return "";
}

std::string TriggerWordsText(const TTriggerWords& words) {
  std::string text;
  auto add = [&text](const std::string& word) { text += (text.empty() ? "" : " ") + word; };
  switch (words.Trigger.Form) {
    case TTriggerForm::Frame:
    case TTriggerForm::Signal: add(std::string(kOnKey) + TriggerSpecText(words.Trigger)); break;
    case TTriggerForm::Absent: add(std::string(kAbsentKey) + TriggerSpecText(words.Trigger)); break;
    case TTriggerForm::None: break;
  }
  if (words.Delay) add(std::string(kDelayKey) + std::to_string(*words.Delay));
  for (const TFollowSpec& follow : words.Follows) add(std::string(kFollowKey) + FollowSpecText(follow));
  return text;
}

std::string RewriteTriggerWords(std::string_view tail, const TTriggerWords& words) {
  return ReplaceTailWords(tail, IsTriggerWord, TriggerWordsText(words));
}
