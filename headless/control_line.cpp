#include "control_line.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "frame_rule_words.h"
#include "hex_parse.h"
#include "number_text.h"
#include "quoted_text.h"

namespace {

struct TVerbForm {
  std::string_view Name;
  TControlVerb Verb;
  std::string_view Takes;  // what follows the verb, in words
  std::string_view Form;
};

constexpr TVerbForm kVerbs[] = {
    {"data", TControlVerb::Data, "a frame number and 0 to 64 data bytes", "data N HH HH ..."},
    {"id", TControlVerb::Id, "a frame number and an identifier", "id N IIIIIIII"},
    {"period", TControlVerb::Period, "a frame number and a period", "period N MS"},
    {"enable", TControlVerb::Enable, "a frame number and 1 or 0", "enable N 1|0"},
    {"kind", TControlVerb::Kind, "a frame number and classic, fd or fd+brs", "kind N classic|fd|fd+brs"},
    {"send", TControlVerb::Send, "a frame number and how many times, 1 unless told", "send N [COUNT]"},
    {"on", TControlVerb::On, "a frame number and a trigger, or off",
     "on N TRIGGER [delay=MS], on N absent=ID:MS or on N off"},
    {"wait", TControlVerb::Wait, "a trigger and the most milliseconds to wait", "wait TRIGGER MS"},
    {"stop", TControlVerb::Stop, "", "stop"},
};

// Decimal digits only (no sign, no blanks), at most top.

std::string ReadData(const std::vector<TTailWord>& args, TControlCommand& command) {
  if (args.size() > kMaxFdLength)
    return "a frame has at most 64 data bytes (a CAN FD frame), not " + std::to_string(args.size());
  for (const TTailWord& arg : args) {
    if (arg.Text.size() != 2 || !IsHexDigits(arg.Text))
      return "the data byte " + QuotedText(arg.Text) + " is not two hexadecimal digits";
    command.Data[command.Length++] = static_cast<uint8_t>(HexDigitValue(arg.Text[0]) << 4 | HexDigitValue(arg.Text[1]));
  }
  return "";
}

// The one value after the frame number of id, period and enable.
std::string ReadValue(TControlVerb verb, std::string_view arg, TControlCommand& command) {
  switch (verb) {
    case TControlVerb::Id:
      if (arg.size() > 8 || !IsHexDigits(arg))
        return "the identifier " + QuotedText(arg) + " is not 1 to 8 hexadecimal digits";
      command.Value = ParseHex8(arg);
      return "";
    case TControlVerb::Period:
      if (const std::optional<uint32_t> ms = ParseDecimal(arg, 0xFFFF)) {
        command.Value = *ms;
        return "";
      }
      return "the period " + QuotedText(arg) + " is not a number of milliseconds from 0 to 65535";
    case TControlVerb::Kind:
      if (arg == "classic") command.Value = 0;
      else if (arg == "fd") command.Value = kSlotFd;
      else if (arg == "fd+brs") command.Value = kSlotFd | kSlotBrs;
      else return "kind takes classic, fd or fd+brs, not " + QuotedText(arg);
      return "";
    default:
      if (arg != "1" && arg != "0") return "enable takes 1 or 0, not " + QuotedText(arg);
      command.Value = arg == "1" ? 1 : 0;
      return "";
  }
}

// on N TRIGGER [delay=MS], on N absent=ID:MS, on N off.
std::string ReadOn(const std::vector<TTailWord>& args, TControlCommand& command) {
  TTriggerWords& words = command.Trigger;
  std::string_view trigger = args[0].Text;
  if (trigger == "off") return args.size() == 1 ? "" : "on N off takes nothing after off";
  if (trigger.starts_with("absent=")) {
    if (args.size() > 1) return "on N absent=ID:MS takes nothing after it";
    return ReadAbsenceSpec(trigger.substr(7), words.Trigger);
  }
  if (trigger.starts_with("on=")) trigger.remove_prefix(3);
  if (std::string error = ReadTriggerSpec(trigger, words.Trigger); !error.empty()) return error;
  if (args.size() == 1) return "";
  if (args.size() > 2) return "after the trigger goes only its delay, delay=MS";
  return ReadDelayWord(args[1].Text, words.Delay);
}

std::string ReadWait(const std::vector<TTailWord>& words, TControlCommand& command) {
  if (std::string error = ReadTriggerSpec(words[1].Text, command.Trigger.Trigger); !error.empty()) return error;
  const std::optional<uint32_t> ms = ParseDecimal(words[2].Text, kMaxWaitMs);
  if (!ms) return "the time " + QuotedText(words[2].Text) + " is not a number of milliseconds from 0 to " +
                  std::to_string(kMaxWaitMs);
  command.Value = *ms;
  return "";
}

std::string Usage(const TVerbForm& verb) {
  return std::string(verb.Name) + " takes " + std::string(verb.Takes) + ": " + std::string(verb.Form);
}

std::string ReadCommand(const TVerbForm& verb, const std::vector<TTailWord>& words, TControlCommand& command) {
  if (verb.Verb == TControlVerb::Stop) {
    if (words.size() != 1) return "stop takes nothing after it";
    command.Verb = verb.Verb;
    return "";
  }
  if (verb.Verb == TControlVerb::Wait) {
    if (words.size() != 3) return Usage(verb);
    command.Verb = verb.Verb;
    return ReadWait(words, command);
  }
  const bool oneValue = verb.Verb != TControlVerb::Data && verb.Verb != TControlVerb::Send && verb.Verb != TControlVerb::On;
  if (words.size() < 2 || (oneValue && words.size() != 3)) return Usage(verb);
  if (verb.Verb == TControlVerb::Send && words.size() > 3) return Usage(verb);
  if (verb.Verb == TControlVerb::On && (words.size() < 3 || words.size() > 4)) return Usage(verb);
  const std::optional<uint32_t> frame = ParseDecimal(words[1].Text, kMaxControlFrame);
  if (!frame)
    return "the frame number " + QuotedText(words[1].Text) + " is not a number from 0 to " +
           std::to_string(kMaxControlFrame);
  command.Verb = verb.Verb;
  command.Frame = static_cast<int>(*frame);
  if (oneValue) return ReadValue(verb.Verb, words[2].Text, command);
  const std::vector<TTailWord> args(words.begin() + 2, words.end());
  if (verb.Verb == TControlVerb::On) return ReadOn(args, command);
  if (verb.Verb == TControlVerb::Send) {
    command.Value = 1;
    if (args.empty()) return "";
    const std::optional<uint32_t> count = ParseDecimal(args[0].Text, kMaxSendCount);
    if (!count || *count == 0)
      return "the count " + QuotedText(args[0].Text) + " is not a number from 1 to " + std::to_string(kMaxSendCount);
    command.Value = *count;
    return "";
  }
  return ReadData(args, command);
}

}  // namespace

