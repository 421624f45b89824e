#pragma once
// The control lines that work with what the run hears: send (a frame now,
// or a number of times at its period), on (a frame's trigger set or
// cleared during the run, as a template's on= and absent= words set it),
// and the trigger a wait line waits for.  A trigger is worked out as a
// template's is (trigger_resolve.h), against the databases of the frames'
// bindings, and refused for the same reasons, with the line's number.

#include <string>

#include "bus_ring.h"
#include "control_line.h"
#include "link_block.h"
#include "signal_command.h"
#include "trigger_record.h"

// What a run steered by control lines has of triggers.
struct TControlTriggers {
  TTriggerRecord* Record = nullptr;  // null: the run takes no triggers
  const TBusRing* Ring = nullptr;    // what the run hears; null: nothing
  std::string Port;                  // the port's name, in the frames heard as a wait says them
  // Why no trigger can be heard on this run ("" when one can): the
  // kind's, or receiving turned off.
  std::string CannotHear;
};

// Applies a send or on line.  Returns "" or what is wrong, and then nothing
// has changed.  On an on line the frame's tail in frames gets its new words.
std::string ApplyTriggerCommand(TLinkBlock& block, TSignalFrames& frames, const TControlTriggers& triggers,
                                const TControlCommand& command);

// The trigger of a wait line, or why it cannot be waited for.
std::string WaitTrigger(const TSignalFrames& frames, const TControlTriggers& triggers, const TControlCommand& command,
                        TTrigger& trigger);
