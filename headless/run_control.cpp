/*
 * Carries lines from the control input into the link block's frame table. Poll takes the lines
 * that have arrived, Apply sorts them into signal lines and plain commands, and
 * ApplyControlCommand makes the plain edits. Each such edit is made on a local frame and stored
 * only after its checks pass, so a refused command leaves the table as it was.
 */
#include "run_control.h"

#include "adapter_kinds.h"
#include "frame_content.h"

std::string ApplyControlCommand(TLinkBlock& block, const TControlCommand& command) {
  if (command.Verb == TControlVerb::None || command.Verb == TControlVerb::Stop) return "";
  // Must come before the slot is touched: with 3 frames, number 3 is already past the end.
  if (command.Frame >= block.MessageCount) return NoSuchFrameText(command.Frame, block.MessageCount);
  TMessageSlot& slot = block.Messages[command.Frame];
  TFrameContent frame = FrameOf(slot);
  // The run's port may carry no FD: an FD frame that would go out is
  // refused as Start refuses it, never sent cut to 8 bytes.
  const bool enabled = command.Verb == TControlVerb::Enable ? command.Value != 0
                                                             : slot.Enabled.load(std::memory_order_relaxed) != 0;
  if (command.Verb == TControlVerb::Enable) {
    if (enabled && frame.Fd)
      if (std::string refusal = KindFdRefusal(block.AdapterKind, "frame " + std::to_string(command.Frame));
          !refusal.empty())
        return refusal;
    SetSlotEnabled(block, command.Frame, enabled);
    return "";
  }
  // The edit comes before the FD check because a kind command can itself turn the frame into an FD
  // one. A disabled frame skips that check and meets it when it is enabled.
  if (std::string error = EditedFrame(command, frame); !error.empty()) return error;
  if (enabled && frame.Fd)
    if (std::string refusal = KindFdRefusal(block.AdapterKind, "frame " + std::to_string(command.Frame));
        !refusal.empty())
      return refusal;
  StoreFrame(block, command.Frame, frame);
  return "";
}

TRunControl::TRunControl(TLinkBlock& block, std::unique_ptr<TControlInput> input, TTell tell)
    : block_(block), input_(std::move(input)), tell_(std::move(tell)) {}

bool TRunControl::Poll() {
  if (input_->Ended()) return false;
  const TControlRead read = input_->Take();
  // Lines are applied before a read error is told, so what arrived ahead of the failure still
  // counts.
  for (const std::string& line : read.Lines)
    if (Apply(line)) return true;
  if (!read.Error.empty()) tell_("the control input can no longer be read: " + read.Error + "; the run goes on");
  return false;
}

bool TRunControl::Apply(const std::string& line) {
  // Blank lines and comments are counted too, so the number in a message matches the line's place
  // in the input, from 1.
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
  // A signal line leaves command at its default None, so it never ends the run.
  return command.Verb == TControlVerb::Stop;
}