std::string NoSuchFrameText(int frame, int count) {
  const std::string table = count == 0   ? "the template has no frames"
                            : count == 1 ? "the template has 1 frame, 0"
                                         : "the template has " + std::to_string(count) + " frames, 0 to " +
                                               std::to_string(count - 1);
  return "there is no frame " + std::to_string(frame) + ": " + table;
}

std::string ReadControlLine(std::string_view line, TControlCommand& command) {
  command = TControlCommand{};
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.size() > kMaxControlLine) return "the line is longer than " + std::to_string(kMaxControlLine) + " characters";
  const std::vector<TTailWord> words = TailWords(line);
  if (words.empty() || words[0].Text.starts_with('#')) return "";
  const auto verb = std::find_if(std::begin(kVerbs), std::end(kVerbs),
                                 [&](const TVerbForm& v) { return v.Name == words[0].Text; });
  std::string error = verb == std::end(kVerbs)
                          ? QuotedText(words[0].Text) + " is not a command: the commands are data, id, period, "
                                                         "enable, kind, signal, send, on, wait and stop"
                          : ReadCommand(*verb, words, command);
  if (!error.empty()) command = TControlCommand{};
  return error;
}

std::string EditedFrame(const TControlCommand& command, TFrameContent& frame) {
  TFrameContent edited = frame;
  switch (command.Verb) {
    case TControlVerb::Data:
      std::copy(std::begin(command.Data), std::end(command.Data), edited.Data);
      edited.Length = command.Length;
      break;
    case TControlVerb::Id: edited.CanId = command.Value; break;
    case TControlVerb::Period: edited.Period = command.Value; break;
    case TControlVerb::Kind:
      edited.Fd = (command.Value & kSlotFd) != 0;
      edited.Brs = (command.Value & kSlotBrs) != 0;
      break;
    default: return "";
  }
  if (!edited.Fd && edited.Length > kMaxClassicLength)
    return "a classic frame has at most 8 data bytes, not " + std::to_string(edited.Length) +
           (command.Verb == TControlVerb::Data ? " (kind N fd makes it a CAN FD frame)" : "");
  if (edited.Fd && !IsFdLength(edited.Length))
    return std::to_string(edited.Length) +
           " data bytes are no length a CAN FD frame can have (0 to 8, 12, 16, 20, 24, 32, 48 or 64)";
  if (std::string error = ValidateRules(edited.Rules, edited.Length); !error.empty()) return error;
  frame = edited;
  return "";
}
