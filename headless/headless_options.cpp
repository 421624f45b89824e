#include "headless_options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

#include "link_block.h"
#include "quoted_text.h"

namespace {

using TFlag = std::function<void(THeadlessOptions&)>;
// Takes the value, or says why it is not one.
using TValue = std::function<std::string(const std::string&, THeadlessOptions&)>;

// Built at the first call and handed out by reference, so that a find() and the end() it is
// compared with belong to the same map.
const std::map<std::string, TFlag>& Flags() {
  static const std::map<std::string, TFlag> flags = {
      {"--headless", [](THeadlessOptions&) {}},
      {"--help", [](THeadlessOptions& o) { o.Help = true; }},
      {"-h", [](THeadlessOptions& o) { o.Help = true; }},
      {"--version", [](THeadlessOptions& o) { o.Version = true; }},
      {"--adapter-log", [](THeadlessOptions& o) { o.AdapterLog = true; }},
      {"--can-log", [](THeadlessOptions& o) { o.CanLog = true; }},
      {"--precise-timing", [](THeadlessOptions& o) { o.PreciseTiming = true; }},
  };
  return flags;
}

// Stores before it checks: an empty value is refused, but the target has been overwritten by then.
std::string Path(const std::string& value, std::string& into) {
  into = value;
  return value.empty() ? "a path is needed" : "";
}

std::string Port(const std::string& value, THeadlessOptions& o) {
  o.Port = value;
  if (value.empty()) return "a port name is needed";
  return value.size() > 255 ? "a port name has at most 255 characters" : "";
}

std::string Kind(const std::string& value, THeadlessOptions& o) {
  if (value == "ostrik") o.AdapterKind = akOstrik;
  else if (value == "varnel") o.AdapterKind = akVarnel;
  else if (value == "slcan") o.AdapterKind = akSlcan;
  else return "the kind is ostrik, varnel or slcan";
  // Reached only for a known kind. The flag is needed because AdapterKind alone cannot tell a kind
  // that was asked for from its default.
  o.KindGiven = true;
  return "";
}

std::string Seconds(const std::string& value, THeadlessOptions& o) {
  char* end = nullptr;
  const double seconds = std::strtod(value.c_str(), &end);
  // strtod stops at the first character it cannot use, so "5s" leaves end at 's' and is refused.
  // It also reads "nan" and "inf"; nan <= 0 is false, so only isfinite keeps nan out.
  if (value.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0)
    return "a number of seconds above 0 is needed";
  o.Seconds = seconds;
  return "";
}

std::string Format(const std::string& value, THeadlessOptions& o) {
  o.LogFormat = ParseLogFormat(value);
  return o.LogFormat ? "" : "the format is " + LogFormatNames();
}

// A whole number of decimal digits from low to high.
std::optional<uint32_t> WholeIn(const std::string& value, uint32_t low, uint32_t high) {
  // Nine digits reach at most 999999999, which fits 32 bits, so the conversion below cannot
  // overflow. Allowing digits only matters too: strtoul would take "-1" and wrap it round.
  if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const auto number = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
  if (number < low || number > high) return std::nullopt;
  return number;
}

std::string DataBitRate(const std::string& value, THeadlessOptions& o) {
  // 0 is out of range here because StartRun passes 0 on when no data bit rate was given.
  o.DataBitRate = WholeIn(value, 1, kMaxDataBitRate);
  return o.DataBitRate ? "" : "the data bit rate is a whole number of bit/s from 1 to 16000000";
}

std::string DataSamplePoint(const std::string& value, THeadlessOptions& o) {
  // Read into a local first, since the field is no optional: a refused value leaves the default in
  // place.
  const std::optional<uint32_t> percent = WholeIn(value, kMinDataSamplePoint, kMaxDataSamplePoint);
  if (!percent) return "the data sample point is a whole number of percent from 50 to 95";
  o.DataSamplePoint = *percent;
  return "";
}

// emplace() makes the optional hold an empty string, which Path then fills through the reference.
// An option given twice is read twice, and the later value replaces the earlier.
const std::map<std::string, TValue>& Values() {
  static const std::map<std::string, TValue> values = {
      {"--port", Port},
      {"--template", [](const std::string& v, THeadlessOptions& o) { return Path(v, o.TemplatePath); }},
      {"--kind", Kind},
      {"--seconds", Seconds},
      {"--log-dir", [](const std::string& v, THeadlessOptions& o) { return Path(v, o.LogDir.emplace()); }},
      {"--control", [](const std::string& v, THeadlessOptions& o) { return Path(v, o.ControlPath.emplace()); }},
      {"--log-format", Format},
      {"--data-bit-rate", DataBitRate},
      {"--data-sample-point", DataSamplePoint},
  };
  return values;
}

// The template read from standard input: the control input would find
// nothing left there.
bool ReadsStandardInput(const std::string& path) {
  return path == "/dev/stdin" || path == "/dev/fd/0" || path == "/proc/self/fd/0";
}

// "--name=value" as its two parts; otherwise the argument and no value.
std::pair<std::string, std::optional<std::string>> Split(const std::string& argument) {
  // Only the first '=' divides, so "--log-dir=/a=b" gives "/a=b". "--port=" gives an empty value
  // rather than none, so it is refused as empty and does not swallow the next argument.
  const std::size_t equals = argument.find('=');
  if (argument.rfind("--", 0) != 0 || equals == std::string::npos) return {argument, std::nullopt};
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

}  // namespace

bool WantsCommandLine(const std::vector<std::string>& arguments) {
  for (const std::string& a : arguments)
    if (a == "--headless" || a == "--help" || a == "-h" || a == "--version") return true;
  return false;
}

std::optional<std::string> OptionWithoutHeadless(const std::vector<std::string>& arguments) {
  for (const std::string& a : arguments) {
    const std::string name = Split(a).first;
    if (Values().count(name) != 0 || (Flags().count(name) != 0 && name != "--headless")) return name;
  }
  return std::nullopt;
}

bool ParseHeadlessOptions(const std::vector<std::string>& arguments, THeadlessOptions& options,
                          std::string& error) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    auto [name, value] = Split(arguments[i]);
    if (const auto flag = Flags().find(name); flag != Flags().end() && !value) {
      flag->second(options);
      continue;
    }
    const auto option = Values().find(name);
    if (option == Values().end()) {
      error = "unknown option '" + EscapedText(arguments[i]) + "'";
      return false;
    }
    if (!value) {
      if (i + 1 == arguments.size()) {
        error = "option '" + EscapedText(name) + "' needs a value";
        return false;
      }
      value = arguments[++i];
    }
    if (const std::string why = option->second(*value, options); !why.empty()) {
      error = "'" + EscapedText(*value) + "' is not a valid value for " + name + ": " + why;
      return false;
    }
  }
  if (options.Help || options.Version) return true;
  if (options.Port.empty()) error = "--port is missing";
  else if (options.TemplatePath.empty()) error = "--template is missing";
  else if (options.ControlPath == "-" && ReadsStandardInput(options.TemplatePath))
    error = "--template and --control cannot both read standard input";
  else if (options.LogFormat && !options.CanLog)
    error = "--log-format is the form of the CAN log: add --can-log";
  return error.empty();
}
