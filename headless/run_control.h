#pragma once
// A run without a window steered from its control input (--control): each
// command is applied to the link block as the window applies an edit
// (StoreFrame, SetSlotEnabled), so the worker is woken at once and takes
// it up at that frame's next transmission.  The thread that polls is the
// only one that writes the slots while the run goes on, as the slots'
// version scheme wants.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "control_input.h"
#include "control_line.h"
#include "link_block.h"
#include "signal_command.h"
#include "trigger_command.h"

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
  // What send, on and wait lines work with; without it they are refused.
  void UseTriggers(TControlTriggers triggers) { triggers_ = std::move(triggers); }

  // Reads and applies what has come in, in order, without waiting.  True
  // when a line said stop: the lines after it are left unapplied.  While a
  // wait line waits, the lines after it are kept until the wait is over:
  // its frame heard, or its time up, each told with the wait's line number.
  bool Poll();

 private:
  bool Apply(const std::string& line);
  std::string ApplyCommand(const TControlCommand& command);
  // Starts a wait line's wait; "" or why it cannot wait.
  std::string BeginWait(const TControlCommand& command);
  // True once the wait under way is over (and told).
  bool WaitOver();

  struct TWait {
    int Line = 0;
    TTrigger Trigger;
    std::string Shown;  // the trigger as the line gave it
    uint32_t Ms = 0;
    int64_t BeganWallNs = 0;
    std::chrono::steady_clock::time_point Until;
    std::unique_ptr<TBusRingReader> Reader;
  };

  TLinkBlock& block_;
  std::unique_ptr<TControlInput> input_;
  TTell tell_;
  TSignalFrames signals_;
  TControlTriggers triggers_;
  std::deque<std::string> waiting_;  // lines read, not yet applied
  std::optional<TWait> wait_;
  int lineNumber_ = 0;
};
