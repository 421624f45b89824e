#include "signal_command.h"

#include <algorithm>

#include "control_line.h"
#include "frame_content.h"
#include "frame_rule_words.h"
#include "frame_signals.h"
#include "quoted_text.h"

namespace {

constexpr const char* kForm = "signal takes a frame number or a message name, a signal name and a value: "
                              "signal N|MESSAGE NAME VALUE";

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The frame a command names, or why none.
int FrameNamed(const TLinkBlock& block, const TSignalFrames& frames, const TSignalCommand& command, std::string& error) {
  if (command.Frame) {
    if (*command.Frame < block.MessageCount) return *command.Frame;
    error = NoSuchFrameText(*command.Frame, block.MessageCount);
    return -1;
  }
  std::vector<int> named;
  for (std::size_t k = 0; k < frames.Tails.size() && k < static_cast<std::size_t>(block.MessageCount); ++k)
    if (BindingOf(frames.Tails[k]).Message == command.Message) named.push_back(static_cast<int>(k));
  if (named.size() == 1) return named[0];
  const std::string message = EscapedText(command.Message);
  error = named.empty() ? "no frame of the template is message " + message
                        : FramesText(named) + " are message " + message + ": name the frame by its number";
  return -1;
}

}  // namespace

bool IsSignalLine(std::string_view line) {
  const std::vector<TTailWord> words = TailWords(line);
  return !words.empty() && words[0].Text == "signal";
}

std::string ReadSignalLine(std::string_view line, TSignalCommand& command) {
  command = TSignalCommand{};
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.size() > kMaxControlLine) return "the line is longer than " + std::to_string(kMaxControlLine) + " characters";
  const std::vector<TTailWord> words = TailWords(line);
  if (words.size() < 4 || words[0].Text != "signal") return kForm;
  TSignalCommand read;
  if (AllDigits(words[1].Text)) {
    if (words[1].Text.size() > 3 || std::stoi(std::string(words[1].Text)) > kMaxControlFrame)
      return "the frame number " + QuotedText(words[1].Text) + " is not a number from 0 to " +
             std::to_string(kMaxControlFrame);
    read.Frame = std::stoi(std::string(words[1].Text));
  } else {
    read.Message = std::string(words[1].Text);
  }
  read.Signal = std::string(words[2].Text);
  std::string_view value = line.substr(words[3].At);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  read.Value = std::string(value);
  command = read;
  return "";
}

TSignalFrames SignalFramesOf(const std::vector<TTemplateFrame>& frames, TTemplateDatabases& databases) {
  TSignalFrames signals;
  for (const TTemplateFrame& frame : frames) signals.Tails.push_back(frame.Tail);
  signals.Databases = &databases;
  return signals;
}

std::string ApplySignalCommand(TLinkBlock& block, TSignalFrames& frames, const TSignalCommand& command) {
  std::string error;
  const int k = FrameNamed(block, frames, command, error);
  if (k < 0) return error;
  const std::string frame = "frame " + std::to_string(k);
  const std::size_t at = static_cast<std::size_t>(k);
  if (at >= frames.Tails.size() || !frames.Databases || !BindingOf(frames.Tails[at]).Bound())
    return frame + " is no message of a database: a template made from one (--template-from DATABASE.dbc) binds "
                   "its frames to their messages";
  const TBoundMessage bound = frames.Databases->Find(frames.Tails[at]);
  if (!bound.Message) return frame + ": " + bound.Problem;
  const int index = SignalIndex(*bound.Message, command.Signal);
  if (index < 0) return "message " + bound.Message->Name + " has no signal " + EscapedText(command.Signal);
  TFrameContent content = FrameOf(block.Messages[k]);
  const TSignalSetting setting =
      SetSignal(*bound.Message, static_cast<std::size_t>(index), command.Value, content.Data, content.Length, content.Rules);
  if (!setting.Ok) return setting.Error;
  StoreFrame(block, k, content);
  return "";
}
