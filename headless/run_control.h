#pragma once
// A run without a window steered from its control input (--control): each
// command is applied to the link block as the window applies an edit
// (StoreFrame, SetSlotEnabled), so the worker is woken at once and takes
// it up at that frame's next transmission.  The thread that polls is the
// only one that writes the slots while the run goes on, as the slots'
// version scheme wants.

#include <functional>
#include <memory>
#include <string>

#include "control_input.h"
#include "control_line.h"
#include "link_block.h"
#include "signal_command.h"

// Applies one command to the block's table.  Returns "" or what is wrong
// (no such frame, data that the frame's rules no longer fit), and then
// nothing has changed.  Stop and None change nothing.
std::string ApplyControlCommand(TLinkBlock& block, const TControlCommand& command);

class TRunControl {
 public:
  // tell gets a message for every line refused and for a control input
  // that can no longer be read; the run goes on after either.
  using TTell = std::function<void(const std::string&)>;
  TRunControl(TLinkBlock& block, std::unique_ptr<TControlInput> input, TTell tell);

  // The frames that signal lines may set; without them every signal line
  // is refused, as a frame bound to no message is.
  void UseSignalFrames(TSignalFrames frames) { signals_ = std::move(frames); }

  // Reads and applies what has come in, in order, without waiting.  True
  // when a line said stop: the lines after it are left unapplied.
  bool Poll();

 private:
  bool Apply(const std::string& line);

  TLinkBlock& block_;
  std::unique_ptr<TControlInput> input_;
  TTell tell_;
  TSignalFrames signals_;
  int lineNumber_ = 0;
};
