#include "template_from_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "bit_timing.h"
#include "command_line_program.h"
#include "dbc_sniff.h"
#include "headless_options.h"
#include "number_text.h"
#include "os_message.h"
#include "quoted_text.h"
#include "run_outcome.h"
#include "template_from_database.h"
#include "template_from_recording.h"
#include "text_lines.h"
#include "usage.h"

namespace {

constexpr const char* kTemplateFrom = "--template-from";
constexpr const char* kBitRate = "--bit-rate";
constexpr const char* kNode = "--node";
constexpr const char* kMessage = "--message";

std::string BitRate(const std::string& value, TTemplateFromOptions& o) {
  const std::optional<int32_t> rate = ParseWholeNumber(value);
  if (!rate) return "a whole number of bit/s is needed";
  if (!AdapterBitRate(static_cast<uint32_t>(*rate)) || *rate <= 0) return BitRateRefusal(*rate);
  o.BitRate = static_cast<uint32_t>(*rate);
  return "";
}

// One option and its value, from "--name value" or "--name=value"; false
// with error set when it is not one of ours.
bool TakeOption(const std::vector<std::string>& arguments, std::size_t& i, TTemplateFromOptions& options,
                std::string& error) {
  const std::string& argument = arguments[i];
  if (argument == "--headless") return true;
  if (argument == "--help" || argument == "-h") {
    options.Help = true;
    return true;
  }
  if (argument == "--version") {
    options.Version = true;
    return true;
  }
  if (argument == "--received-only") return options.ReceivedOnly = true;
  const std::size_t equals = argument.find('=');
  const std::string name = argument.substr(0, equals);
  if (name != kTemplateFrom && name != kBitRate && name != kNode && name != kMessage) {
    error = OptionWithoutHeadless({name}) ? "'" + name + "' is for runs, not for --template-from"
                                          : "unknown option '" + EscapedText(argument) + "'";
    return false;
  }
  std::string value;
  if (equals != std::string::npos) {
    value = argument.substr(equals + 1);
  } else if (i + 1 < arguments.size()) {
    value = arguments[++i];
  } else {
    error = "option '" + name + "' needs a value";
    return false;
  }
  std::string why;
  if (name == kBitRate)
    why = BitRate(value, options);
  else if (name == kNode)
    why = (options.Node = value)->empty() ? "a node's name is needed" : "";
  else if (name == kMessage)
    why = options.Messages.emplace_back(value).empty() ? "a message's name, a pattern, or 0x and an identifier is needed"
                                                       : "";
  else if ((options.RecordingPath = value).empty())
    why = "a path is needed";
  if (!why.empty()) error = "'" + EscapedText(value) + "' is not a valid value for " + name + ": " + why;
  return why.empty();
}

// What the template holds and what of the recording it left out.
void Tell(const TRecordingTemplate& made) {
  const TRecordingRead& read = made.Read;
  const std::string summary = CountText(made.Identifiers, "frame", "frames") + " from " +
                              CountText(read.Frames, "CAN frame", "CAN frames") + " of " + BusText(read);
  Say(summary);
  if (made.BitRateAssumed)
    Say("note: the recording gives no bit rate; the template says " + std::to_string(kAssumedBitRate) +
        " b/s (--bit-rate N gives another)");
  const std::vector<std::string> leftOut = LeftOut(read);
  std::string text;
  for (const std::string& part : leftOut) text += (text.empty() ? "" : ", ") + part;
  if (!text.empty()) Say("note: left out: " + text);
}

// The folder of the file standard output was opened on, if it is a plain
// file (> TEMPLATES/8.ini): the folder the template will lie in.
std::optional<std::string> OutputFolder() {
  struct stat info {};
  if (fstat(STDOUT_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::error_code failed;
  const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/fd/1", failed);
  if (failed || !file.is_absolute() || !std::filesystem::exists(file, failed)) return std::nullopt;
  return file.parent_path().string();
}

int WriteTemplate(const std::vector<std::string>& lines) {
  const std::string text = JoinLines(lines);
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && written && !std::ferror(stdout)) return kExitDone;
  const int failure = errno != 0 ? errno : EIO;
  Say("the template could not be written to standard output: " + SystemMessage(static_cast<uint32_t>(failure)));
  return 1;
}

int FromDatabase(const TTemplateFromOptions& options) {
  if (options.ReceivedOnly) {
    PrintUsageError("'--received-only' is for a recording, and " + options.RecordingPath + " is a database");
    return kExitUsage;
  }
  const TDatabaseTemplate made = TemplateFromDatabase({.DatabasePath = options.RecordingPath,
                                                       .Node = options.Node,
                                                       .BitRate = options.BitRate,
                                                       .TemplateFolder = OutputFolder(),
                                                       .Messages = options.Messages});
  if (!made.Error.empty()) {
    Say(made.Error);
    return kExitUsage;
  }
  Say(made.Summary);
  for (const std::string& note : made.Notes) Say("note: " + note);
  return WriteTemplate(made.Lines);
}

}  // namespace

bool WantsTemplateFrom(const std::vector<std::string>& arguments) {
  for (const std::string& a : arguments)
    if (a == kTemplateFrom || a.rfind(std::string(kTemplateFrom) + "=", 0) == 0) return true;
  return false;
}

bool ParseTemplateFromOptions(const std::vector<std::string>& arguments, TTemplateFromOptions& options,
                              std::string& error) {
  for (std::size_t i = 0; i < arguments.size(); ++i)
    if (!TakeOption(arguments, i, options, error)) return false;
  if (!options.Help && !options.Version && options.RecordingPath.empty()) error = "--template-from needs a recording or a database";
  return error.empty();
}

int RunTemplateFrom(const std::vector<std::string>& arguments) {
  TTemplateFromOptions options;
  std::string error;
  if (!ParseTemplateFromOptions(arguments, options, error)) {
    PrintUsageError(error);
    return kExitUsage;
  }
  if (options.Help || options.Version) return PrintHelpOrVersion(options.Help);
  if (IsDbcFile(options.RecordingPath)) return FromDatabase(options);
  if (options.Node || !options.Messages.empty()) {
    PrintUsageError(std::string("'") + (options.Node ? kNode : kMessage) + "' is for a database (a .dbc file), and " +
                    EscapedText(options.RecordingPath, kQuotedPathMost) + " is a recording");
    return kExitUsage;
  }
  const TRecordingTemplate made = TemplateFromRecording(options.RecordingPath, options.BitRate, options.ReceivedOnly);
  if (!made.Error.empty()) {
    Say(made.Error);
    return kExitUsage;
  }
  Tell(made);
  return WriteTemplate(made.Lines);
}
