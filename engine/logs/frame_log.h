#pragma once
// The CAN frames of a run in a file of their own, in one of the formats the
// field's tools exchange:
//   candump (can-utils' candump -L): "(SECONDS.MICROSECONDS) PORT ID#DATA",
//     the wall-clock time of each frame, the identifier in 3 hexadecimal
//     digits for an 11-bit frame and 8 for a 29-bit one, lines ended by LF;
//   ASC (Vector): a header with the date the log began, one line a frame
//     with its seconds since then ("   0.100123 1  123             Tx   d 3
//     11 22 33", "x" after a 29-bit identifier), "End TriggerBlock" last,
//     lines ended by CR LF as Vector's tools write them.
// A CAN FD frame takes each format's own FD form: candump's
// "ID##<flags digit><data>" (bit 0 of the digit: BRS; bit 1: ESI, never
// set on a frame we send), and ASC's CANFD line as python-can writes it,
// with the frame's bits and its time on the bus where Vector's tools put
// them (TFrameTiming) and FDF, BRS and ESI in its flags.
//   BLF (Vector's binary logging format): the file header, then the
//     objects in zlib-compressed log containers, a classic frame as
//     CAN_MESSAGE2 and an FD frame as CAN_FD_MESSAGE_64 (EDL, BRS, ESI),
//     each with its channel (1), its direction, its time in nanoseconds
//     since the log began and, where the caller knows them, its bits and
//     its time on the bus (blf_*.h).
// A run that receives logs the frames it heard beside its own: each ASC
// line and BLF object says Rx or Tx, and every candump line then ends in
// " R" or " T" (MarkDirections), as python-can's log writer ends them; a
// remote frame is candump's "ID#R<length>", ASC's "r <length>" and BLF's
// remote flag, an error frame candump's error identifier and ASC's
// "ErrorFrame" (BLF leaves error frames out).
// The lines (BLF's objects, uncompressed) are kept in memory and written
// at every flush, as the adapter log is; lines a failed write could not
// get out stay, with the moment their log began, until a later write
// succeeds.  A BLF file is made whole in memory at the flush, its header
// complete with its counts and times, and appears under its name only
// once every byte of it is written (new_file.h), as every log does.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "bus_frame.h"
#include "can_frame.h"
#include "log_format.h"
#include "traffic_log.h"

// One moment on both clocks: the wall clock names it, the monotonic clock
// measures from it (a wall clock set back must not make a frame older
// than the log).
struct TLogMoment {
  timespec Wall{};
  timespec Mono{};
};
TLogMoment LogMomentNow();

// PORT of a candump line: one word that names the port.  The port's last
// path component (a SocketCAN interface's own name, can0, stays as it is;
// /dev/ttyUSB0 gives ttyUSB0), options after it left out ("Virtual adapter
// --replies none" gives Virtual_adapter), with every character other than
// a letter, a digit, '-', '_' and '.' as '_' ("Virtual adapter" gives
// Virtual_adapter), cut to 15 characters, the longest name of a network
// interface, which is what canplayer takes; "port" when nothing is left.
std::string CandumpPortName(std::string_view port);

// "Thu Dec 17 06:00:19.000 am 2026": a local time as ASC readers expect
// it, in English whatever the locale.
std::string AscDateText(const std::tm& local, int milliseconds);

// A frame's bits on the bus and the nanoseconds they took at the run's bit
// rates, for ASC's CANFD line and BLF's objects; the caller works them out
// (engine/bus).
struct TFrameTiming {
  uint32_t Bits = 0;
  uint32_t Nanos = 0;
};

class TFrameLog {
 public:
  // Starts a new log at `start` for frames of this format and port; a log
  // whose lines a failed write kept goes on as it was, so that the kept
  // lines keep the format and the beginning they were written against.
  void Begin(TLogFormat format, std::string_view port, const TLogMoment& start);
  // Whether candump lines end in their direction: from now on, unless the
  // log holds lines a failed write kept, which keep the form they have.
  void MarkDirections(bool on);
  // One frame on the bus at `at`: the run's own, confirmed by the adapter
  // (Tx), or received from another node (Rx); marks as the port gave them
  // (kBusEsi: BLF keeps it).
  void Add(const TCanFrame& frame, const TLogMoment& at, const TFrameTiming& timing = {},
           TBusDirection direction = TBusDirection::Tx);
  // A frame of any kind as a port saw it (remote, error, ESI), at `at`.
  void Add(const TBusFrame& seen, const TLogMoment& at, const TFrameTiming& timing = {});
  // A classic frame.
  void Add(uint32_t canId, const uint8_t* data, uint8_t length, const TLogMoment& at);
  // Writes the log into a file created for it (CreateNewFiles), with the
  // format's ending (Ending); on failure the lines stay and err holds the
  // errno.
  bool WriteTo(TNewFile& file, int& err);
  // The same into a new file named as logPath but with the format's
  // ending (never replacing one; see TTrafficLog::WriteTo).
  bool WriteTo(const std::string& logPath, int& err);
  bool HasKeptLines() const { return lines_.HasKeptLines(); }
  std::string_view Ending() const { return LogFormatExtension(format_); }
  // The file a write to logPath would name first.
  std::string PathFor(const std::string& logPath) const;
  TLogFormat Format() const { return format_; }
  const std::string& Text() const { return lines_.Text(); }

 private:
  std::string AscHead() const;
  std::string AscLine(const TBusFrame& seen, const TLogMoment& at, const TFrameTiming& timing) const;
  std::string CandumpLine(TBusFrame seen, const TLogMoment& at) const;
  void AddBlfObject(const TBusFrame& seen, const TLogMoment& at, const TFrameTiming& timing);
  bool WriteBlf(TNewFile& file, int& err);

  TLogFormat format_ = TLogFormat::Candump;
  bool markDirections_ = false;
  std::string port_;
  TLogMoment start_{};
  TLogMoment last_{};  // BLF: the moment of the last frame, which its header names
  TTrafficLog lines_;
  std::string object_;  // BLF: one object, built in place
};
