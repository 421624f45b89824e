#include "run_control.h"

#include "frame_content.h"

std::string ApplyControlCommand(TLinkBlock& block, const TControlCommand& command) {
  if (command.Verb == TControlVerb::None || command.Verb == TControlVerb::Stop) return "";
  if (command.Frame >= block.MessageCount) return NoSuchFrameText(command.Frame, block.MessageCount);
  if (command.Verb == TControlVerb::Enable) {
    SetSlotEnabled(block, command.Frame, command.Value != 0);
    return "";
  }
  TFrameContent frame = FrameOf(block.Messages[command.Frame]);
  if (std::string error = EditedFrame(command, frame); !error.empty()) return error;
  StoreFrame(block, command.Frame, frame);
  return "";
}

TRunControl::TRunControl(TLinkBlock& block, std::unique_ptr<TControlInput> input, TTell tell)
    : block_(block), input_(std::move(input)), tell_(std::move(tell)) {}

bool TRunControl::Poll() {
  if (input_->Ended()) return false;
  const TControlRead read = input_->Take();
  for (const std::string& line : read.Lines)
    if (Apply(line)) return true;
  if (!read.Error.empty()) tell_("the control input can no longer be read: " + read.Error + "; the run goes on");
  return false;
}

bool TRunControl::Apply(const std::string& line) {
  ++lineNumber_;
  TControlCommand command;
  std::string error;
  if (IsSignalLine(line)) {
    TSignalCommand signal;
    error = ReadSignalLine(line, signal);
    if (error.empty()) error = ApplySignalCommand(block_, signals_, signal);
  } else {
    error = ReadControlLine(line, command);
    if (error.empty()) error = ApplyControlCommand(block_, command);
  }
  if (!error.empty()) tell_("control line " + std::to_string(lineNumber_) + ": " + error + "; nothing changed");
  return command.Verb == TControlVerb::Stop;
}
