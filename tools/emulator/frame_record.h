#pragma once
// One command frame as the emulated adapter received it, and the line form
// in which recordings are kept in files:
//   <nanos> <baud> <raw 0|1> <hex bytes separated by blanks>
// e.g. "1234567 833333 1 52 00".

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TRecordedFrame {
  // CLOCK_MONOTONIC (the clock of std::chrono::steady_clock) in ns, when the
  // frame's last byte had been read from the line.
  int64_t Nanos = 0;
  uint32_t Baud = 0;     // the line's baud rate at that moment
  bool RawLine = false;  // the line was set up for raw 8-bit transfer
  std::vector<uint8_t> Bytes;  // code, length, body

  bool operator==(const TRecordedFrame&) const = default;
};

std::string FormatFrameRecord(const TRecordedFrame& frame);
std::optional<TRecordedFrame> ParseFrameRecord(std::string_view line);

void WriteFrameRecords(std::ostream& out, const std::vector<TRecordedFrame>& frames);
// Blank lines are skipped; a malformed line makes the whole read fail.
std::optional<std::vector<TRecordedFrame>> ReadFrameRecords(std::istream& in);
