#pragma once
// The lines that steer a run without a window (--control), one command a
// line:
//   data N HH HH ...    frame N's data bytes (0 to 8 hexadecimal pairs; up
//                       to 64 in an FD frame's lengths)
//   kind N classic|fd|fd+brs
//                       frame N a classic frame, a CAN FD frame, or one with
//                       bit-rate switching
//   id N IIIIIIII       frame N's identifier, as in a template (bit 31: 29-bit)
//   period N MS         frame N's period in decimal milliseconds, 0 to 65535
//   enable N 1|0        frame N on or off
//   send N [COUNT]      frame N once now, or COUNT times at its period,
//                       then as before (switched on or not)
//   on N TRIGGER [delay=MS]
//   on N absent=ID:MS   frame N sent on a trigger (as after a template's
//                       on=), or while ID is silent
//   on N off            frame N back to its period
//   wait TRIGGER MS     the lines after it wait until a frame heard
//                       matches TRIGGER, or for MS milliseconds at most
//   stop                end the run as SIGTERM does
// N counts the frames from 0, as the table at the end does.  Blank lines and
// lines whose first word begins with '#' are no commands.  Pure text work
// here; run_control.h applies the commands to the link block.

#include <cstdint>
#include <string>
#include <string_view>

#include "frame_content.h"
#include "trigger_words.h"

enum class TControlVerb { None, Data, Id, Period, Enable, Stop, Kind, Send, On, Wait };

struct TControlCommand {
  TControlVerb Verb = TControlVerb::None;  // None: a blank line or a comment
  int Frame = 0;
  uint8_t Data[kMaxFdLength] = {};  // data
  uint8_t Length = 0;               // data
  // id: the identifier; period: milliseconds; enable: 1 or 0; kind: 0
  // classic, kSlotFd, or kSlotFd | kSlotBrs; send: the count; wait: the
  // milliseconds
  uint32_t Value = 0;
  // on, wait: the trigger (on N off: none) and its delay
  TTriggerWords Trigger;
  bool operator==(const TControlCommand&) const = default;
};

// Longer lines are refused whole: no command is that long, and a cut line
// could read as a different command.
inline constexpr std::size_t kMaxControlLine = 256;

// The largest frame number: a table holds at most 255 frames.
inline constexpr int kMaxControlFrame = 254;

// The most a send line may ask for, and the longest a wait line waits.
inline constexpr uint32_t kMaxSendCount = 65535;
inline constexpr uint32_t kMaxWaitMs = 3600000;

// "there is no frame 5: the template has 3 frames, 0 to 2".
std::string NoSuchFrameText(int frame, int count);

// Reads one line (without its line end; a CR at its end is dropped).
// Returns "" with the command, or what is wrong as a phrase that follows
// "control line N: " in a message.
std::string ReadControlLine(std::string_view line, TControlCommand& command);

// The frame as a data, id, period or kind command leaves it (other
// commands leave it as it is).  Returns "" or, with frame untouched, what
// is wrong: data that the frame's counter or checksum no longer fits, more
// than 8 bytes for a classic frame, a length CAN FD has not for an FD one.
std::string EditedFrame(const TControlCommand& command, TFrameContent& frame);
