#include "emulator_arguments.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>

#include "bus_replay.h"
#include "candump_line.h"
#include "usage_layout.h"

// usage.txt, compiled in by the build.
extern const char kEmulatorUsageText[];

std::string EmulatorUsage() { return LaidOutUsage("pellarin-emu", "", kEmulatorUsageText, ""); }

namespace {

template <typename T>
bool ParseNumber(const std::string& text, T& value, T low, int base = 10) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
  return ec == std::errc() && ptr == end && !text.empty() && value >= low;
}

bool ParseCodes(const std::string& text, std::set<uint8_t>& codes) {
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t comma = std::min(text.find(',', pos), text.size());
    std::string code = text.substr(pos, comma - pos);
    if (!code.empty() && (code.back() == 'h' || code.back() == 'H')) code.pop_back();
    unsigned value = 0;
    if (!ParseNumber(code, value, 0u, 16) || value > 0xFF) return false;
    codes.insert(static_cast<uint8_t>(value));
    pos = comma + 1;
  }
  return true;
}

// One of a few names.
template <typename T>
bool ParseName(const std::string& text, const std::map<std::string, T>& names, T& value) {
  const auto found = names.find(text);
  if (found == names.end()) return false;
  value = found->second;
  return true;
}

bool ParseKind(const std::string& text, TAdapterKind& kind) {
  static const std::map<std::string, TAdapterKind> kinds = {
      {"ostrik", TAdapterKind::Ostrik}, {"varnel", TAdapterKind::Varnel}, {"slcan", TAdapterKind::Slcan}};
  return ParseName(text, kinds, kind);
}

bool ParseReplies(const std::string& text, TSlcanStyle& replies) {
  static const std::map<std::string, TSlcanStyle> styles = {
      {"z", TSlcanStyle::Queued}, {"cr", TSlcanStyle::Done}, {"none", TSlcanStyle::None}};
  return ParseName(text, styles, replies);
}

// Command letters separated by commas: "O", "S,O", "t,T".
bool ParseLetters(const std::string& text, std::set<char>& letters) {
  for (size_t pos = 0; pos <= text.size(); pos += 2) {
    const bool last = pos + 1 >= text.size();
    if (pos >= text.size() || !std::isalpha(static_cast<unsigned char>(text[pos])) || (!last && text[pos + 1] != ','))
      return false;
    letters.insert(text[pos]);
    if (last) return true;
  }
  return false;
}

// "ID#DATA/MS": a frame in candump's form and its period.
bool ParseBusFrame(const std::string& text, std::vector<TBusFrameSpec>& frames) {
  const size_t slash = text.rfind('/');
  TBusFrameSpec spec;
  if (slash == std::string::npos || !ParseNumber(text.substr(slash + 1), spec.PeriodMs, 1u)) return false;
  const TRecordingLine read = ReadCandumpLine("(0.000000) bus " + text.substr(0, slash));
  if (read.Kind != TLineKind::Frame && read.Kind != TLineKind::Remote) return false;
  if (read.Frame.Fd) return false;  // slcan carries classic frames only
  spec.Frame.Extended = (read.Frame.CanId & 0x80000000u) != 0;
  spec.Frame.Id = read.Frame.CanId & 0x1FFFFFFFu;
  spec.Frame.Remote = read.Kind == TLineKind::Remote;
  spec.Frame.Length = read.Frame.Length;
  std::copy(read.Frame.Data, read.Frame.Data + read.Frame.Length, spec.Frame.Data.begin());
  frames.push_back(spec);
  return true;
}

using TValueParser = std::function<bool(const std::string&, TEmulatorCommandLine&)>;
using TFlagSetter = std::function<void(TEmulatorCommandLine&)>;

const std::map<std::string, TFlagSetter>& Flags() {
  static const std::map<std::string, TFlagSetter> flags = {
      {"--line-model", [](TEmulatorCommandLine& l) { l.Options.LineModel = true; }},
      {"--silent", [](TEmulatorCommandLine& l) { l.Options.Silent = true; }},
      {"--zero-reply", [](TEmulatorCommandLine& l) { l.Options.ZeroCodeReply = true; }},
      {"--babble", [](TEmulatorCommandLine& l) { l.Options.Babble = true; }},
      {"--time-stamps", [](TEmulatorCommandLine& l) { l.Options.TimeStamps = true; }},
      {"--help", [](TEmulatorCommandLine& l) { l.Help = true; }},
  };
  return flags;
}

