#pragma once
// The lines of a Vector ASC file, one after another:
//   date Thu Dec 17 06:00:19.000 am 2026
//   base hex  timestamps absolute
//   internal events logged
//   Begin Triggerblock Thu Dec 17 06:00:19.000 am 2026
//      0.012345 1  123             Tx   d 3 11 22 33
//      0.013000 1  12345678x       Rx   d 2 AA BB  Length = 240000 BitCount = 120 ID = 305419896x
//   End TriggerBlock
// The header says whether identifiers and data are hexadecimal or decimal
// and whether each time stamp counts from the start or from the line
// before.  Frame lines carry the seconds, the channel, the identifier ('x'
// after a 29-bit one, or a symbolic name with "ID = <decimal>" at the end),
// Rx or Tx, d (data) or r (remote), the DLC and the data.  CANFD lines
// hold CAN FD frames, BRS and all their bytes, and the classic frames that
// a CAN FD channel records in that form (no FDF in the flags); CANXL lines
// are CAN XL frames.
// Error frames, transmit requests (TxRq) and every other event of the
// recorder (statistics, triggers, start of measurement) hold no frame.
// Comments begin with "//".

#include <optional>
#include <string_view>
#include <vector>

#include "recording_line.h"

class TAscReader {
 public:
  TRecordingLine Read(std::string_view line);

  // The bit rate the file gives, from the first classic frame line that
  // names its duration and its bits ("Length = <ns> BitCount = <bits>",
  // written by Vector's tools): their quotient, taken as the standard CAN
  // rate it lies within 5 % of (stuff bits and the end of frame are counted
  // in one and not always in the other).  nullopt when no line names them,
  // or their quotient is near no standard rate.
  std::optional<uint32_t> BitRate() const { return bitRate_; }

 private:
  TRecordingLine ReadHeader(std::string_view line);
  TRecordingLine ReadEvent(std::string_view line, int64_t micros);
  TRecordingLine ReadFrame(std::string_view line, TRecordingLine read);
  TRecordingLine ReadFdFrame(std::string_view line, TRecordingLine read);
  void NoteBitRate(std::size_t from);

  bool decimal_ = false;   // "base dec": identifiers and data in decimal
  bool relative_ = false;  // "timestamps relative": each from the line before
  bool bitRateLooked_ = false;
  int64_t time_ = 0;  // 0 to kLatestStampMicros
  std::optional<uint32_t> bitRate_;
  std::vector<std::string_view> words_;
};
