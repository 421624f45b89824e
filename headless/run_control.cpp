#include "run_control.h"

#include <algorithm>
#include <cstdio>

#include "adapter_kinds.h"
#include "candump_text.h"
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
  if (!input_->Ended()) {
    TControlRead read = input_->Take();
    for (std::string& line : read.Lines) waiting_.push_back(std::move(line));
    if (!read.Error.empty()) tell_("the control input can no longer be read: " + read.Error + "; the run goes on");
  }
  for (;;) {
    if (wait_ && !WaitOver()) return false;
    if (waiting_.empty()) return false;
    const std::string line = std::move(waiting_.front());
    waiting_.pop_front();
    if (Apply(line)) return true;
  }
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
    if (error.empty()) error = ApplyCommand(command);
  }
  if (!error.empty())
    tell_("control line " + std::to_string(lineNumber_) + ": " + error +
          (command.Verb == TControlVerb::Wait ? "; the lines after it go on at once" : "; nothing changed"));
  return command.Verb == TControlVerb::Stop;
}

std::string TRunControl::ApplyCommand(const TControlCommand& command) {
  switch (command.Verb) {
    case TControlVerb::Wait: return BeginWait(command);
    case TControlVerb::Send:
    case TControlVerb::On: return ApplyTriggerCommand(block_, signals_, triggers_, command);
    default: return ApplyControlCommand(block_, command);
  }
}

std::string TRunControl::BeginWait(const TControlCommand& command) {
  TWait wait;
  if (std::string error = WaitTrigger(signals_, triggers_, command, wait.Trigger); !error.empty()) return error;
  wait.Line = lineNumber_;
  wait.Shown = TriggerSpecText(command.Trigger.Trigger);
  wait.Ms = command.Value;
  // Frames heard from now on: the reader starts at the ring's end.
  wait.Reader = std::make_unique<TBusRingReader>(*triggers_.Ring);
  wait.BeganWallNs = WallNowNs();
  wait.Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(command.Value);
  wait_ = std::move(wait);
  return "";
}

bool TRunControl::WaitOver() {
  TWait& wait = *wait_;
  const int64_t endNs = wait.BeganWallNs + int64_t{wait.Ms} * 1000000;
  // Read before the clock, so that a frame that came in time is not
  // passed over for a deadline seen first.
  const bool late = std::chrono::steady_clock::now() >= wait.Until;
  TBusFrame frames[256];
  for (std::size_t got; (got = wait.Reader->Read(frames, std::size(frames))) != 0;) {
    for (std::size_t i = 0; i < got; ++i) {
      const TBusFrame& heard = frames[i];
      if (!TriggerMatches(wait.Trigger, heard) || heard.WallNs > endNs) continue;
      std::string text = CandumpFrameText(heard, triggers_.Port, false);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      const int64_t afterUs = std::max<int64_t>(0, heard.WallNs - wait.BeganWallNs) / 1000;
      char after[32];
      std::snprintf(after, sizeof after, "%lld.%03lld", static_cast<long long>(afterUs / 1000),
                    static_cast<long long>(afterUs % 1000));
      tell_("control line " + std::to_string(wait.Line) + ": heard " + text + ", " + after + " ms after the wait began");
      wait_.reset();
      return true;
    }
  }
  if (!late) return false;
  tell_("control line " + std::to_string(wait.Line) + ": nothing that matches " + wait.Shown + " was heard within " +
        std::to_string(wait.Ms) + " ms");
  wait_.reset();
  return true;
}