const std::map<std::string, TValueParser>& ValueOptions() {
  static const std::map<std::string, TValueParser> options = {
      {"--kind", [](const std::string& v, TEmulatorCommandLine& l) { return ParseKind(v, l.Options.Kind); }},
      {"--never-echo",
       [](const std::string& v, TEmulatorCommandLine& l) { return ParseCodes(v, l.Options.NeverEcho); }},
      {"--foreign",
       [](const std::string& v, TEmulatorCommandLine& l) { return ParseNumber(v, l.Options.ForeignRepliesFirst, 0); }},
      {"--echo-delay",
       [](const std::string& v, TEmulatorCommandLine& l) { return ParseNumber(v, l.Options.EchoDelayMs, 0); }},
      {"--hang-up-after",
       [](const std::string& v, TEmulatorCommandLine& l) { return ParseNumber(v, l.Options.HangUpAfterFrames, 0); }},
      {"--every-nth",
       [](const std::string& v, TEmulatorCommandLine& l) { return ParseNumber(v, l.Options.EchoEveryNth, 1); }},
      {"--seed", [](const std::string& v, TEmulatorCommandLine& l) { return ParseNumber(v, l.Options.Seed, 0u); }},
      {"--replies",
       [](const std::string& v, TEmulatorCommandLine& l) { return ParseReplies(v, l.Options.Replies); }},
      {"--bel-to", [](const std::string& v, TEmulatorCommandLine& l) { return ParseLetters(v, l.Options.BelTo); }},
      {"--bel-every",
       [](const std::string& v, TEmulatorCommandLine& l) { return ParseNumber(v, l.Options.BelEveryNth, 1); }},
      {"--bus-frame",
       [](const std::string& v, TEmulatorCommandLine& l) { return ParseBusFrame(v, l.Options.BusFrames); }},
      {"--replay",
       [](const std::string& v, TEmulatorCommandLine& l) {
         l.ReplayPath = v;
         return !v.empty();
       }},
      {"--replay-loops",
       [](const std::string& v, TEmulatorCommandLine& l) { return ParseNumber(v, l.Options.ReplayLoops, 0); }},
      {"--stamp-start",
       [](const std::string& v, TEmulatorCommandLine& l) {
         return ParseNumber(v, l.Options.StampStartMs, 0) && l.Options.StampStartMs < 60000;
       }},
      {"--status-flags",
       [](const std::string& v, TEmulatorCommandLine& l) {
         unsigned flags = 0;
         if (v.size() > 2 || !ParseNumber(v, flags, 0u, 16)) return false;
         l.Options.StatusFlags = static_cast<uint8_t>(flags);
         return true;
       }},
      {"--record",
       [](const std::string& v, TEmulatorCommandLine& l) {
         l.RecordPath = v;
         return !v.empty();
       }},
      {"--link",
       [](const std::string& v, TEmulatorCommandLine& l) {
         l.LinkPath = v;
         return !v.empty();
       }},
  };
  return options;
}

}  // namespace

bool ParseEmulatorArguments(const std::vector<std::string>& arguments, TEmulatorCommandLine& line,
                            std::string& error) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    if (const auto flag = Flags().find(name); flag != Flags().end()) {
      flag->second(line);
      continue;
    }
    const auto option = ValueOptions().find(name);
    if (option == ValueOptions().end()) {
      error = "unknown option '" + name + "'";
      return false;
    }
    if (i + 1 == arguments.size()) {
      error = "option '" + name + "' needs a value";
      return false;
    }
    const std::string& value = arguments[++i];
    if (!option->second(value, line)) {
      error = "'" + value + "' is not a valid value for " + name;
      return false;
    }
  }
  if (!line.ReplayPath.empty()) {
    line.Options.Replay = LoadBusReplay(line.ReplayPath, error, line.Notes);
    if (!line.Options.Replay) return false;
  }
  return true;
}
