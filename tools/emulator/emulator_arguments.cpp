#include "emulator_arguments.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>

const char* const kEmulatorUsage =
    "usage: pellarin-emu [--kind ostrik|varnel] [--line-model] [--silent] [--never-echo 53,60]\n"
    "                    [--foreign N] [--zero-reply] [--echo-delay MS] [--babble]\n"
    "                    [--hang-up-after N] [--every-nth N] [--seed N] [--record FILE]\n"
    "                    [--link PATH]\n"
    "Prints the device to open on its first line, runs until SIGINT or SIGTERM, then writes\n"
    "the commands received to FILE (or standard output), one per line:\n"
    "  <nanos> <baud> <raw 0|1> <hex bytes>\n"
    "--link PATH keeps PATH as a symbolic link to the device for as long as it lasts, as\n"
    "udev's /dev/serial/by-id names are kept: type PATH into COM.  The link goes when the\n"
    "device vanishes (--hang-up-after, or the end), as an unplugged adapter's name goes;\n"
    "another pellarin-emu with the same --link plugs the adapter back in.\n";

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

bool ParseKind(const std::string& text, TAdapterKind& kind) {
  if (text == "ostrik") kind = TAdapterKind::Ostrik;
  else if (text == "varnel") kind = TAdapterKind::Varnel;
  else return false;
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
  return true;
}
