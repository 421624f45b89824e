#pragma once
// A CAN recording read in constant memory however long it is: a candump
// log (candump_line.h), an ASC file (asc_reader.h) or a TRC file
// (trc_reader.h), read line by line and told apart by their first line that
// is not blank, or a BLF file (blf_reader.h), told by its first bytes,
// "LOGG", whatever its name.  Each data frame, classic or CAN FD, of the
// recording's first bus is handed on as it is read; remote, CAN XL and
// error frames, the frames of other buses, TRC's status lines and BLF's
// objects of other kinds are counted and left out.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "recording_line.h"

enum class TRecordingKind : uint8_t { Candump, Asc, Trc, Blf };

// A line of a candump log holds at most some 250 characters, one of an ASC
// file some 400 (a CAN FD frame of 64 bytes) and the longest events of other
// buses (an Ethernet frame of 9000 bytes) some 27000: a longer line is no
// line of a recording, and the reading stops there rather than keep it.
inline constexpr std::size_t kMostRecordingLine = 1 << 16;

struct TRecordingRead {
  TRecordingKind Kind = TRecordingKind::Candump;
  std::optional<uint32_t> BitRate;   // the bit rate the file gives (ASC, BLF)
  std::string Bus;                   // the interface or channel whose frames were taken
  uint64_t Frames = 0;               // the frames handed on
  uint64_t Remote = 0, CanXl = 0, ErrorFrames = 0, OtherBus = 0;  // frames left out, by kind
  uint64_t StatusLines = 0;                   // TRC: status, error counter and event lines
  std::map<uint32_t, uint64_t> OtherObjects;  // BLF: objects of other kinds than frames, by type
  uint64_t Sent = 0;                 // frames marked sent, left out (TFrameTaker::ReceivedOnly)
  int CutShortLine = 0;              // the last line, left out as cut short (from 1); 0 for none
  // "Recording <path>, line <n from 1>: <what>; no template was made.",
  // for a BLF file "Recording <path>, object <n> at byte <b>: <what>; ...",
  // or "Recording <path>: <why it cannot be read>." (the taker's Outcome in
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
// is read to its end as a file is, for as long as it takes: a recorder
// may be writing it still).  False with Error when a line does not
// read (only a last line without its line end is left out instead, and
// noted in CutShortLine), when the file cannot be read, or when taker
// refuses a frame.
bool ReadRecording(const std::string& path, const TFrameTaker& taker, TRecordingRead& read);

// The bus whose frames were taken, as the recording names it: "can0",
// "channel 1" (ASC, BLF), "bus 1" (TRC).
std::string BusText(const TRecordingRead& read);

// "Recording <path>", or "Recording from standard input".
std::string RecordingLabel(const std::string& path);
