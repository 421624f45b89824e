#include "run_control.h"

#include "frame_content.h"

namespace {

std::string NoSuchFrame(int frame, int count) {
  const std::string table = count == 0   ? "the template has no frames"
                            : count == 1 ? "the template has 1 frame, 0"
                                         : "the template has " + std::to_string(count) + " frames, 0 to " +
                                               std::to_string(count - 1);
  return "there is no frame " + std::to_string(frame) + ": " + table;
}

}  // namespace

std::string ApplyControlCommand(TLinkBlock& block, const TControlCommand& command) {
  if (command.Verb == TControlVerb::None || command.Verb == TControlVerb::Stop) return "";
  if (command.Frame >= block.MessageCount) return NoSuchFrame(command.Frame, block.MessageCount);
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
  std::string error = ReadControlLine(line, command);
  if (error.empty()) error = ApplyControlCommand(block_, command);
  if (!error.empty()) tell_("control line " + std::to_string(lineNumber_) + ": " + error + "; nothing changed");
  return command.Verb == TControlVerb::Stop;
}
