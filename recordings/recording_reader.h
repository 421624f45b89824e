#pragma once
// A CAN recording read line by line, in constant memory however long it
// is: a candump log (candump_line.h) or an ASC file (asc_reader.h), told
// apart by its first line that is not blank.  Each data frame, classic or
// CAN FD, of the recording's first bus is handed on as it is read; remote,
// CAN XL and error frames and the frames of other buses are counted and
// left out.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "recording_line.h"

struct TRecordingRead {
  bool Asc = false;                  // an ASC file; else a candump log
  std::optional<uint32_t> BitRate;   // the bit rate the file gives (ASC only)
  std::string Bus;                   // the interface or channel whose frames were taken
  uint64_t Frames = 0;               // the frames handed on
  uint64_t Remote = 0, CanXl = 0, ErrorFrames = 0, OtherBus = 0;  // frames left out, by kind
  uint64_t Sent = 0;                 // frames marked sent, left out (TFrameTaker::ReceivedOnly)
  int CutShortLine = 0;              // the last line, left out as cut short (from 1); 0 for none
  // "Recording <path>, line <n from 1>: <what>; no template was made." or
  // "Recording <path>: <why it cannot be read>." (the taker's Outcome in
  // place of "no template was made"); empty when all went well.
  std::string Error;
};

struct TFrameTaker {
  // Takes a frame; "" or why the recording cannot make a template, as a
  // phrase that follows "line N: " (reading stops there).
  std::function<std::string(const TLoggedFrame&)> Take;
  // Whether a frame read from a last line without its line end (a
  // recording cut off while it was written) is likely whole; one that is
  // not is left out.
  std::function<bool(const TLoggedFrame&)> LooksWhole;
  // Only the frames a recorder marked received (candump's " R", ASC's Rx)
  // or did not mark at all, as python-can reads a plain candump line: those
  // marked sent (" T", Tx) are counted in Sent and left out.
  bool ReceivedOnly = false;
  // What a recording that cannot be read means, for the end of its message.
  std::string Outcome = "no template was made";
};

// Reads the recording at path ("-" or /dev/stdin: standard input; a pipe
// is read to its end as a file is).  False with Error when a line does not
// read (only a last line without its line end is left out instead, and
// noted in CutShortLine), when the file cannot be read, or when taker
// refuses a frame.
bool ReadRecording(const std::string& path, const TFrameTaker& taker, TRecordingRead& read);

// "Recording <path>", or "Recording from standard input".
std::string RecordingLabel(const std::string& path);
